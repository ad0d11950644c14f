/*
 * Tests a clock thread that counts hundredths of a second from a base value while sleeping on a
 * manual simulated clock, and splits that count into hours, minutes, seconds and tenths. Each test
 * starts the thread through the simulated threads, waits until it sleeps, advances the manual
 * clock by whole passes and then reads the count. The tests also cover a repeated or failed start,
 * a tick read that fails and ends the thread, Stop, and wrap-around of both the tick counter and
 * the 32-bit hundredths.
 */
#include "model/ClockThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "services/Log.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"

namespace {

// One pass of the thread in microseconds. Advancing the manual clock by it moves GetTime by 10
// hundredths, as in 2000 to 2010 in the first test.
constexpr uint64_t kPass = ClockThread::kPassMicros;

// %2.2u pads each field to at least two digits, so 9 tenths prints as "09" and the split below
// reads "34:38.09". The 32-byte buffer holds the short string.
std::string Stamp(const ClockThread& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2.2u:%2.2u.%2.2u", c.GetMinutesOfHour(), c.GetSecondsOfMinute(), c.GetTenths());
    return buf;
}

// A clock value can be set only by running the thread: the tick counter starts at the manual clock's origin.
class ClockThreadTest : public ::testing::Test {
protected:
    // Every test wires the clock to the manual clock and the simulated threads before Start,
    // because the thread sleeps and reads ticks through them.
    void SetUp() override {
        clockThread.SetPlatform(ticks, threads);
        clockThread.SetLog(log);
        clockThread.SetName("GlobalTime");
    }

    platform::sim::CaptureConsole console;
    // The tick origin is 1000000, not zero. Yet the first pass reads the base alone, so the count
    // is measured from the origin and not from the raw tick value.
    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimThreads threads;
    CLog log;
    ClockThread clockThread;
};

}  // namespace

// Before Start the count is 0 even with a base set. The first pass publishes the base, and each
// later pass adds 10.
TEST_F(ClockThreadTest, ReadsZeroBeforeStartThenBaseAfterFirstPass) {
    clockThread.SetBase(2000);
    EXPECT_EQ(clockThread.GetTime(), 0u);
    clockThread.Start();
    // WaitForSleepers(1) returns once the thread is back asleep, so its pass is finished. Reading
    // before that would race the thread.
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetTime(), 2000u);
    EXPECT_EQ(log.GetThreadMark(), ClockThread::kActivityCode);
    EXPECT_TRUE(console.Contains("Hi from TimeProc pid = "));

    ticks.Advance(kPass);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetTime(), 2010u);
    // Five passes in one advance give 2010 + 5 × 10 = 2060 after a single wake, so the count
    // follows the elapsed ticks rather than adding one pass per wake.
    ticks.Advance(5 * kPass);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetTime(), 2060u);
}

// A second Start while the thread runs leaves the start count at 1, and the one thread still
// sleeps.
TEST_F(ClockThreadTest, SecondStartCreatesNoSecondThread) {
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    clockThread.Start();
    EXPECT_EQ(threads.StartCount(), 1);
    EXPECT_TRUE(ticks.WaitForSleepers(1));
}

// A failed start prints the error and leaves the clock at 0. A later Start then runs from the base
// that was set in between.
TEST_F(ClockThreadTest, FailedStartIsReportedAndCanBeRetried) {
    threads.FailNextStarts(1);
    clockThread.Start();
    EXPECT_TRUE(console.Contains("ERROR: ClockThread::Start: TimeProc not started\n"));
    EXPECT_EQ(clockThread.GetTime(), 0u);
    clockThread.SetBase(2000);
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetTime(), 2000u);
}

TEST_F(ClockThreadTest, RunsAtDefaultSchedulingOnTheHost) {
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    // FIFO 1 was asked for; the simulated threads only remember it.
    EXPECT_EQ(threads.RequestedPriority("TimeProc"), 1);
}

// After a failed tick read the thread prints the read's error text under TIMES-2 on the error
// stream and exits. Later advances no longer move the count.
TEST_F(ClockThreadTest, FailedCounterInLoopFreezesClock) {
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    ticks.Advance(3 * kPass);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    uint32_t frozen = clockThread.GetTime();
    ticks.SetTicksFail(EIO);
    ticks.Advance(kPass);
    // The thread leaves its sleep, fails its read, reports it with the read's own error and ends.
    EXPECT_TRUE(console.WaitFor("TIMES-2: Input/output error\n", platform::Console::Stream::Err));
    // The thread must have ended before the failure is cleared, so a still-running loop cannot
    // read good ticks again.
    EXPECT_TRUE(ticks.WaitForSleepers(0));
    ticks.SetTicksFail(0);
    ticks.Advance(10 * kPass);
    EXPECT_EQ(clockThread.GetTime(), frozen);
    EXPECT_EQ(clockThread.GetTime(), frozen);
}

