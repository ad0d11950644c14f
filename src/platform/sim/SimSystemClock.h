// The simulated unit's wall clock, an offset over its clock, so setting it never touches the host's time.
#pragma once

#include <atomic>

#include "platform/Clock.h"
#include "platform/SystemClock.h"

namespace platform::sim {

// The simulated unit's own wall time: an offset over the platform clock, which the unit sets from its
// clock chip at start-up. The host's clock is never set. The simulated unit keeps its local time in UTC,
// so a test's expectations do not depend on the host's time zone. At power-on it reads as the epoch plus
// the platform clock, as a board without a clock driver boots.
class SimSystemClock : public SystemClock {
public:
    explicit SimSystemClock(Clock& clock) : clock_(clock) {}

    // Whole seconds since the epoch now.
    int64_t Seconds();
    // How many times the unit set the clock.
    int SetCount() const { return sets_.load(); }

protected:
    int DoReadLocalTime(std::tm& local) override;
    int DoMakeLocalTime(const std::tm& local, int64_t& seconds) override;
    int DoSetTime(int64_t seconds) override;

private:
    Clock& clock_;
    std::atomic<int64_t> offset_{0};
    std::atomic<int> sets_{0};
};

}  // namespace platform::sim
