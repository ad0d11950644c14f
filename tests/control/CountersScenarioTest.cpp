// The whole simulated unit restarted on the same data directory: its counters, cooling tables and architecture
// come back, and the counter kept for a photo-ionisation detector's board outlives starts without that board.
//
// The counts are raised through the model, as the unit's own analysis end and tap switching raise them: a real
// analysis needs the oven heated and the flame lit first, which the unit scenario already drives. No simulated
// amplifier board brings up a photo-ionisation detector, so its board is only ever missing here.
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
#include "regulation/Thermostat.h"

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

TEST(CountersScenario, CountersTablesAndArchitectureComeBackAndAMissingBoardKeepsItsCount) {
    auto first = StartCountersUnit(nullptr);
    uint32_t channelCount = 0;
    uint32_t tapCount = 0;
    {
        const auto model = first->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = first->Unit().chrom;
        CPanel& panel = first->Unit().panel;
        ASSERT_GE(chrom.GetTapsCount(), 1);
        ASSERT_GE(chrom.GetThermostatsCount(), 1);
        for (int run = 0; run < 3; ++run) {
            chrom.GetChannel(0).IncCounter();
            chrom.GetTap(0)->IncCounter();
            chrom.GetTap(0)->IncCounter();
        }
        channelCount = chrom.GetChannel(0).GetCounter();
        tapCount = chrom.GetTap(0)->GetCounter();
        EXPECT_EQ(channelCount, 3u);
        // Besides these, the start-up's own tap switchings.
        EXPECT_GT(tapCount, 6u);
        panel.AddKeptDetectorCounter(kMissingPidBoard, 56);
        chrom.GetThermostat(0)->SetCoolTableCool(kCoolRow, 7);
        chrom.GetThermostat(0)->SetCoolTableValue(kCoolRow, 150);
        chrom.SetTransPower(900);
        EXPECT_EQ(SaveArchitectureFile(panel), 1);
        EXPECT_TRUE(panel.SaveCounters());
    }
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
        EXPECT_EQ(panel.GetKeptDetectorCounter(0).BoardUniqueNumber, kMissingPidBoard);
        EXPECT_EQ(panel.GetKeptDetectorCounter(0).Counter, 56);
        // Counted on and saved again with the board still missing.
        chrom.GetChannel(0).IncCounter();
        EXPECT_TRUE(panel.SaveCounters());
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
        EXPECT_EQ(third->Unit().panel.GetKeptDetectorCounter(0).BoardUniqueNumber, kMissingPidBoard);
        EXPECT_EQ(third->Unit().panel.GetKeptDetectorCounter(0).Counter, 56);
    }
    third->Stop();
}

}  // namespace
}  // namespace counters_scenario_test