// Stop alone drops the sleeper count to 0; the manual clock does not move.
TEST_F(ClockThreadTest, StopEndsTheThreadPromptly) {
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    clockThread.Stop();
    EXPECT_TRUE(ticks.WaitForSleepers(0));
}

TEST_F(ClockThreadTest, SplitsTheClockForTimeStamps) {
    // 34 minutes 38.90 seconds after the start.
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    // 207890 hundredths × 10000 µs = 2078.90 s, which is 0 h, 34 min, 38 s and 9 tenths.
    ticks.Advance(207890ull * 10000);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetTime(), 207890u);
    EXPECT_EQ(clockThread.GetHours(), 0u);
    EXPECT_EQ(clockThread.GetMinutesOfHour(), 34u);
    EXPECT_EQ(clockThread.GetSecondsOfMinute(), 38u);
    EXPECT_EQ(clockThread.GetTenths(), 9u);
    // Whole seconds drop the hundredths: 207890 / 100 = 2078.
    EXPECT_EQ(clockThread.GetValueInSecondsOnly(), 2078u);
    EXPECT_EQ(Stamp(clockThread), "34:38.09");

    // Advancing by the rest of 360000 hundredths (3600 s) lands exactly on one hour, so every
    // lower split reads 0.
    ticks.Advance((360000ull - 207890) * 10000);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetHours(), 1u);
    EXPECT_EQ(clockThread.GetMinutesOfHour(), 0u);
    EXPECT_EQ(clockThread.GetSecondsOfMinute(), 0u);
    EXPECT_EQ(clockThread.GetTenths(), 0u);
}

TEST_F(ClockThreadTest, WrapsInUnsignedArithmetic) {
    // A tick counter that wraps during the run still gives an advancing clock.
    platform::sim::ManualClock nearWrap((0xFFFFFFFFull - 5) * 10000);
    // This clock has its own tick source and no log or name. Stop at the end ends its thread
    // before c and nearWrap leave scope.
    ClockThread c;
    c.SetPlatform(nearWrap, threads);
    c.SetBase(2000);
    c.Start();
    ASSERT_TRUE(nearWrap.WaitForSleepers(1));
    // The origin sits 6 hundredths below 2^32 hundredths, so this pass of 10 crosses that point.
    // The count still reads base + 10 = 2010.
    nearWrap.Advance(kPass);
    ASSERT_TRUE(nearWrap.WaitForSleepers(1));
    EXPECT_EQ(c.GetTime(), 2010u);
    c.Stop();
}

TEST_F(ClockThreadTest, WholeSecondsRunOnWhereTheHundredthsWrap) {
    // 1.5 s before 2^32 hundredths; the 32-bit hundredths wrap, the seconds and their splits do not.
    clockThread.SetBase(0xFFFFFFFFu - 149);
    clockThread.Start();
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    // The base is 2^32 − 150 = 4294967146 hundredths, so the whole seconds are 42949671 and the
    // hours are 42949671 / 3600 = 11930.
    const uint32_t before = clockThread.GetValueInSecondsOnly();
    EXPECT_EQ(before, 42949671u);
    EXPECT_EQ(clockThread.GetHours(), 11930u);
    const uint32_t secondOfMinute = clockThread.GetSecondsOfMinute();

    // Thirty passes add 300 hundredths. The 32-bit count wraps to 2^32 + 150 − 2^32 = 150, while
    // the seconds go on to 4294967446 / 100 = 42949674, three past before. The minute split
    // therefore moves by 3, and the hour stays 11930.
    ticks.Advance(30 * kPass);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    EXPECT_EQ(clockThread.GetTime(), 150u);
    EXPECT_EQ(clockThread.GetValueInSecondsOnly(), 42949674u);
    EXPECT_EQ(clockThread.SecondsSince(before), 3u);
    EXPECT_EQ(clockThread.GetHours(), 11930u);
    EXPECT_EQ(clockThread.GetSecondsOfMinute(), (secondOfMinute + 3) % 60);
}
