// The walk over every element of the chromatograph and the shared steps of adding and removing.
#pragma once

// The walk over every element of the chromatograph and the common steps of adding and removing, shared by
// its source files.

#include <memory>

#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace chromatograph_walk {

// Unwraps an owning entry, so Walk can handle queues of pointers and queues that hold elements by
// value alike; the entry must point to an element.
template <typename T>
T& ElementOf(std::unique_ptr<T>& entry) {
    return *entry;
}

// Overload for queues whose entries are the elements themselves.
template <typename T>
T& ElementOf(T& entry) {
    return entry;
}

// Visits each entry in order and stops at the first one for which visit returns true, returning
// true; an empty queue returns false.
template <typename Q, typename Visit>
bool Walk(Q& queue, Visit& visit) {
    for (auto& entry : queue) {
        if (visit(static_cast<CElement&>(ElementOf(entry)))) {
            return true;
        }
    }
    return false;
}

}  // namespace chromatograph_walk

// Visits the chromatograph itself first, then each kind of element in a fixed order, and returns
// true as soon as visit does, so the rest are skipped; false means every element was visited.
template <typename Visit>
bool CChromatograph::ForEachElement(Visit visit) {
    using chromatograph_walk::Walk;
    if (visit(static_cast<CElement&>(*this)) || Walk(Thermostats, visit) || Walk(Taps, visit) || Walk(Clapans, visit) ||
        Walk(Vaporizers, visit) || Walk(CommonElements, visit) || Walk(Channels, visit) || Walk(Detectors, visit) ||
        Walk(SingleTherms, visit)) {
        return true;
    }
    // Each regulator is followed directly by its own gas channels, indexed from 0 to
    // GetChannelCount minus one; a regulator with no channels adds only itself.
    for (auto& regulator : Regulators) {
        if (visit(static_cast<CElement&>(*regulator))) {
            return true;
        }
        for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
            if (visit(static_cast<CElement&>(regulator->GetGasChannel(c)))) {
                return true;
            }
        }
    }
    return Walk(Doors, visit) || Walk(GasIndicators, visit) || Walk(Injectors, visit) || Walk(InPorts, visit) ||
           Walk(ExtDevs, visit);
}

// Gives the new element the first free unique number before storing it, takes ownership of it, and
// returns its index; with three entries already queued the result is 3.
template <typename T>
uint16_t CChromatograph::Append(Queue<T>& queue, T* element) {
    // Through the root: some kinds keep their board's number under the same name.
    static_cast<CElement&>(*element).SetUniqueNumber(GetFirstFreeUniqueNumber());
    queue.emplace_back(element);
    // EraseAt lowers this count again, keeping it in step with adds and removals made through
    // these helpers.
    ++ElementsCount;
    return static_cast<uint16_t>(queue.size() - 1);
}

// Compares pointers, not contents; returns -1 when the element is not in the queue.
template <typename T>
int32_t CChromatograph::PositionOf(const Queue<T>& queue, const T* element) {
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i].get() == element) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A position past the end returns null and changes nothing; otherwise ownership moves to the
// caller and later entries shift down by one.
template <typename T>
std::unique_ptr<T> CChromatograph::EraseAt(Queue<T>& queue, uint16_t position) {
    if (position >= queue.size()) {
        return nullptr;
    }
    std::unique_ptr<T> element = std::move(queue[position]);
    queue.erase(queue.begin() + position);
    --ElementsCount;
    return element;
}

// Sets each element's equal number to its index, so after an erase the numbers run 0, 1, 2 again
// without gaps.
template <typename T>
void CChromatograph::RenumberByPosition(Queue<T>& queue) {
    for (size_t i = 0; i < queue.size(); ++i) {
        queue[i]->SetEqualNumber(static_cast<uint32_t>(i));
    }
}

// beforeErase runs only when the element is found, and before it leaves the queue, so it still
// sees the element in place.
template <typename T, typename BeforeErase>
std::unique_ptr<T> CChromatograph::TakeOut(Queue<T>& queue, T* element, BeforeErase beforeErase) {
    const int32_t position = PositionOf(queue, element);
    if (position < 0) {
        return nullptr;
    }
    beforeErase();
    return EraseAt(queue, static_cast<uint16_t>(position));
}

namespace chromatograph_walk {

// The first element of the queue that `matches`; when there is none, says `missing` (unless null).
template <typename Q, typename Matches>
auto FirstOf(Q& queue, Matches matches, const char* missing) -> decltype(queue.front().get()) {
    // Returns the pointer held in the queue; the queue keeps ownership.
    for (auto& entry : queue) {
        if (matches(*entry)) {
            return entry.get();
        }
    }
    if (missing != nullptr) {
        platform::Con().Print(missing);
    }
    return nullptr;
}

}  // namespace chromatograph_walk
