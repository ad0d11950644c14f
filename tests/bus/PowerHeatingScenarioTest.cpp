#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "PowerCycleRig.h"
#include "model/Tap.h"

namespace {

constexpr uint8_t kColumn = PowerCycleRig::kColumn;

// The last output written for a heater channel: the simulated board keeps it.
uint16_t Output(PowerCycleRig& rig, uint8_t heater) { return rig.board->HeaterOutput(heater); }

// The column heats from ambient to its set point through the bus alone: readings from the board's reports,
// outputs and the flap in its data frames, the relay by command.
class ColumnScenario : public ::testing::Test {
protected:
    // Heats to 150 degrees and watches the approach; answers the highest temperature the oven reached.
    double HeatTo150() {
        rig.PrepareColumn(150.0f);
        double highest = 0.0;
        for (uint32_t s = 0; s < 20 * 60; ++s) {
            rig.RunSeconds(1);
            highest = std::max(highest, rig.board->Temperature(kColumn));
        }
        return highest;
    }

    PowerCycleRig rig;
};

TEST_F(ColumnScenario, HeatsAndSettlesAtTheSetPoint) {
    const double highest = HeatTo150();
    EXPECT_TRUE(rig.board->RelayOn());
    EXPECT_LT(highest, 152.0);
    // Settled: the last two minutes within half a degree.
    for (uint32_t s = 0; s < 120; ++s) {
        rig.RunSeconds(1);
        EXPECT_NEAR(rig.Thermostat(kColumn).GetTemperature(), 150.0, 0.5) << s;
    }
}

// The zone keeps the value the controller steers to: it leaves the start, stays between the start and the set
// point while the oven climbs, and ends at the set point; readiness compares the oven with it along a ramp.
TEST_F(ColumnScenario, TheRegulationSetPointFollowsTheApproach) {
    rig.PrepareColumn(150.0f);
    CThermostat& column = rig.Thermostat(kColumn);
    bool between = false;
    for (uint32_t s = 0; s < 20 * 60; ++s) {
        rig.RunSeconds(1);
        const float sp = column.GetRegulationSetPoint();
        EXPECT_GE(sp, 25.0f) << s;
        EXPECT_LE(sp, 150.0f) << s;
        between = between || (sp > 30.0f && sp < 140.0f);
    }
    EXPECT_TRUE(between);
    EXPECT_FLOAT_EQ(column.GetRegulationSetPoint(), 150.0f);
    EXPECT_TRUE(column.IsReady());
}

TEST_F(ColumnScenario, AnOpenDoorCutsTheHeatAndTheRelay) {
    HeatTo150();
    rig.board->SetDoorOpen(true);
    rig.RunSeconds(5);
    EXPECT_EQ(Output(rig, kColumn), 0u);
    EXPECT_FALSE(rig.board->RelayOn());
    EXPECT_EQ(rig.TakeCodes().back(), 1502u);
}

TEST_F(ColumnScenario, LoweringTheSetPointWalksTheCoolingStates) {
    HeatTo150();
    CThermostat& column = rig.Thermostat(kColumn);
    PowerCycleRig::SetSetPoint(column, 50.0f);
    std::vector<uint8_t> states;
    uint16_t widest = 0;
    for (uint32_t s = 0; s < 20 * 60; ++s) {
        rig.RunSeconds(1);
        if (states.empty() || states.back() != column.GetCoolState()) {
            states.push_back(column.GetCoolState());
        }
        widest = std::max(widest, rig.board->FlapPosition());
    }
    // 0 -> 1 at the new set point, then 2, 3 and 5 as the oven comes down, and back to 0.
    EXPECT_EQ(states, (std::vector<uint8_t>{1, 2, 3, 5, 0}));
    EXPECT_GT(widest, 1000u);
    EXPECT_NEAR(column.GetTemperature(), 50.0, 1.0);
}

// A tap oven whose heater is not connected: its controller sits at full power without a rise, reports it
// once and sends the channels to cooling.
TEST(PowerHeatingScenarioTest, ADisconnectedTapOvenHeaterIsReportedOnce) {
    platform::sim::SimPowerOptions options;
    options.disconnected = 1u << 0;
    PowerCycleRig rig(options);
    CThermostat& oven = rig.Thermostat(0);
    oven.SetSubType(3);
    oven.SetMaxTemp(300.0f);
    PowerCycleRig::SetSetPoint(oven, 150.0f);
    auto* tap = new CTap();
    tap->SetPhysicalNumber(7);
    tap->SetThermostat(&oven);
    rig.chrom.AddTap(tap);
    rig.Channel().AddElement(tap);
    rig.Channel().SetStage(STAGE_PREPARATION);
    rig.TakeCodes();
    rig.RunSeconds(30);
    EXPECT_EQ(Output(rig, 0), 4095u);
    rig.RunSeconds(60);
    const std::vector<uint32_t> codes = rig.TakeCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1532u), 1);
    EXPECT_EQ(rig.Channel().GetStage(), STAGE_COOLING);
    EXPECT_NEAR(rig.board->Temperature(0), 25.0, 0.1);
}

}  // namespace
