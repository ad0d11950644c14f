// A clock whose sleeps move time straight to their deadline, for code that pauses and must not wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Clock.h"

namespace platform::sim {

// A clock for code that pauses on its own thread and must not wait: each sleep moves time straight to its
// deadline and is counted with its length (the bus's pauses in tests and benchmarks).
class SteppingClock : public Clock {
public:
    explicit SteppingClock(uint64_t startMicros = 1000000) : now_(startMicros) {}

    std::vector<uint64_t> pauses;

protected:
    uint64_t DoNow() override { return now_.load(); }
    void DoWait(std::unique_lock<std::mutex>&, std::condition_variable&, uint64_t deadline) override {
        now_.store(deadline);
    }
    void OnSleepStart(uint64_t deadline, const StopToken&) override { pauses.push_back(deadline - now_.load()); }

private:
    std::atomic<uint64_t> now_;
};

}  // namespace platform::sim
