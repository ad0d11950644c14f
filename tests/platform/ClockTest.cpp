#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include "platform/sim/ManualClock.h"

using platform::sim::ManualClock;

namespace {
// A thread that counts the passes of a 100 µs pace on a manual clock.
struct PacedThread {
    PacedThread() {
        thread = std::thread([this] {
            platform::Periodic pace(clock, 100);
            while (pace.Wait(stop)) {
                ++passes;
            }
        });
    }
    ~PacedThread() {
        clock.RequestStop(stop);
        thread.join();
    }
    ManualClock clock{0};
    platform::StopToken stop;
    std::atomic<int> passes{0};
    std::thread thread;
};
}  // namespace

TEST(ClockTest, PeriodicKeepsAbsoluteDeadlines) {
    PacedThread paced;
    ManualClock& clock = paced.clock;
    std::atomic<int>& passes = paced.passes;
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(99);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(passes.load(), 0);
    clock.Advance(1);  // deadline 100 reached
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(passes.load(), 1);
    clock.Advance(150);  // 250: the deadline of 200 has passed, the next one is 300
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(passes.load(), 2);
    clock.Advance(50);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(passes.load(), 3);
}

TEST(ClockTest, LongStallDoesNotReplayMissedPasses) {
    PacedThread paced;
    ASSERT_TRUE(paced.clock.WaitForSleepers(1));
    paced.clock.Advance(1000);
    ASSERT_TRUE(paced.clock.WaitForSleepers(1));
    EXPECT_EQ(paced.passes.load(), 1);
}

// The real clock, telling when a sleep has begun, so the stop surely lands in the middle of one.
class WatchedSteadyClock : public platform::SteadyClock {
public:
    std::future<void> SleepStarted() { return started_.get_future(); }

protected:
    void OnSleepStart(uint64_t, const platform::StopToken&) override {
        if (!told_.exchange(true)) {
            started_.set_value();
        }
    }

private:
    std::promise<void> started_;
    std::atomic<bool> told_{false};
};

TEST(ClockTest, StopWakesASleeperOnTheRealClock) {
    WatchedSteadyClock clock;
    platform::StopToken stop;
    std::future<void> started = clock.SleepStarted();
    uint64_t start = clock.Now();
    std::thread t([&] { EXPECT_FALSE(clock.SleepUntil(clock.Now() + 60'000'000, stop)); });
    EXPECT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    clock.RequestStop(stop);
    t.join();
    // Half the sleep: a loaded machine under a sanitizer wakes the sleeper far sooner, and a sleep that ran out
    // (or a stop that came only with its end) takes the whole minute.
    EXPECT_LT(clock.Now() - start, 30'000'000u);
}

TEST(ClockTest, TicksAreHundredthsAndAFailureCarriesItsErrorNumber) {
    ManualClock clock(123456789);
    uint32_t ticks = 0;
    ASSERT_EQ(clock.ReadTicks(ticks), 0);
    EXPECT_EQ(ticks, 12345u);
    clock.SetTicksFail(EIO);
    EXPECT_EQ(clock.ReadTicks(ticks), EIO);
}

// The instrument's tick counter is CLOCK_MONOTONIC in hundredths: no value of it means "failed" (the
// kernel's times() counter passes through -1 at 300 s of uptime on a 32-bit board).
TEST(ClockTest, SteadyTicksFollowTheMonotonicClock) {
    platform::SteadyClock clock;
    auto hundredths = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 100u + static_cast<uint64_t>(ts.tv_nsec) / 10000000u);
    };
    uint32_t before = hundredths();
    uint32_t ticks = 0;
    ASSERT_EQ(clock.ReadTicks(ticks), 0);
    uint32_t after = hundredths();
    EXPECT_LE(ticks - before, after - before);
}
