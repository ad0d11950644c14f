/*
 * Tests that a stop token ends waits on a pipe. A reader blocked in ReadOrStop returns -1 with
 * errno ECANCELED once the simulated clock requests a stop. A reset token lets WaitReadable time
 * out again, and then the bytes that were written are read.
 */
#include "platform/Stop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/sim/ManualClock.h"

namespace {
// Holds both ends of one pipe for a test and closes them on destruction. A failed pipe() is
// recorded as a test failure.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2];
};
}  // namespace

TEST(StopTest, AStopEndsAReadBlockedOnAPipeAtOnce) {
    platform::sim::ManualClock clock;
    platform::StopToken stop;
    Pipe pipe;
    std::atomic<ssize_t> result{0};
    std::atomic<int> error{0};
    std::thread reader([&] {
        char byte;
        result.store(platform::ReadOrStop(pipe.fds[0], &byte, 1, stop));
        // errno belongs to each thread, so it has to be captured inside the reader, right after
        // the call.
        error.store(errno);
    });
    clock.RequestStop(stop);
    reader.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(error.load(), ECANCELED);
}

TEST(StopTest, BytesAreReadAndAResetTokenWaitsAgain) {
    platform::sim::ManualClock clock;
    platform::StopToken stop;
    Pipe pipe;
    clock.RequestStop(stop);
    EXPECT_EQ(platform::WaitReadable(pipe.fds[0], stop, 0), platform::WaitResult::Stopped);
    stop.Reset();
    // After Reset, the empty pipe with a zero timeout gives TimedOut, so the earlier stop no
    // longer counts.
    EXPECT_EQ(platform::WaitReadable(pipe.fds[0], stop, 0), platform::WaitResult::TimedOut);
    ASSERT_EQ(::write(pipe.fds[1], "ab", 2), 2);
    char buf[4];
    EXPECT_EQ(platform::ReadOrStop(pipe.fds[0], buf, sizeof buf, stop), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
}
