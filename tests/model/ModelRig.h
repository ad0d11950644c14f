#pragma once

// A running clock for channel tests and small makers of typed elements: the creators of elements give them
// their type, so tests do the same.

#include <memory>

#include "model/ClockThread.h"
#include "model/Element.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"

namespace model_rig {

// The instrument's clock, started at `base` hundredths and stepped by the test.
class RunningClock {
public:
    explicit RunningClock(uint32_t base = 1000) {
        clock.SetPlatform(ticks, threads);
        clock.SetBase(base);
        clock.Start();
        ticks.WaitForSleepers(1);
    }
    ~RunningClock() { clock.Stop(); }

    // Moves the clock on by whole passes of 10 hundredths.
    void AdvanceHundredths(uint32_t hundredths) {
        ticks.Advance(static_cast<uint64_t>(hundredths) * 10000);
        ticks.WaitForSleepers(1);
    }
    // Moves the clock on to `left` hundredths before its count of hundredths passes 2^32 (about 497 days
    // after the origin), where whole seconds taken from 32 bits would fall back to 0.
    void AdvanceToBeforeWrap(uint32_t left) {
        AdvanceHundredths(static_cast<uint32_t>(0u - left - clock.GetTime()));
    }

    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimThreads threads;
    ClockThread clock;
};

template <typename T>
T* Make(uint16_t type, uint16_t subType = 0) {
    auto* element = new T();
    element->SetType(type);
    element->SetSubType(subType);
    return element;
}

// An element that counts the method copies asked of it.
class CountingElement : public CElement {
public:
    explicit CountingElement(uint16_t type = TYPE_TAP) { SetType(type); }
    void CopyMethod(uint8_t destination, uint8_t source) override {
        ++copies;
        lastDestination = destination;
        lastSource = source;
    }
    int copies = 0;
    uint8_t lastDestination = 255;
    uint8_t lastSource = 255;
};

}  // namespace model_rig
