// The start-up on the simulated platform with a stepped clock: without boards, with a board that never
// reports its configuration, with a card that does not mount, with the run-newest flag in the EEPROM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/CycleStats.h"
#include "bus/Amplifier.h"
#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "control/UnitRig.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/Detector.h"
#include "ui/ExtSignals.h"

namespace {

class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() {
        char tmpl[] = "/tmp/startup-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    ~StartUpTest() override {
        Stop();
        std::filesystem::remove_all(root);
    }

    // Builds the platform from the extra options and runs the routine on a thread of its own.
    void Start(std::vector<const char*> extra = {}) {
        std::vector<const char*> args = {"chromunit", "--data-dir", root.c_str(), "--link-ports", "0:0:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        options = platform::sim::ParseSimOptions(static_cast<int>(args.size()), args.data());
        ASSERT_TRUE(options.has_value());
        unit = std::make_unique<platform::sim::SimPlatform>(*options, clock, console);
        ASSERT_TRUE(unit->Open());
        if (beforeRun) {
            beforeRun();
        }
        routine = std::make_unique<MainRoutine>(*unit, rig.Objects(), rig.locks);
        main = std::thread([this] { result = routine->Run(); });
    }
    void Stop() {
        if (main.joinable()) {
            routine->RequestStop();
            main.join();
        }
    }
    // Steps the clock 100 ms at a time until the console shows the text (at most `limitSeconds` of unit
    // time). The threads that sleep on the clock: TimeProc, SaveDataProc and the routine, then the bus thread.
    bool DriveUntil(const std::string& text, uint64_t limitSeconds = 60) {
        const uint64_t end = clock.Now() + limitSeconds * 1000000;
        while (!console.Contains(text)) {
            if (clock.Now() >= end) {
                return false;
            }
            clock.Advance(kStep);
            // A bus pass holds mainMutex through its pauses, and the routine may wait for it meanwhile.
            // The count that settled last is tried first.
            const int most = console.Contains("newBusSheduler = ") ? 4 : 3;
            const int first = settled == most - 1 ? most - 1 : most;
            if (clock.WaitForSleepers(first, std::chrono::milliseconds(200))) {
                settled = first;
            } else if (const int other = first == most ? most - 1 : most;
                       clock.WaitForSleepers(other, std::chrono::milliseconds(200))) {
                settled = other;
            }
        }
        return true;
    }

    // The model as the main loop takes it. A bus pass may hold mainMutex through a pause on this same
    // clock, and locking it plainly would wait for a clock only the test steps; so the lock is only tried,
    // and the pause is stepped when another thread keeps it.
    std::unique_lock<platform::Mutex> TakeModel() {
        for (int tries = 0; tries < 200000; ++tries) {
            std::unique_lock<platform::Mutex> model(rig.locks.mainMutex, std::try_to_lock);
            if (model.owns_lock()) {
                return model;
            }
            if (tries % 64 == 63) {
                clock.Advance(kBusAddressPauseMicros);
            }
            std::this_thread::yield();
        }
        return {};
    }

    static constexpr uint64_t kStep = 100000;
    std::string root;
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    std::optional<platform::sim::SimOptions> options;
    std::unique_ptr<platform::sim::SimPlatform> unit;
    std::function<void()> beforeRun;
    UnitRig rig;
    std::unique_ptr<MainRoutine> routine;
    std::thread main;
    int result = -1;
    int settled = 0;
};

}  // namespace

TEST_F(StartUpTest, WithoutBoardsTheFilesAreReadAndTheFactoryConfigurationRuns) {
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_EQ(routine->GetCountIntDev(), 0);
    EXPECT_TRUE(console.Contains("CountIntDev = 0\n"));
    EXPECT_TRUE(console.Contains("Reading architecture file...\n"));
    EXPECT_TRUE(console.Contains("Reading configuration file...\n"));
    EXPECT_TRUE(console.Contains("Run InitalConfig...\nRun InitalMethod...\n"));
    EXPECT_TRUE(console.Contains("Мьютекс шины создан... "));
    EXPECT_TRUE(console.Contains("SaveDataProc created!!!\n"));
    EXPECT_TRUE(routine->IsStartedUp());
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        EXPECT_EQ(rig.chrom.GetChannelsCount(), 1);
        EXPECT_EQ(rig.panel.GetFullEditFlag(), 1);
        EXPECT_EQ(rig.panel.GetAccessFlag(), 0);
        // The firmware commands reach the platform's bus, flash, media and clock.
        EXPECT_EQ(rig.panel.GetBus(), &unit->GetBus());
        EXPECT_EQ(rig.panel.GetFlash(), &unit->GetFlash());
        EXPECT_EQ(rig.panel.GetMounts(), &unit->GetMounts());
        EXPECT_EQ(rig.panel.GetPlatformClock(), &unit->GetClock());
    }
    EXPECT_EQ(unit->SimulatedThreads().RequestedPriority("main"), 1);
    Stop();
    EXPECT_EQ(result, 0);
}

TEST_F(StartUpTest, TheSearchWaitsTwentySecondsOfTheClock) {
    Start();
    ASSERT_TRUE(DriveUntil("Sleep 20 sec...\n"));
    const uint64_t from = clock.Now();
    ASSERT_TRUE(DriveUntil("CountIntDev = "));
    EXPECT_GE(clock.Now() - from, 20000000u);
    EXPECT_LE(clock.Now() - from, 20300000u);
}

