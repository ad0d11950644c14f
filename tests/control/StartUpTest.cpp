// The start-up on the simulated platform with a stepped clock: without boards, with a board that never
// reports its configuration, with a card that does not mount, with the run-newest flag in the EEPROM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/CycleStats.h"
#include "bus/Amplifier.h"
#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "control/SimUnitRig.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "model/Channel.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/Detector.h"
#include "bus/ExtSignals.h"

namespace {

class StartUpTest : public ::testing::Test {
protected:
    // Builds the platform with the extra options (and no board but those) and runs the routine.
    void Start(std::vector<std::string> extra = {}) {
        unit = std::make_unique<simunit::SimUnitRig>(
            simunit::SimUnitOptions{std::move(extra), false, std::move(beforeRun)});
        ASSERT_TRUE(unit->Start());
        routine = &unit->Routine();
    }
    void Stop() { result = unit->Stop(); }
    bool DriveUntil(const std::string& text, uint64_t limitSeconds = 60) {
        return unit->DriveUntil(text, limitSeconds);
    }
    std::unique_lock<platform::Mutex> TakeModel() { return unit->TakeModel(); }

    std::function<void(platform::sim::SimPlatform&)> beforeRun;
    std::unique_ptr<simunit::SimUnitRig> unit;
    MainRoutine* routine = nullptr;
    int result = -1;
};

}  // namespace

TEST_F(StartUpTest, WithoutBoardsTheFilesAreReadAndTheFactoryConfigurationRuns) {
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_EQ(routine->GetCountIntDev(), 0);
    EXPECT_TRUE(unit->Console().Contains("CountIntDev = 0\n"));
    EXPECT_TRUE(unit->Console().Contains("Reading architecture file...\n"));
    EXPECT_TRUE(unit->Console().Contains("Reading configuration file...\n"));
    EXPECT_TRUE(unit->Console().Contains("Run InitalConfig...\nRun InitalMethod...\n"));
    EXPECT_TRUE(unit->Console().Contains("Мьютекс шины создан... "));
    EXPECT_TRUE(unit->Console().Contains("\nИнициализация шины...\n"));
    EXPECT_TRUE(unit->Console().Contains("SaveDataProc created!!!\n"));
    EXPECT_TRUE(routine->IsStartedUp());
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        EXPECT_EQ(unit->Unit().chrom.GetChannelsCount(), 1);
        EXPECT_EQ(unit->Unit().panel.Settings().GetFullEditFlag(), 1);
        EXPECT_EQ(unit->Unit().panel.Settings().GetAccessFlag(), 0);
        // The firmware commands reach the platform's bus, flash, media and clock.
        EXPECT_EQ(unit->Unit().panel.GetBus(), &unit->Platform().GetBus());
        EXPECT_EQ(unit->Unit().panel.GetFlash(), &unit->Platform().GetFlash());
        EXPECT_EQ(unit->Unit().panel.GetMounts(), &unit->Platform().GetMounts());
        EXPECT_EQ(unit->Unit().panel.GetPlatformClock(), &unit->Platform().GetClock());
    }
    EXPECT_EQ(unit->Platform().SimulatedThreads().RequestedPriority("main"), 1);
    Stop();
    EXPECT_EQ(result, 0);
}

TEST_F(StartUpTest, TheSearchWaitsTwentySecondsOfTheClock) {
    Start();
    ASSERT_TRUE(DriveUntil("Sleep 20 sec...\n"));
    const uint64_t from = unit->Clock().Now();
    ASSERT_TRUE(DriveUntil("CountIntDev = "));
    EXPECT_GE(unit->Clock().Now() - from, 20000000u);
    EXPECT_LE(unit->Clock().Now() - from, 20300000u);
}

// A stop during the board search ends its wait at once, not after its 20 s: the run returns, in order, with the
// clock moved on by less than one of the search's waits, and no board is counted.
TEST_F(StartUpTest, AStopDuringTheSearchEndsItsWaitAtOnce) {
    Start();
    ASSERT_TRUE(DriveUntil("Sleep 20 sec...\n"));
    const uint64_t from = unit->Clock().Now();
    routine->RequestStop();
    unit->Step(MainRoutine::kSearchWaitMicros);
    const uint64_t took = unit->Clock().Now() - from;
    EXPECT_TRUE(unit->Ended());
    EXPECT_LT(took, MainRoutine::kSearchWaitMicros);
    if (!unit->Ended()) {
        // A search deaf to the stop: let it run out, so the test ends with its failure instead of hanging.
        unit->Step(MainRoutine::kSearchWaits * MainRoutine::kSearchWaitMicros);
    }
    Stop();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(unit->Console().Contains("Stopped at ")) << unit->TakeConsole();
    EXPECT_FALSE(unit->Console().Contains("CountIntDev = "));
}

