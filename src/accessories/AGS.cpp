// The gas autosampler's method slots and the tap temperatures it reports.
#include "accessories/AGS.h"

#include "base/NumberConversion.h"
#include "platform/Console.h"

// The degrees are scaled to tenths and the fraction dropped: 85.37 becomes 853.7, stored as 853,
// and reads back as 85.3.
void AgsMethodRecord::SetTapTemp(float degrees) { TapTemp = model::TruncToUint32(degrees * 10.0f); }

void CAGS::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CAGS::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
    // The measured value is zeroed even when the slot is invalid, so IsTapTempReady compares
    // against 0.0 until the next report.
    MeasuredTapTemp = 0;
}

void CAGS::ClearComputerData(uint8_t connection) { computerData.Clear(connection); }

void CAGS::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

AgsMethodRecord* CAGS::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Print("ERROR: CAGS::GetMethod\n");
    }
    // The error is only printed, and the record from records.Get is returned all the same.
    return &records.Get(slot);
}

void CAGS::AddMeasuredTapTemp(uint32_t tenths) {
    computerData.Push(tenths);
    MeasuredTapTemp = tenths;
}

bool CAGS::IsTapTempReady() const {
    // The target comes from the working slot and the measured value from the last report.
    return IsTempWithinOneDegree(records.Get(METHOD_SLOT_WORK).GetTapTemp(), GetMeasuredTapTemp());
}
