// The clock's sleeps to absolute deadlines, the host's steady clock and the periodic wait of the threads.
#include "platform/Clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>

namespace platform {

// The clock's lock is held from the stop check to the wait, and RequestStop sets the token and
// notifies under that same lock, so a stop cannot slip in between them and leave this thread
// asleep until its deadline.
bool Clock::SleepUntil(uint64_t deadline, const StopToken& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    OnSleepStart(deadline, stop);
    // Checked again after every return of DoWait, because a wait may end early, spuriously or on a
    // notification.
    while (!stop.IsSet() && DoNow() < deadline) {
        DoWait(lock, cv_, deadline);
    }
    OnSleepEnd(deadline);
    // Stop is read after the sleep, so a stop set just as the deadline passed still returns false.
    return !stop.IsSet();
}

void Clock::RequestStop(StopToken& stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    stop.Set();
    cv_.notify_all();
}

int Clock::DoReadTicks(uint32_t& hundredths) {
    // Example: Now() = 1,234,567 µs gives 123 hundredths; the cast keeps only the low 32 bits.
    hundredths = static_cast<uint32_t>(DoNow() / kMicrosPerHundredth);
    return 0;
}

int SteadyClock::DoReadTicks(uint32_t& hundredths) {
    timespec ts{};
    if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return errno;
    }
    // Example: 5 s and 250,000,000 ns give 500 + 25 = 525 hundredths.
    uint64_t t = static_cast<uint64_t>(ts.tv_sec) * 100u + static_cast<uint64_t>(ts.tv_nsec) / 10000000u;
    hundredths = static_cast<uint32_t>(t);
    return 0;
}

uint64_t SteadyClock::DoNow() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline) {
    using namespace std::chrono;
    cv.wait_until(lock, steady_clock::time_point(duration_cast<steady_clock::duration>(microseconds(deadline))));
}

bool Periodic::Wait(const StopToken& stop) {
    bool running = clock_.SleepUntil(deadline_, stop);
    uint64_t now = clock_.Now();
    // Example, period 100: deadline 1000, woken at 1050, next 1100; woken at 1250 after a stall,
    // 1100 <= 1250 so it becomes 1350.
    deadline_ += period_;
    if (deadline_ <= now) {
        deadline_ = now + period_;
    }
    return running;
}

}  // namespace platform
