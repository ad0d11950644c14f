// The programme desorber's method records and step counts.
#include "accessories/DesorberPB.h"

#include "platform/Console.h"

// The programme is resized first; the temperatures, speed and mode are then cleared, so values set
// earlier are lost.
void DesorberPBMethodRecord::SetStepCount(uint16_t n) {
    program_.SetStepCount(n);
    TransLineTemp = 0;
    HeatingTemp = 0;
    CoolingTemp = 0;
    Speed = 0;
    BakingTemp = 0;
    TDSMode = 0;
}

// The source record is read through GetMethod, so an invalid source slot prints the error before
// SetMethod stores it.
void CDesorberPB::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CDesorberPB::ClearComputerData(uint8_t) {
    for (auto& stream : readings) {
        stream.ClearAll();
    }
}

void CDesorberPB::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

DesorberPBMethodRecord* CDesorberPB::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Print("ERROR: CDesorberPB::GetMethod\n");
    }
    // The error is only printed; the record from records.Get is returned anyway.
    return &records.Get(slot);
}