// The operator's press of the power button during the board search is not lost: the unit reads it once its
// start-up is done.
TEST_F(StartUpTest, APowerPressTypedDuringTheSearchReachesTheUnitOnceItRuns) {
    Start();
    ASSERT_TRUE(DriveUntil("Sleep 20 sec...\n"));
    platform::sim::SimOperator op(unit->Platform());
    ASSERT_TRUE(op.Execute("power"));
    EXPECT_TRUE(unit->Console().Contains("SimOperator: the unit is still starting; the power button is pressed"));
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_TRUE(DriveUntil("PowerButtonProcessing: Power Button Pressed\n", 5));
}

TEST_F(StartUpTest, ABoardThatNeverReportsItsConfigurationEndsTheWaitAfterTenSecondsWithoutFiles) {
    // The board answers its reads, but its configuration reports never come.
    Start({"--board", "0x200:2:0:63:noreports"});
    ASSERT_TRUE(DriveUntil("Waiting for internal devices configuration...\n"));
    const uint64_t from = unit->Clock().Now();
    ASSERT_TRUE(DriveUntil("CKeyBoard: MenuBuilder: MenuBuild Compeleted\n", 30));
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        ASSERT_EQ(unit->Unit().devices.size(), 1u);
        EXPECT_EQ(unit->Unit().devices.front()->IsConfigured(), 0);
    }
    // 100 polls 100 ms apart; the step that shows the line ends up to a step later.
    EXPECT_GE(unit->Clock().Now() - from, 9900000u);
    EXPECT_LE(unit->Clock().Now() - from, 10000000u + simunit::SimUnitRig::kStepMicros);
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_FALSE(unit->Console().Contains("Reading architecture file...\n"));
    EXPECT_FALSE(unit->Console().Contains("Run InitalConfig...\n"));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    for (const auto& board : unit->Unit().devices) {
        EXPECT_NE(board->IsArchRead(), 0);
        EXPECT_NE(board->IsConfigRead(), 0);
    }
}

TEST_F(StartUpTest, ACardThatDoesNotMountIsSaidAndTheStartUpGoesOn) {
    Start({"--sd-card-fault"});
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_TRUE(unit->Console().Contains("Cant mnt /dev/mmc = 19\n"));
}

