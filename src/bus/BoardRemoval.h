// How a board that leaves takes its elements out of the model onto the removal list.
#pragma once

#include <cstdint>

#include "bus/Adapter.h"

// How a board that leaves takes its elements with it onto the removal list.

// Takes every element of a model queue that `matches` out of the model (through `remove`) onto the removal
// list; the scan stays where it is after a removal, as the queue closed up.
template <typename T, typename Count, typename Get, typename Matches, typename Remove>
void RemoveMatching(CAdapter& hub, Count count, Get get, Matches matches, Remove remove) {
    uint16_t i = 0;
    while (i < count()) {
        T* element = get(i);
        if (element != nullptr && matches(*element)) {
            hub.PushToRemoveList(remove(element));
        } else {
            ++i;
        }
    }
}

// The regulators a gas board created (they carry its board number as their own).
void RemoveBoardRegulators(CAdapter& hub, uint32_t boardUniqueNumber);
