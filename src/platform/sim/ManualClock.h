#pragma once

#include <atomic>
#include <chrono>
#include <set>

#include "platform/Clock.h"

namespace platform::sim {

// A clock that moves only when told to. Threads sleeping on it wake when Advance passes their deadline;
// WaitForSleepers lets a test know that every thread has finished its pass and is asleep again.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t startMicros = 0) : now_(startMicros) {}

    void Advance(uint64_t micros);
    void AdvanceMillis(uint64_t millis) { Advance(millis * 1000); }
    // Makes the tick counter fail with this error number (0: work again).
    void SetTicksFail(int errnum) { ticksFail_.store(errnum); }

    // Waits, at most `timeout` of real time, until exactly `count` threads sleep on this clock and none of
    // them is due. False on timeout.
    bool WaitForSleepers(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // How many threads sleep on this clock now; `due` tells whether one of them has been woken but has not
    // run yet.
    int Sleeping(bool& due);

protected:
    uint64_t DoNow() override { return now_.load(); }
    int DoReadTicks(uint32_t& hundredths) override;
    void DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline) override;
    void OnSleepStart(uint64_t deadline) override;
    void OnSleepEnd(uint64_t deadline) override;

private:
    std::atomic<uint64_t> now_;
    std::atomic<int> ticksFail_{0};
    std::multiset<uint64_t> deadlines_;
    std::condition_variable idle_;
};

}  // namespace platform::sim
