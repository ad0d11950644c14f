// The six method records of an accessory kind, one per method slot, read safely by any slot number.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"

// The six method records of an accessory kind, one per method slot. A slot above 5 reads record 0 and
// writes nothing.
template <typename Record>
class ExtMethodSlots {
public:
    Record& Get(uint8_t slot) { return records_[slot < kMethodSlotCount ? slot : 0]; }
    const Record& Get(uint8_t slot) const { return records_[slot < kMethodSlotCount ? slot : 0]; }
    // The record must be of this kind: the slot interface of CExtDev carries every kind's record.
    void Set(uint8_t slot, const ExtMethodRecord* record) {
        if (slot < kMethodSlotCount && record != nullptr) {
            records_[slot] = *static_cast<const Record*>(record);
        }
    }
    // Whether a slot names a record; a caller reports the others.
    static bool IsSlot(uint8_t slot) { return slot < kMethodSlotCount; }

private:
    Record records_[kMethodSlotCount];
};
