#pragma once

// Steps a running bus thread pass by pass on a manual clock that the simulated bus pauses on too.
//
// A pass pauses between two exchanges (cycle 0's search, an acknowledge poll after a busy board) on that
// same clock, holding mainMutex. To WaitForSleepers such a pause looks like a pass that has ended; a test
// that then locks mainMutex waits for ever for a clock that only it could step. So the model is taken with
// try_lock alone, and the pauses are stepped until the pass lets it go.

#include <mutex>

#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "platform/Mutex.h"
#include "platform/sim/ManualClock.h"

namespace shedrig {

// Waits until the pass under way has ended and answers mainMutex held, as the main loop holds it for its
// pass. `sleepers` counts every thread that sleeps on the clock between passes, the bus thread included.
// An empty lock when the threads did not settle (the test fails then instead of hanging).
inline std::unique_lock<platform::Mutex> TakeModelAfterPass(platform::sim::ManualClock& clock,
                                                           platform::Mutex& mainMutex, int sleepers) {
    for (;;) {
        if (!clock.WaitForSleepers(sleepers)) {
            return {};
        }
        std::unique_lock<platform::Mutex> model(mainMutex, std::try_to_lock);
        if (model.owns_lock()) {
            return model;
        }
        clock.Advance(kBusAddressPauseMicros);
    }
}

// Moves the clock on by `micros` (one bus period by default: one pass) and takes the model after that pass.
inline std::unique_lock<platform::Mutex> NextPass(platform::sim::ManualClock& clock, platform::Mutex& mainMutex,
                                                 int sleepers, uint64_t micros = CBusSheduler::kPeriodMicros) {
    clock.Advance(micros);
    return TakeModelAfterPass(clock, mainMutex, sleepers);
}

}  // namespace shedrig
