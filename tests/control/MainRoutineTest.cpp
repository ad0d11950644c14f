#include "control/MainRoutine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "control/Log.h"
#include "model/ClockThread.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"

namespace {

// The unit on a stepped clock, with the console captured and the data directory in /tmp.
class TestPlatform : public platform::Platform {
public:
    explicit TestPlatform(const std::string& root) : files(root) {}
    platform::Clock& GetClock() override { return clock; }
    platform::Threads& GetThreads() override { return threads; }
    platform::Console& GetConsole() override { return console; }
    platform::FileSystem& GetFiles() override { return files; }
    platform::StopSignals& GetStopSignals() override { return signals; }

    struct NoSignals : platform::StopSignals {
        void Watch(std::function<void()>) override {}
    } signals;
    platform::sim::ManualClock clock;
    platform::sim::SimThreads threads;
    platform::sim::CaptureConsole console;
    platform::DirectoryFileSystem files;
};

}  // namespace

TEST(MainRoutineTest, StartsTheClockAndLogAndStopsInOrder) {
    char tmpl[] = "/tmp/mainroutine-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    TestPlatform p(root);
    ASSERT_TRUE(p.files.MakeDirectories("/mnt/mmc/Logs"));
    ClockThread clock;
    CLog log;
    MainRoutine routine(p, clock, log);

    std::thread main([&] { routine.Run(); });
    ASSERT_TRUE(p.clock.WaitForSleepers(2));  // TimeProc and the main loop
    EXPECT_EQ(clock.GetTime(), 2000u);
    p.clock.Advance(MainRoutine::kPassMicros);
    ASSERT_TRUE(p.clock.WaitForSleepers(2));
    EXPECT_EQ(clock.GetTime(), 2025u);
    routine.RequestStop();
    main.join();

    EXPECT_TRUE(p.console.Contains("OpenEventsLogFile: opened\n"));
    EXPECT_TRUE(p.console.Contains("Hi from TimeProc pid = "));
    EXPECT_TRUE(p.console.Contains("Stopped at 00:00:20\n"));
    EXPECT_TRUE(std::filesystem::exists(root + "/mnt/mmc/Logs/Action.log"));
    std::filesystem::remove_all(root);
}
