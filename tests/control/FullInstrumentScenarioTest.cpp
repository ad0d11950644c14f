// The whole unit on the full simulated instrument (every heater, valve and tap output of the power module,
// FID, TCD and ECD, two gas modules, a functional regulator): the test method with its column, carrier and
// valve programmes run by a PC, two analyses back to back, watched second by second on the simulated boards.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "model/Channel.h"
#include "platform/sim/SimGasModule.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using test_method::kFid;
using test_method::kRunMethod;
using test_method::kStart;
constexpr uint32_t kPowerModule = 0x200;
constexpr uint32_t kGasModule = 0x300;
constexpr int kCarrierKind = 3;
constexpr size_t kBoardsOfTheFullInstrument = 8;

// What the boards showed at one second of an analysis.
struct Sample {
    double column = 0.0;   // the column zone, degrees
    double carrier = 0.0;  // the carrier pressure the gas module was last told, kPa
    uint8_t valve = 0;     // the programmed valve's output
};

class FullInstrumentScenario : public ::testing::Test {
protected:
    static simunit::SimUnitOptions Options() {
        simunit::SimUnitOptions options;
        options.args = {"--instrument", "full"};
        options.defaultInstrument = false;
        return options;
    }
    CChromatograph& Chrom() { return unit.Unit().chrom; }
    CChannel& Channel() { return Chrom().GetChannel(0); }
    void PcCommand(uint32_t command) { ASSERT_TRUE(unit.ChannelCommandFromFirstPc(command)); }
    uint8_t Stage() { return unit.ChannelStage(); }
    platform::sim::SimPowerBoard& PowerBoard() {
        return *dynamic_cast<platform::sim::SimPowerBoard*>(unit.Platform().SimulatedBus().FindBoard(kPowerModule));
    }
    Sample Now() {
        auto* gas = dynamic_cast<platform::sim::SimGasModule*>(unit.Platform().SimulatedBus().FindBoard(kGasModule));
        Sample sample;
        sample.column = PowerBoard().Temperature(platform::sim::SimPowerOptions::kColumnZone);
        sample.carrier = platform::sim::SimGasModule::ValueOfSetPoint(
            gas->LastSetPointCode(test_method::kCarrier), kCarrierKind, 0);
        sample.valve = PowerBoard().ValvePosition(test_method::kProgrammedValve);
        return sample;
    }
    // From whatever stage follows the last: prelaunch when asked, start, and one sample a second until the
    // analysis ends; its length in microseconds.
    uint64_t OneAnalysis(std::vector<Sample>& samples) {
        samples.clear();
        EXPECT_TRUE(unit.RunUntil(
            [&] { return Channel().GetStage() == STAGE_WAIT_START || Channel().GetStage() == STAGE_READY; },
            600));
        if (Stage() == STAGE_WAIT_START) {
            PcCommand(kStart);
            EXPECT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_READY; }, 120));
        }
        PcCommand(kStart);
        if (!unit.RunUntil([&] { return Channel().GetStage() == STAGE_ANALYSIS; }, 1)) {
            ADD_FAILURE() << "the analysis did not start";
            return 0;
        }
        const uint64_t startedAt = unit.Clock().Now();
        for (int s = 0; s < 90 && Stage() == STAGE_ANALYSIS; ++s) {
            samples.push_back(Now());
            unit.Step(1000000);
        }
        return unit.Clock().Now() - startedAt;
    }

    simunit::SimUnitRig unit{Options()};
};

}  // namespace

TEST_F(FullInstrumentScenario, TheTestMethodRunsItsProgrammesTwiceBackToBack) {
    ASSERT_TRUE(unit.Start());
    // Eight boards take the bus search about two simulated minutes.
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 300));
    EXPECT_EQ(unit.Routine().GetCountIntDev(), kBoardsOfTheFullInstrument);
    CDetector* fid = nullptr;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_EQ(test_method::WriteTestMethod(Chrom(), unit.Unit().panel), "");
        fid = Chrom().GetDetectorByBoardUniqueNumber(kFid);
        ASSERT_NE(fid, nullptr);
    }
    PcCommand(kRunMethod);
    ASSERT_EQ(Stage(), STAGE_PREPARATION);
    // The board's baseline with no flame is the unlit reference, once its readings come.
    ASSERT_TRUE(unit.RunUntil([&] { return fid->GetCurrentValue() > 0.0f; }, 10));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        fid->SaveSignalLevel();
    }
    ASSERT_TRUE(unit.RunUntil([&] { return static_cast<CPID*>(fid)->IsFlameOn(); }, 1200));
    EXPECT_TRUE(unit.Platform().AmplifierBoard(kFid)->FlameLit());

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<Sample> samples;
        const uint64_t length = OneAnalysis(samples);
        EXPECT_GE(length, 60000000u);
        EXPECT_LE(length, 62000000u);
        ASSERT_GE(samples.size(), 60u);
        // The column holds, climbs from 10 s to about 30 s and holds again near 70 degrees: the regulation
        // overshoots the end of this fast, short ramp by some degrees and comes back over the next minute.
        EXPECT_NEAR(samples[5].column, test_method::kColumnStart, 2.0);
        EXPECT_GT(samples[28].column, samples[14].column + 3.0);
        EXPECT_NEAR(samples[50].column, test_method::kColumnEnd, 3.5);
        EXPECT_LT(samples[59].column, samples[45].column);
        // The carrier's set point follows its programme onto the board: 100, a ramp, 120.
        EXPECT_NEAR(samples[5].carrier, test_method::kCarrierStart, 1.0);
        EXPECT_GT(samples[20].carrier, test_method::kCarrierStart + 5.0);
        EXPECT_LT(samples[20].carrier, test_method::kCarrierEnd - 5.0);
        EXPECT_NEAR(samples[45].carrier, test_method::kCarrierEnd, 1.0);
        // The valve is open from its first switching to its second, give or take a second.
        for (size_t s = 0; s < samples.size(); ++s) {
            if (s + 1 < test_method::kValveOpenAt || (s > test_method::kValveCloseAt + 1)) {
                EXPECT_EQ(samples[s].valve, 0) << "second " << s;
            } else if (s > test_method::kValveOpenAt + 1 && s + 1 < test_method::kValveCloseAt) {
                EXPECT_EQ(samples[s].valve, 1) << "second " << s;
            }
        }
        EXPECT_TRUE(static_cast<CPID*>(fid)->IsFlameOn());
    }
}
