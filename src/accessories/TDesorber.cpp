// The thermal desorber's method records and the stage values it reports.
#include "accessories/TDesorber.h"

#include "platform/Console.h"

// Reads the source slot's record through GetMethod, so a source out of range prints the console
// error, then hands that record to records.Set for the destination slot.
void CTDesorber::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CTDesorber::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
    Stage = 0;
    StateFlags = 0;
}

void CTDesorber::ClearComputerData(uint8_t connection) {
    for (auto& queues : data) {
        queues.Clear(connection);
    }
}

void CTDesorber::AddData(uint8_t kind, uint16_t word) {
    if (kind >= kDataKindCount) {
        return;
    }
    // "RT" may lie below zero; the other values are unsigned words.
    const int32_t tenths = kind == kDataRT ? static_cast<int16_t>(word) : static_cast<int32_t>(word);
    // Each PC connection's queue gets its own copy of the reading, and a connection whose queue
    // already holds 1024 readings misses this one.
    data[kind].Push(tenths);
}

float CTDesorber::PopData(uint8_t kind, uint8_t connection) {
    // Tenths are turned back into degrees: the "RT" word 0xFFF6 was stored as -10 and pops as
    // -1.0, while the same word of any other kind pops as 6552.6.
    return kind < kDataKindCount ? static_cast<float>(data[kind].Pop(connection) / 10.0) : 0.0f;
}

void CTDesorber::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

TDesorberMethodRecord* CTDesorber::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Print("ERROR: CTDesorber::GetMethod\n");
    }
    return &records.Get(slot);
}
