// The liquid autosamplers' method records: reset, copy and lookup by slot.
#include "accessories/ALS.h"

#include "platform/Console.h"

void AlsMethodRecord::Reset() {
    const TimeValue rinse = RinseTime;
    const TimeValue injection = InjectionTime;
    *this = AlsMethodRecord();
    RinseTime = rinse;
    InjectionTime = injection;
}

void CALS::CopyMethod(uint8_t destination, uint8_t source) {
    SetMethod(destination, GetMethod(source));
    CThermOwner::CopyMethod(destination, source);
}

void CALS::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
}

void CALS::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

AlsMethodRecord* CALS::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        // The slot goes out as the byte itself, as the console line has always shown it.
        platform::Con().Printf("ERROR: CALS::GetMethod %c\n", static_cast<char>(slot));
    }
    return &records.Get(slot);
}

void CALS3D::CopyMethod(uint8_t destination, uint8_t source) { CALS::CopyMethod(destination, source); }
