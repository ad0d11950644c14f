// Power-off of a hot unit on the simulated platform: the power module read pass by pass on a stepped
// clock, the column's temperature from the simulated oven, the power button on the simulated signals board.
#include <gtest/gtest.h>

#include <mutex>

#include "control/PowerOffRig.h"

namespace {

constexpr uint32_t kPassHundredths = 9;  // one bus pass of 90 ms

class PowerOffScenario : public ::testing::Test, public poweroff_rig::PowerOffRig {
protected:
    // One pass of the unit: the bus step reads the power module, then the main loop serves the button.
    uint8_t Pass() {
        running.AdvanceHundredths(kPassHundredths);
        {
            std::lock_guard<platform::Mutex> lock(busMutex);
            power->ReadData();
        }
        return panel.PowerButtonProcessing(menu);
    }
    void StartHot() {
        ASSERT_NE(oven, nullptr);
        oven->Zone(CPowerModule::kColumnHeater).SetTemperature(120.0);
        power->Run();
        for (int i = 0; i < 5; ++i) {
            Pass();
        }
        ASSERT_NE(chrom.GetColumnSingleTherm(), nullptr);
        ASSERT_NEAR(chrom.GetColumnSingleTherm()->GetThermostat()->GetTemperature(), 120.0, 0.5);
        chrom.GetChannel(0).SetStage(STAGE_READY);
        console.Clear();
    }
};

}  // namespace

TEST_F(PowerOffScenario, HeldButtonCoolsOnceAndSwitchesOffWhenTheColumnHasCooled) {
    StartHot();
    Button(true);
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(Pass(), 2);
    }
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 1u);
    EXPECT_EQ(CountOf("MenuCommandResult 10 0 9 1\n"), 1u);
    EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_COOLING);

    // A method run takes the channel out of cooling; the next pass sends it back.
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    Pass();
    EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_COOLING);
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 2u);

    oven->Zone(CPowerModule::kColumnHeater).SetTemperature(60.0);
    Pass();
    Pass();
    EXPECT_EQ(PowerOffs(), 0u);
    oven->Zone(CPowerModule::kColumnHeater).SetTemperature(40.5);
    Pass();
    Pass();
    EXPECT_LE(chrom.GetColumnSingleTherm()->GetThermostat()->GetTemperature(), 40.5f);
    EXPECT_GE(PowerOffs(), 1u);
    EXPECT_FALSE(platform->SimulatedSignals().PowerOffs().front().reboot);
}

TEST_F(PowerOffScenario, NewPressWhileStillHotSwitchesOffAtOnce) {
    StartHot();
    Button(true);
    Pass();
    Pass();
    Button(false);
    Pass();
    EXPECT_EQ(PowerOffs(), 0u);
    Button(true);
    EXPECT_EQ(Pass(), 2);
    EXPECT_EQ(PowerOffs(), 1u);
    EXPECT_EQ(CountOf("ShowMessage 10 0 13\n"), 1u);
}
