// The whole unit on the simulated default instrument, from an empty data directory: a test method run by a
// PC up to its data file and counters, a board unplugged and one plugged, and the power button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "control/DataFileBlocks.h"
#include "control/PanelRig.h"
#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "model/Channel.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

using test_method::kFid;
using test_method::kRunMethod;
using test_method::kStart;
using test_method::kTcd;
constexpr uint32_t kUnitGasModule = 0x300;
constexpr size_t kBoardsOfTheDefaultInstrument = 5;

class UnitScenario : public ::testing::Test {
protected:
    // Starts the unit and drives it through its start-up to the main loop.
    void StartUp() {
        ASSERT_TRUE(unit.Start());
        ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    }
    CChromatograph& Chrom() { return unit.Unit().chrom; }
    CPanel& Panel() { return unit.Unit().panel; }
    CChannel& Channel() { return Chrom().GetChannel(0); }

    void WriteTestMethod() { ASSERT_EQ(test_method::WriteTestMethod(Chrom(), Panel()), ""); }
    // A PC command to channel 0, as the protocol handler hands it to the panel.
    void PcCommand(uint32_t command) { ASSERT_TRUE(unit.ChannelCommandFromFirstPc(command)); }
    // Runs the test method and drives the channel until it is ready: heated, the flame lit, and the
    // programmes prelaunched by a first start request while the channel waits for one.
    void RunTestMethodUntilReady() {
        PcCommand(kRunMethod);
        CDetector* fid = nullptr;
        CThermostat* column = nullptr;
        {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            fid = Chrom().GetDetectorByBoardUniqueNumber(kFid);
            column = Chrom().GetColumnSingleTherm()->GetThermostat();
            EXPECT_EQ(Channel().GetStage(), STAGE_PREPARATION);
        }
        // The board's baseline with no flame is the unlit reference, once its readings come.
        ASSERT_TRUE(unit.RunUntil([&] { return fid->GetCurrentValue() > 0.0f; }, 10));
        {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            fid->SaveSignalLevel();
        }
        ASSERT_TRUE(unit.RunUntil(
            [&] { return fid->GetThermostat()->GetTemperature() >= 249.0f && column->GetTemperature() >= 59.0f; },
            600));
        ASSERT_TRUE(unit.RunUntil([&] { return static_cast<CPID*>(fid)->IsFlameOn(); }, 1200));
        EXPECT_TRUE(unit.Platform().AmplifierBoard(kFid)->FlameLit());
        ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_WAIT_START; }, 120));
        PcCommand(kStart);
        ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_READY; }, 120));
    }
    uint8_t Stage() { return unit.ChannelStage(); }

    simunit::SimUnitRig unit;
};

}  // namespace

TEST_F(UnitScenario, ATestMethodRunByAPcHeatsLightsStartsAndSavesItsData) {
    StartUp();
    EXPECT_EQ(unit.Routine().GetCountIntDev(), kBoardsOfTheDefaultInstrument);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_EQ(unit.Unit().devices.size(), kBoardsOfTheDefaultInstrument);
        for (const auto& board : unit.Unit().devices) {
            EXPECT_NE(board->IsConfigured(), 0) << std::hex << board->GetBoardUniqueNumber();
        }
        WriteTestMethod();
    }
    RunTestMethodUntilReady();
    const size_t countersBefore = panel_rig::CountOf(unit.Console(), "SaveCounters: ");

    PcCommand(kStart);
    ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_ANALYSIS; }, 1));
    const uint64_t startedAt = unit.Clock().Now();
    ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() != STAGE_ANALYSIS; }, 90));
    EXPECT_GE(unit.Clock().Now() - startedAt, 60000000u);
    EXPECT_LE(unit.Clock().Now() - startedAt, 62000000u);
    EXPECT_EQ(panel_rig::CountOf(unit.Console(), "SaveCounters: "), countersBefore + 1);
    // The saver's next round writes the rest and closes the file.
    unit.Step(31000000);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_EQ(Channel().IsDetSaveFileOpened(), 0);
    }
    const std::map<uint32_t, std::vector<size_t>> blocks = BlocksOf(unit.DataPath("/mnt/mmc/Data/1.cnt"));
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& [detector, sizes] : blocks) {
        SCOPED_TRACE(detector);
        // A minute of 25 values a second, give or take the few the start and the stop take to reach the
        // board: full blocks, and the rest in a shorter last one when the count is not a round hundred.
        size_t values = 0;
        for (size_t size : sizes) {
            values += (size - 8) / 4;
        }
        EXPECT_GE(values, 1490u);
        EXPECT_LE(values, 1525u);
        ASSERT_EQ(sizes.size(), (values + 99) / 100);
        for (size_t k = 0; k + 1 < sizes.size(); ++k) {
            EXPECT_EQ(sizes[k], 408u);
        }
        EXPECT_EQ(sizes.back(), 8 + 4 * (values % 100 == 0 ? 100 : values % 100));
    }
    EXPECT_EQ(std::filesystem::file_size(unit.DataPath("/mnt/mmc/Data/1.cnt")) % 4, 0u);
}

