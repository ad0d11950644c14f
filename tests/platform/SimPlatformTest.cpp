#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/CaptureConsole.h"

TEST(SimPlatformTest, OptionsFromTheCommandLine) {
    struct Case {
        std::vector<const char*> args;
        const char* dataDir;  // null: refused with the usage
    };
    const Case cases[] = {
        {{"chromunit", "--data-dir", "/tmp/unit"}, "/tmp/unit"},
        {{"chromunit"}, nullptr},
        {{"chromunit", "--data-dir"}, nullptr},
        {{"chromunit", "--data-dir", ""}, nullptr},
        {{"chromunit", "--data-dir", "/tmp/unit", "--verbose"}, nullptr},
    };
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        std::optional<platform::sim::SimOptions> options =
            platform::sim::ParseSimOptions(static_cast<int>(c.args.size()), c.args.data());
        ASSERT_EQ(options.has_value(), c.dataDir != nullptr) << c.args.size();
        if (options) {
            EXPECT_EQ(options->dataDir, c.dataDir);
            EXPECT_EQ(console.Text(), "");
        } else {
            EXPECT_TRUE(console.Contains("usage: chromunit --data-dir DIR\n"));
        }
    }
}

// A platform that names only the core services answers "absent" for every device kind.
TEST(SimPlatformTest, APlatformAnswersAbsentDevicesByDefault) {
    struct Minimal : platform::Platform {
        platform::Clock& GetClock() override { return clock; }
        platform::Threads& GetThreads() override { return *threads; }
        platform::Console& GetConsole() override { return platform::Con(); }
        platform::FileSystem& GetFiles() override { return files; }
        platform::SteadyClock clock;
        platform::Threads* threads = nullptr;
        platform::RootFileSystem files;
    } minimal;
    platform::StopSignals& signals = minimal.GetStopSignals();
    bool called = false;
    signals.Watch([&] { called = true; });
    signals.Unwatch();
    EXPECT_FALSE(called);
}
