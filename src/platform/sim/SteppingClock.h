// A clock whose sleeps move time straight to their deadline, for code that pauses and must not wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

    // Runs in each sleep before time moves, on the sleeping thread and with the clock's lock let go, as a real
    // sleep lets it go: a test acts there while the sleeper waits (code that pauses with a lock handed out).
    // Other threads may sleep on the clock meanwhile. Set it while no thread sleeps on the clock.
    void SetSleepHook(std::function<void()> hook) { sleepHook_ = std::move(hook); }

protected:
    uint64_t DoNow() override { return now_.load(); }
    void DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable&, uint64_t deadline) override {
        if (sleepHook_) {
            lock.unlock();
            sleepHook_();
            lock.lock();
        }
        // A sleeper that moved time on during the hook keeps it there: time never goes back.
        if (now_.load() < deadline) {
            now_.store(deadline);
        }
    }
    void OnSleepStart(uint64_t deadline, const StopToken&) override { pauses.push_back(deadline - now_.load()); }

private:
    std::atomic<uint64_t> now_;
    std::function<void()> sleepHook_;
};

}  // namespace platform::sim
