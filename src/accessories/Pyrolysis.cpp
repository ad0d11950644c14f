// The pyrolyser's method records: reset, copy and lookup by slot.
#include "accessories/Pyrolysis.h"

#include "platform/Console.h"

// The record is copied by value. A source slot above 5 is logged and slot 0 copied, and a
// destination slot above 5 is ignored.
void CPyrolysis::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CPyrolysis::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
}

void CPyrolysis::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

// An out-of-range slot is logged and yields slot 0, never null.
PyrolysisMethodRecord* CPyrolysis::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Print("ERROR: CPyrolysis::GetMethod\n");
    }
    return &records.Get(slot);
}