TEST_F(StartUpTest, ABoardThatNeverReportsItsConfigurationEndsTheWaitAfterTenSecondsWithoutFiles) {
    Start({"--board", "0x200:2:0:63"});
    // The board goes quiet once it is created, so its configuration reports never come.
    ASSERT_TRUE(DriveUntil("___main: RUN FuncRegulator\n"));
    ASSERT_TRUE(unit->UnplugBoard(0x200));
    ASSERT_TRUE(DriveUntil("Waiting for internal devices configuration...\n"));
    const uint64_t from = clock.Now();
    ASSERT_TRUE(DriveUntil("MenuBuilder\n", 30));
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        ASSERT_EQ(rig.devices.size(), 1u);
        EXPECT_EQ(rig.devices.front()->IsConfigured(), 0);
    }
    EXPECT_GE(clock.Now() - from, 9900000u);
    // The polls also wait for mainMutex behind the bus passes, which hold it through their pauses.
    EXPECT_LE(clock.Now() - from, 15000000u);
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_FALSE(console.Contains("Reading architecture file...\n"));
    EXPECT_FALSE(console.Contains("Run InitalConfig...\n"));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    for (const auto& board : rig.devices) {
        EXPECT_NE(board->IsArchRead(), 0);
        EXPECT_NE(board->IsConfigRead(), 0);
    }
}

TEST_F(StartUpTest, ACardThatDoesNotMountIsSaidAndTheStartUpGoesOn) {
    Start({"--sd-card-fault"});
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_TRUE(console.Contains("Cant mnt /dev/mmc = 19\n"));
}

TEST_F(StartUpTest, TheRunNewestFlagIsClearedAtTheStart) {
    beforeRun = [this] {
        CExtSignals signals(unit->GetSignals(), unit->GetSystemClock());
        signals.WriteEepromWord(MainRoutine::kEepromRunNewest, 1);
        ASSERT_EQ(signals.ReadEepromWord(MainRoutine::kEepromRunNewest), 1);
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_EQ(unit->SimulatedSignals().EepromWord(MainRoutine::kEepromRunNewest), 0);
}

TEST_F(StartUpTest, APasswordSetInTheEepromKeepsTheAccessFlagOn) {
    beforeRun = [this] {
        CExtSignals signals(unit->GetSignals(), unit->GetSystemClock());
        signals.WriteEepromWord(MainRoutine::kEepromPassword, 0x10);
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    EXPECT_EQ(rig.panel.GetAccessFlag(), 1);
    EXPECT_EQ(rig.panel.GetFullEditFlag(), 0);
}

// The full instrument starts with every board found; its passes are counted, and its three detectors,
// switched to the highest sampling rate, deliver their points. A stall of three main-loop periods counts as
// an overrun of both threads.
TEST_F(StartUpTest, TheFullInstrumentRunsAtTheHighestSamplingRate) {
    Start({"--instrument", "full"});
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() ", 300)) << console.Text();
    EXPECT_EQ(routine->GetCountIntDev(), 8);
    constexpr uint32_t kAmplifiers[] = {0x0F1D, 0x0ACD, 0x0ECD};
    constexpr uint8_t kFastest = 5;
    std::vector<const CAmplifier*> amps;
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        EXPECT_EQ(rig.chrom.GetDetectorsCount(), 3);
        for (uint32_t unique : kAmplifiers) {
            CDetector* detector = rig.chrom.GetDetectorByBoardUniqueNumber(unique);
            ASSERT_NE(detector, nullptr) << unique;
            detector->SetFrequency(kFastest);
            const auto it = std::find_if(rig.devices.begin(), rig.devices.end(),
                                         [&](const auto& board) { return board->GetBoardUniqueNumber() == unique; });
            ASSERT_NE(it, rig.devices.end()) << unique;
            amps.push_back(static_cast<const CAmplifier*>(it->get()));
        }
    }
    ASSERT_NE(routine->GetSheduler(), nullptr);
    const CycleStats& passes = routine->GetSheduler()->GetPassStats();
    const CycleStats& loop = routine->GetLoopStats();
    const uint64_t passesBefore = passes.Count();
    const uint64_t loopBefore = loop.Count();
    // Ten seconds of points from each, however the threads kept up with the stepped clock.
    const uint64_t wanted = 10 * platform::sim::SimAmplifierBoard::SampleRate(kFastest);
    const uint64_t end = clock.Now() + 120000000;
    auto fewest = [&] {
        uint64_t points = UINT64_MAX;
        for (const CAmplifier* amp : amps) {
            points = std::min(points, amp->GetPointsProduced());
        }
        return points;
    };
    while (fewest() < wanted && clock.Now() < end) {
        DriveUntil("never said", 1);
    }
    EXPECT_GE(fewest(), wanted);
    EXPECT_GT(passes.Count(), passesBefore);
    EXPECT_GT(loop.Count(), loopBefore);
    EXPECT_GT(routine->GetSheduler()->GetPowerStepStats().Count(), 0u);
    for (uint32_t unique : kAmplifiers) {
        EXPECT_EQ(unit->AmplifierBoard(unique)->FrequencyCode(), kFastest) << unique;
    }
    // The unit stalls for three main-loop periods: both threads count the late pass as an overrun.
    clock.Advance(3 * MainRoutine::kPassMicros);
    ASSERT_FALSE(DriveUntil("never said", 2));
    EXPECT_GE(passes.Overruns(), 1u);
    EXPECT_GE(passes.MaxLateness(), 2 * MainRoutine::kPassMicros);
    EXPECT_GE(loop.Overruns(), 1u);
    EXPECT_GE(loop.MaxLateness(), 2 * MainRoutine::kPassMicros);
}
