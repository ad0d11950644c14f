// The BON accessory's programmes per slot and its reported temperatures.
#include "accessories/BON.h"

void CBON::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CBON::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
}

void CBON::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

// There is no slot check or error print here; the record comes straight from records.Get.
BonMethodRecord* CBON::GetMethod(uint8_t slot) { return &records.Get(slot); }

void CBON::AddMeasuredValue(uint8_t index, int32_t tenths) {
    if (index < kMeasuredCount) {
        computerData[index].Push(tenths);
        MeasuredTemp[index] = tenths;
    }
}

float CBON::PopComputerData(uint8_t connection, uint8_t index) {
    // An empty queue is caught before Pop, so it gives 0.0 without popping.
    if (index >= kMeasuredCount || computerData[index].Count(connection) == 0) {
        return 0.0f;
    }
    // The signed tenths divide in double before narrowing: -153 becomes -15.3 degrees.
    return static_cast<float>(computerData[index].Pop(connection) / 10.0);
}
