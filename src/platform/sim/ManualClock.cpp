#include "platform/sim/ManualClock.h"

namespace platform::sim {

void ManualClock::Advance(uint64_t micros) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_.fetch_add(micros);
    cv_.notify_all();
}

int ManualClock::DoReadTicks(uint32_t& hundredths) {
    if (int errnum = ticksFail_.load(); errnum != 0) {
        return errnum;
    }
    return Clock::DoReadTicks(hundredths);
}

void ManualClock::DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t) {
    cv.wait(lock);
}

void ManualClock::OnSleepStart(uint64_t deadline) {
    deadlines_.insert(deadline);
    idle_.notify_all();
}

void ManualClock::OnSleepEnd(uint64_t deadline) {
    deadlines_.erase(deadlines_.find(deadline));
    idle_.notify_all();
}

bool ManualClock::WaitForSleepers(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] {
        return static_cast<int>(deadlines_.size()) == count && (deadlines_.empty() || *deadlines_.begin() > now_.load());
    });
}

int ManualClock::Sleeping(bool& due) {
    std::lock_guard<std::mutex> lock(mutex_);
    due = !deadlines_.empty() && *deadlines_.begin() <= now_.load();
    return static_cast<int>(deadlines_.size());
}

}  // namespace platform::sim
