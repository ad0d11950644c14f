/*
 * Runs MainRoutine on a simulated unit, with a manual clock, a captured console and a fresh /tmp
 * root. Run goes on its own thread. The test waits until three sleepers block on the clock, then
 * steps the clock, requests a stop or calls Exit, joins the thread and checks the return value. It
 * also checks the console lines, the log handles and whether the stop-signal watch is still on.
 */
#include "control/MainRoutine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "control/UnitRig.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

namespace {

// The simulated unit as the host program assembles it, on a stepped clock with the console captured and
// the data directory in /tmp.
class MainRoutineTest : public ::testing::Test {
protected:
    // Members are built in declaration order, and root comes before unit, so unit gets the
    // finished directory name. Moving unit above root would hand it an empty one.
    MainRoutineTest() : root(MakeRoot()), unit({root}, clock, console) {}
    ~MainRoutineTest() override { std::filesystem::remove_all(root); }

    // mkdtemp rewrites the XXXXXX in place. The result is copied into the returned string before
    // tmpl goes out of scope.
    static std::string MakeRoot() {
        char tmpl[] = "/tmp/mainroutine-XXXXXX";
        return ::mkdtemp(tmpl);
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    std::string root;
    platform::sim::SimPlatform unit;
    UnitRig rig;
    UnitLocks& locks = rig.locks;
    ClockThread& clockThread = rig.clock;
    CLog& log = rig.log;
};

}  // namespace

TEST_F(MainRoutineTest, StartsTheClockAndLogAndStopsInOrder) {
    ASSERT_TRUE(unit.Open());
    MainRoutine routine(unit, rig.Objects(), locks);
    int result = -1;
    std::thread main([&] { result = routine.Run(); });
    ASSERT_TRUE(clock.WaitForSleepers(3));  // TimeProc, SaveDataProc and the start-up's first wait
    // Once the routine's threads are asleep, the clock thread's time is 2000, and one pass of
    // MainRoutine::kPassMicros raises it to 2025.
    EXPECT_EQ(clockThread.GetTime(), 2000u);
    clock.Advance(MainRoutine::kPassMicros);
    ASSERT_TRUE(clock.WaitForSleepers(3));
    EXPECT_EQ(clockThread.GetTime(), 2025u);
    routine.RequestStop();
    main.join();

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(console.Contains("OpenEventsLogFile: opened\n"));
    EXPECT_TRUE(console.Contains("Hi from TimeProc pid = "));
    EXPECT_TRUE(console.Contains("Stopped at 00:00:20\n"));
    EXPECT_TRUE(std::filesystem::exists(root + "/mnt/mmc/Logs/Action.log"));
}

// Run's end leaves nothing that points into the platform: threads joined, both logs closed, the watch of
// the stop signals over, so the platform may be destroyed right after.
TEST_F(MainRoutineTest, StopRequestJoinsEveryThreadIncludingOneBlockedOnADescriptor) {
    ASSERT_TRUE(unit.Open());
    MainRoutine routine(unit, rig.Objects(), locks);
    // Nothing is written to the pipe, so the reader stays blocked in ReadOrStop until the stop
    // request cancels it. The cancelled read returns below zero with errno set to ECANCELED.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::atomic<int> readError{0};
    platform::Thread reader;
    ASSERT_TRUE(unit.GetThreads().Start(reader, "PipeReader", platform::Scheduling{}, [&] {
        char byte;
        if (platform::ReadOrStop(pipeFds[0], &byte, 1, routine.StopRequest()) < 0) {
            readError.store(errno);
        }
    }));
    std::thread main([&] { routine.Run(); });
    ASSERT_TRUE(clock.WaitForSleepers(3));

    routine.RequestStop();
    main.join();
    EXPECT_TRUE(reader.Join());
    EXPECT_EQ(readError.load(), ECANCELED);
    // No thread is left waiting on the clock after the routine returns.
    EXPECT_TRUE(clock.WaitForSleepers(0));
    EXPECT_EQ(log.GetActionLogHandle(), -1);
    EXPECT_EQ(log.GetBusLogHandle(), -1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST_F(MainRoutineTest, FatalFailureEndsThroughTheSameOrderlyPath) {
    ASSERT_TRUE(unit.Open());
    MainRoutine routine(unit, rig.Objects(), locks);
    int result = -1;
    std::thread main([&] { result = routine.Run(); });
    ASSERT_TRUE(clock.WaitForSleepers(3));
    // Exit takes the same shutdown path as a stop request, and its code becomes Run's result.
    routine.Exit(3);
    main.join();
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(console.Contains("Stopped at 00:00:20\n"));
    EXPECT_EQ(log.GetBusLogHandle(), -1);
}

namespace {
// Stop signals that remember whether a watch is still on when the routine ends.
struct RecordingStopSignals : platform::StopSignals {
    // The callback is dropped, so this records only whether a watch is on. The flag is atomic
    // because the routine's thread sets it and the test thread reads it.
    void Watch(std::function<void()>) override { watching = true; }
    void Unwatch() override { watching = false; }
    std::atomic<bool> watching{false};
};
struct RecordingSimPlatform : platform::sim::SimPlatform {
    using SimPlatform::SimPlatform;
    platform::StopSignals& GetStopSignals() override { return signals; }
    RecordingStopSignals signals;
};
}  // namespace

TEST_F(MainRoutineTest, EndsTheWatchOfTheStopSignalsBeforeReturning) {
    RecordingSimPlatform recording({root}, clock, console);
    ASSERT_TRUE(recording.Open());
    MainRoutine routine(recording, rig.Objects(), locks);
    std::thread main([&] { routine.Run(); });
    ASSERT_TRUE(clock.WaitForSleepers(3));
    // While Run is going, the routine holds a watch on the stop signals.
    EXPECT_TRUE(recording.signals.watching.load());
    routine.RequestStop();
    main.join();
    EXPECT_FALSE(recording.signals.watching.load());
}
