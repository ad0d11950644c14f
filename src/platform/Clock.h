// Monotonic time and the periodic sleeps of every thread, injected so tests step a clock instead of sleeping.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Stop.h"

namespace platform {

class Lockstep;

// Monotonic time and the sleeps of every periodic thread. Threads sleep to absolute deadlines, so a late
// pass does not shift the ones after it; a stop request wakes every sleeper at once.
class Clock {
public:
    static constexpr uint64_t kMicrosPerHundredth = 10000;

    virtual ~Clock() = default;

    // Microseconds since an arbitrary origin; never goes back.
    uint64_t Now() { return DoNow(); }

    // The tick counter in hundredths of a second (it wraps at 32 bits). 0, or the error number of a
    // failed read.
    int ReadTicks(uint32_t& hundredths) { return DoReadTicks(hundredths); }

    // Sleeps until Now() >= deadline. False when `stop` was set before or during the sleep.
    bool SleepUntil(uint64_t deadline, const StopToken& stop);

    // Sets the token and wakes every thread sleeping on this clock or waiting on the token's descriptor.
    void RequestStop(StopToken& stop);

    // The lockstep this clock keeps its threads in (see Lockstep.h); null for a clock that runs by itself.
    virtual Lockstep* InStep() { return nullptr; }

protected:
    virtual uint64_t DoNow() = 0;
    // Default tick counter: Now() in hundredths, truncated to 32 bits (it wraps like the real one).
    virtual int DoReadTicks(uint32_t& hundredths);
    // Waits on `cv` until the deadline may have come or someone notified; spurious returns are fine.
    virtual void DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline) = 0;
    // Called with the clock's lock held when a sleep begins and ends (test clocks watch them).
    virtual void OnSleepStart(uint64_t /*deadline*/, const StopToken& /*stop*/) {}
    virtual void OnSleepEnd(uint64_t /*deadline*/) {}

    std::mutex mutex_;
    std::condition_variable cv_;
};

// The system's monotonic clock (CLOCK_MONOTONIC), on the instrument and on the host. Its ticks start at
// boot and never pass through a value that means "failed".
class SteadyClock : public Clock {
protected:
    uint64_t DoNow() override;
    int DoReadTicks(uint32_t& hundredths) override;
    void DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline) override;
};

// A fixed-period pace on absolute deadlines: the first wait ends one period after construction (or Restart),
// every later one a period after the previous deadline. After a stall longer than a period it starts afresh
// from now instead of running the missed passes back to back.
class Periodic {
public:
    Periodic(Clock& clock, uint64_t periodMicros) : clock_(clock), period_(periodMicros) { Restart(); }
    void Restart() { deadline_ = clock_.Now() + period_; }
    // The deadline the next Wait sleeps to: the plan of the pass after it.
    uint64_t Deadline() const { return deadline_; }
    // False when the stop token is set.
    bool Wait(const StopToken& stop);
    // A new period from the last deadline on: the next wait ends a new period after it (at once when that
    // has passed), and the deadlines stay absolute.
    void SetPeriod(uint64_t periodMicros) {
        deadline_ = deadline_ - period_ + periodMicros;
        period_ = periodMicros;
    }
    uint64_t Period() const { return period_; }

private:
    Clock& clock_;
    uint64_t period_;
    uint64_t deadline_ = 0;
};

}  // namespace platform
