#include "platform/SigwaitStopSignals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

namespace {

// In a child process: the first SIGINT begins the orderly end (which here never finishes); the second
// must end the process at once. A child still alive after a generous wait exits 0, failing the test.
void SecondInterruptEndsTheProcess() {
    platform::BlockStopSignals();
    std::mutex m;
    std::condition_variable cv;
    bool stopping = false;
    platform::SigwaitStopSignals signals;
    signals.Watch([&] {
        std::lock_guard<std::mutex> lock(m);
        stopping = true;
        cv.notify_all();
    });
    ::kill(::getpid(), SIGINT);
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return stopping; })) {
        std::_Exit(1);
    }
    ::kill(::getpid(), SIGINT);
    cv.wait_for(lock, std::chrono::seconds(10), [] { return false; });
    std::_Exit(0);
}

}  // namespace

TEST(StopSignalsDeathTest, SecondInterruptEndsTheProcessAtOnce) {
    // Forked without a new exec (the child starts its own threads): the armhf tests run under qemu-arm,
    // which cannot exec the test program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(SecondInterruptEndsTheProcess(), ::testing::KilledBySignal(SIGINT), "");
}

TEST(StopSignalsTest, AfterUnwatchTheStopIsNeverCalled) {
    platform::SigwaitStopSignals signals;
    std::atomic<int> calls{0};
    std::thread owner([&] {
        signals.Watch([&] { ++calls; });
        signals.Unwatch();
    });
    owner.join();
    EXPECT_EQ(calls.load(), 0);
}