TEST_F(StartUpTest, TheRunNewestFlagIsClearedAtTheStart) {
    beforeRun = [](platform::sim::SimPlatform& platform) {
        CExtSignals signals(platform.GetSignals(), platform.GetSystemClock());
        signals.WriteEepromWord(CExtSignals::kEepromRunNewest, 1);
        ASSERT_EQ(signals.ReadEepromWord(CExtSignals::kEepromRunNewest), 1);
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_EQ(unit->Platform().SimulatedSignals().EepromWord(CExtSignals::kEepromRunNewest), 0);
}

// Temporary files that a power cut inside a save left on the card (and those of earlier firmware) are gone
// after the start; the real files beside them stay.
TEST_F(StartUpTest, TemporaryFilesLeftByAPowerCutAreRemovedAtTheStart) {
    const std::vector<std::string> leftovers = {"/mnt/mmc/Methods/~1.tmp", "/mnt/mmc/Methods/2.tmp",
                                                "/mnt/mmc/SETTINGS/~1.TMP", "/mnt/mmc/~config.tmp"};
    const std::vector<std::string> kept = {"/mnt/mmc/Methods/1", "/mnt/mmc/SETTINGS/1.ini"};
    std::string root;
    beforeRun = [&](platform::sim::SimPlatform& platform) {
        root = platform.DataDirectory().Root();
        for (const std::string& path : leftovers) {
            std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
            std::ofstream(root + path) << "[METHOD]\nName=cut";
        }
        for (const std::string& path : kept) {
            std::ofstream(root + path) << "[METHOD]\nName=whole\n\n";
        }
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    for (const std::string& path : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(root + path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(std::filesystem::exists(root + path)) << path;
    }
}

TEST_F(StartUpTest, APasswordSetInTheEepromKeepsTheAccessFlagOn) {
    beforeRun = [](platform::sim::SimPlatform& platform) {
        CExtSignals signals(platform.GetSignals(), platform.GetSystemClock());
        signals.WriteEepromWord(CExtSignals::kEepromPasswordSwitch, 0x10);
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    EXPECT_EQ(unit->Unit().panel.Settings().GetAccessFlag(), 1);
    EXPECT_EQ(unit->Unit().panel.Settings().GetFullEditFlag(), 0);
}

// The full instrument starts with every board found; its passes are counted, and its three detectors,
// switched to the highest sampling rate, deliver their points. A stall of three main-loop periods counts as
// an overrun of both threads.
TEST_F(StartUpTest, TheFullInstrumentRunsAtTheHighestSamplingRate) {
    Start({"--instrument", "full"});
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() ", 300)) << unit->Console().Text();
    EXPECT_EQ(routine->GetCountIntDev(), 8);
    constexpr uint32_t kAmplifiers[] = {0x0F1D, 0x0ACD, 0x0ECD};
    constexpr uint8_t kFastest = 5;
    std::vector<const CAmplifier*> amps;
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        EXPECT_EQ(unit->Unit().chrom.GetDetectorsCount(), 3);
        for (uint32_t unique : kAmplifiers) {
            CDetector* detector = unit->Unit().chrom.GetDetectorByBoardUniqueNumber(unique);
            ASSERT_NE(detector, nullptr) << unique;
            detector->SetFrequency(kFastest);
            const auto it = std::find_if(unit->Unit().devices.begin(), unit->Unit().devices.end(),
                                         [&](const auto& board) { return board->GetBoardUniqueNumber() == unique; });
            ASSERT_NE(it, unit->Unit().devices.end()) << unique;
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
    const uint64_t end = unit->Clock().Now() + 120000000;
    auto fewest = [&] {
        uint64_t points = UINT64_MAX;
        for (const CAmplifier* amp : amps) {
            points = std::min(points, amp->GetPointsProduced());
        }
        return points;
    };
    while (fewest() < wanted && unit->Clock().Now() < end) {
        DriveUntil("never said", 1);
    }
    EXPECT_GE(fewest(), wanted);
    EXPECT_GT(passes.Count(), passesBefore);
    EXPECT_GT(loop.Count(), loopBefore);
    EXPECT_GT(routine->GetSheduler()->GetPowerStepStats().Count(), 0u);
    for (uint32_t unique : kAmplifiers) {
        EXPECT_EQ(unit->Platform().AmplifierBoard(unique)->FrequencyCode(), kFastest) << unique;
    }
    // The unit stalls for three main-loop periods: both threads count the late pass as an overrun.
    unit->Clock().Advance(3 * MainRoutine::kPassMicros);
    ASSERT_FALSE(DriveUntil("never said", 2));
    EXPECT_GE(passes.Overruns(), 1u);
    EXPECT_GE(passes.MaxLateness(), 2 * MainRoutine::kPassMicros);
    EXPECT_GE(loop.Overruns(), 1u);
    EXPECT_GE(loop.MaxLateness(), 2 * MainRoutine::kPassMicros);
}

TEST_F(StartUpTest, AFreshDataDirectoryGetsTheLanguageFileAndTheElementsAreNamedFromIt) {
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_TRUE(std::filesystem::is_regular_file(unit->Platform().DataDirectory().Root() + "/root/Langs/rus.ini"));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    ASSERT_EQ(unit->Unit().chrom.GetChannelsCount(), 1);
    EXPECT_EQ(unit->Unit().chrom.GetChannel(0).GetName(), "Канал 1");
    EXPECT_EQ(GetLangString(kLangStageNames, STAGE_ANALYSIS), "Анализ");
}

// Every file the start-up reads, with a folder of its name, an empty file or random bytes in its place: the
// unit comes up on each, and ends in order.
TEST_F(StartUpTest, TheStartUpComesUpWhateverStandsWhereAFileBelongs) {
    struct Row {
        const char* path;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"/mnt/mmc/config.ini", {}},       {"/root/Langs/rus.ini", {}},   {"/mnt/mmc/SETTINGS/1.ini", {}},
        {"/mnt/usb/SETTINGS/1.ini", {"--usb-stick"}},                      {"/mnt/mmc/Archs/1.ini", {}},
        {"/mnt/mmc/Archs/2.ini", {}},      {"/mnt/mmc/Archs/3.ini", {}},  {"/mnt/mmc/Archs/4.ini", {}},
        {"/mnt/mmc/CONFIGS/1.ini", {}},    {"/mnt/mmc/Methods/1", {}},
    };
    enum class InTheWay { Folder, Empty, Bytes };
    for (const Row& row : rows) {
        for (InTheWay what : {InTheWay::Folder, InTheWay::Empty, InTheWay::Bytes}) {
            SCOPED_TRACE(std::string(row.path) + (what == InTheWay::Folder  ? " folder"
                                                  : what == InTheWay::Empty ? " empty"
                                                                            : " bytes"));
            beforeRun = [&](platform::sim::SimPlatform& platform) {
                const std::string host = platform.DataDirectory().Root() + row.path;
                std::filesystem::remove_all(host);
                std::filesystem::create_directories(std::filesystem::path(host).parent_path());
                if (what == InTheWay::Folder) {
                    std::filesystem::create_directories(host + "/inner");
                    return;
                }
                std::ofstream out(host, std::ios::binary);
                std::mt19937 random(85);
                for (int i = 0; what == InTheWay::Bytes && i < 4096; ++i) {
                    out.put(static_cast<char>(random() & 0xFF));
                }
            };
            Start(row.options);
            ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
            EXPECT_TRUE(routine->IsStartedUp());
            Stop();
            EXPECT_EQ(result, 0);
            unit.reset();
        }
    }
}
