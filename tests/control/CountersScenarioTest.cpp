// The whole simulated unit restarted on the same data directory: its counters, cooling tables and architecture
// come back, and the counter kept for a photo-ionisation detector's board outlives starts without that board.
//
// The counts come from a real analysis run as a PC runs it and from the start-up's tap switchings. No simulated
// amplifier board brings up a photo-ionisation detector, so its board is only ever missing here and its kept
// counter is put in through the model.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "control/CommandFiles.h"
#include "control/SimUnitRig.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "files/UnitSaves.h"

namespace counters_scenario_test {
namespace {

constexpr uint32_t kMissingPidBoard = 0x0B00;
constexpr uint8_t kCoolRow = 4;

// Starts a unit on a copy of `previous`'s data directory (none: an empty one) and drives it to its main loop.
std::unique_ptr<simunit::SimUnitRig> StartCountersUnit(const simunit::SimUnitRig* previous) {
    auto unit = std::make_unique<simunit::SimUnitRig>();
    if (previous != nullptr) {
        std::filesystem::copy(previous->Root(), unit->Root(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(unit->Start());
    EXPECT_TRUE(unit->DriveUntil("RUN: RemoveElements() ", 120));
    return unit;
}

// Drives `unit` through one analysis of the test method as a PC runs it: heated, the flame lit, started twice
// (the first start request prelaunches the programmes), and on to the analysis end.
void RunOneAnalysis(simunit::SimUnitRig& unit) {
    CChromatograph& chrom = unit.Unit().chrom;
    CChannel& channel = chrom.GetChannel(0);
    CDetector* fid = nullptr;
    CThermostat* column = nullptr;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_EQ(test_method::WriteTestMethod(chrom, unit.Unit().panel), "");
        fid = chrom.GetDetectorByBoardUniqueNumber(test_method::kFid);
        column = chrom.GetColumnSingleTherm()->GetThermostat();
        ASSERT_NE(fid, nullptr);
    }
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kRunMethod));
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
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() == STAGE_WAIT_START; }, 120));
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kStart));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() == STAGE_READY; }, 120));
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kStart));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() == STAGE_ANALYSIS; }, 1));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() != STAGE_ANALYSIS; }, 90));
}

TEST(CountersScenario, CountersTablesAndArchitectureComeBackAndAMissingBoardKeepsItsCount) {
    auto first = StartCountersUnit(nullptr);
    auto saved = std::make_shared<int>(-1);
    {
        const auto model = first->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = first->Unit().chrom;
        CPanel& panel = first->Unit().panel;
        ASSERT_GE(chrom.GetTapsCount(), 1);
        ASSERT_GE(chrom.GetThermostatsCount(), 1);
        EXPECT_EQ(chrom.GetChannel(0).GetCounter(), 0u);
        // Left by an earlier life of the unit with that board fitted.
        panel.Records().AddKeptDetectorCounter(kMissingPidBoard, 56);
        chrom.GetThermostat(0)->SetCoolTableCool(kCoolRow, 7);
        chrom.GetThermostat(0)->SetCoolTableValue(kCoolRow, 150);
        chrom.SetTransPower(900);
        EXPECT_EQ(SaveArchitectureFile(panel, [saved](bool written) { *saved = written ? 1 : 0; }), 1);
    }
    // The card's worker writes it once the model is let go.
    EXPECT_TRUE(first->RunUntil([saved] { return *saved == 1; }, 5));
    // The analysis counts itself and its end writes the counters file.
    RunOneAnalysis(*first);
    uint32_t channelCount = 0;
    uint32_t tapCount = 0;
    {
        const auto model = first->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        channelCount = first->Unit().chrom.GetChannel(0).GetCounter();
        tapCount = first->Unit().chrom.GetTap(0)->GetCounter();
    }
    EXPECT_EQ(channelCount, 1u);
    // The start-up's own tap switchings.
    EXPECT_GT(tapCount, 0u);
    first->Stop();

    auto second = StartCountersUnit(first.get());
    {
        const auto model = second->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = second->Unit().chrom;
        CPanel& panel = second->Unit().panel;
        EXPECT_EQ(chrom.GetChannel(0).GetCounter(), channelCount);
        // The start-up's own switchings count on from the saved count (a lost count would start again at 0).
        EXPECT_GE(chrom.GetTap(0)->GetCounter(), tapCount);
        tapCount = chrom.GetTap(0)->GetCounter();
        EXPECT_EQ(chrom.GetThermostat(0)->GetCoolTableCool(kCoolRow), 7);
        EXPECT_EQ(chrom.GetThermostat(0)->GetCoolTableValue(kCoolRow), 150);
        EXPECT_EQ(chrom.GetTransPower(), 900);
        EXPECT_EQ(chrom.GetDetectorByBoardUniqueNumber(kMissingPidBoard), nullptr);
        EXPECT_EQ(panel.Records().GetKeptDetectorCounter(0).BoardUniqueNumber, kMissingPidBoard);
        EXPECT_EQ(panel.Records().GetKeptDetectorCounter(0).Counter, 56);
        // Counted on and saved again with the board still missing.
        chrom.GetChannel(0).IncCounter();
        EXPECT_TRUE(SaveCounters(panel));
    }
    second->Stop();

    auto third = StartCountersUnit(second.get());
    {
        const auto model = third->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = third->Unit().chrom;
        EXPECT_EQ(chrom.GetChannel(0).GetCounter(), channelCount + 1);
        EXPECT_GE(chrom.GetTap(0)->GetCounter(), tapCount);
        EXPECT_EQ(chrom.GetThermostat(0)->GetCoolTableCool(kCoolRow), 7);
        EXPECT_EQ(third->Unit().panel.Records().GetKeptDetectorCounter(0).BoardUniqueNumber, kMissingPidBoard);
        EXPECT_EQ(third->Unit().panel.Records().GetKeptDetectorCounter(0).Counter, 56);
    }
    third->Stop();
}

}  // namespace
}  // namespace counters_scenario_test