// A unit stopped a few seconds after a run, before the saver's next round: the chromatogram's tail still
// reaches the card, and the file is closed.
TEST_F(UnitScenario, AStopSoonAfterARunKeepsTheWholeChromatogram) {
    StartUp();
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        WriteTestMethod();
    }
    RunTestMethodUntilReady();
    PcCommand(kStart);
    ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_ANALYSIS; }, 1));
    ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() != STAGE_ANALYSIS; }, 90));
    unit.Step(5000000);
    EXPECT_EQ(unit.Stop(), 0);
    EXPECT_EQ(Channel().IsDetSaveFileOpened(), 0);
    EXPECT_EQ(Channel().GetLastDetSaveFileName(), "1");
    const std::map<uint32_t, std::vector<size_t>> blocks = BlocksOf(unit.DataPath("/mnt/mmc/Data/1.cnt"));
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& [detector, sizes] : blocks) {
        SCOPED_TRACE(detector);
        size_t values = 0;
        for (size_t size : sizes) {
            values += (size - 8) / 4;
        }
        // A minute of 25 values a second, up to the run's last, shorter block.
        EXPECT_GE(values, 1490u);
        EXPECT_LE(values, 1525u);
        EXPECT_EQ(sizes.back(), 8 + 4 * (values % 100 == 0 ? 100 : values % 100));
    }
}

TEST_F(UnitScenario, AnUnpluggedGasModuleGoesWithItsNoticeAndCooling) {
    StartUp();
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        WriteTestMethod();
    }
    PcCommand(kRunMethod);
    unit.StepMillis(2000);
    ASSERT_EQ(Stage(), STAGE_PREPARATION);
    ASSERT_TRUE(unit.Platform().UnplugBoard(kUnitGasModule));
    ASSERT_TRUE(unit.RunUntil(
        [&] {
            for (const auto& board : unit.Unit().devices) {
                if (board->GetBoardUniqueNumber() == kUnitGasModule) {
                    return false;
                }
            }
            return true;
        },
        30));
    unit.StepMillis(1000);
    EXPECT_EQ(panel_rig::CountOf(unit.Console(), "RemoveDevice i_GM\n"), 1u);
    EXPECT_EQ(panel_rig::CountOf(unit.Console(), " 1401\n"), 1u);
    const auto model = unit.TakeModel();
    ASSERT_TRUE(model.owns_lock());
    EXPECT_EQ(Channel().GetStage(), STAGE_COOLING);
    EXPECT_EQ(Chrom().GetRegulatorsCount(), 0u);
}

TEST_F(UnitScenario, APluggedAmplifierIsCreatedAndReadOnceConfigured) {
    StartUp();
    ASSERT_TRUE(unit.Platform().UnplugBoard(kTcd));
    ASSERT_TRUE(unit.RunUntil([&] { return Chrom().GetDetectorByBoardUniqueNumber(kTcd) == nullptr; }, 30));
    ASSERT_TRUE(unit.Platform().PlugBoard(kTcd));
    CDevice* plugged = nullptr;
    ASSERT_TRUE(unit.RunUntil(
        [&] {
            for (const auto& board : unit.Unit().devices) {
                if (board->GetBoardUniqueNumber() == kTcd) {
                    plugged = board.get();
                }
            }
            return plugged != nullptr;
        },
        30));
    ASSERT_TRUE(unit.RunUntil([&] { return plugged->IsConfigured() != 0; }, 30));
    // The main loop reads the files of a board once it is configured, on its next pass.
    unit.StepMillis(500);
    const auto model = unit.TakeModel();
    ASSERT_TRUE(model.owns_lock());
    EXPECT_NE(plugged->IsArchRead(), 0);
    EXPECT_NE(plugged->IsConfigRead(), 0);
    EXPECT_NE(Chrom().GetDetectorByBoardUniqueNumber(kTcd), nullptr);
    EXPECT_EQ(unit.Unit().devices.size(), kBoardsOfTheDefaultInstrument);
}

TEST_F(UnitScenario, ThePowerButtonEndsInARecordedPowerOffAndAnOrderlyExit) {
    StartUp();
    platform::sim::SimSignalsBoard& signals = unit.Platform().SimulatedSignals();
    signals.SetPowerButton(true);
    unit.StepMillis(1000);
    signals.SetPowerButton(false);
    ASSERT_TRUE(unit.RunUntilEnded(120));
    EXPECT_EQ(unit.Result(), 0);
    ASSERT_EQ(signals.PowerOffs().size(), 1u);
    EXPECT_FALSE(signals.PowerOffs().front().reboot);
    EXPECT_TRUE(unit.Console().Contains("power-off requested, the simulated unit ends\n"));
    EXPECT_TRUE(unit.Console().Contains("Stopped at "));
    EXPECT_EQ(unit.Unit().log.GetActionLogHandle(), -1);
    EXPECT_TRUE(unit.Unit().devices.empty());
}
