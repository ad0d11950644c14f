// The power button and the power-off: refused during an analysis, cooling first when hot, at once when cool
// or on a new press while cooling; the PC's shutdown on the same rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "services/Log.h"
#include "control/PanelRig.h"
#include "control/PowerOffChecks.h"
#include "ui/MenuTree.h"

namespace {

using namespace panel_rig;
using model_rig::Make;

// The fixture adds two temperatures that the cooling rule checks: a single thermostat of subtype
// 1, with unique number 500, which points at the fixture's column thermostat, and thermostat 0 of
// subtype 6 as the hot zone. Both start at 30 degrees.
class PanelPowerOffTest : public PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        auto* single = Make<CSingleTherm>(TYPE_ST, 1);
        single->SetUniqueNumber(500);
        chrom.AddSingleTherm(single);
        single->SetThermostat(&column);
        chrom.AddThermostat(new CThermostat());
        chrom.GetThermostat(0)->SetSubType(6);
        SetColumn(30.0f);
        SetHotZone(30.0f);
    }
    // Each reading is the code CodeAtOrAbove gives for the degrees. Tests then expect
    // GetTemperature to return those degrees exactly, as with 40.5.
    void SetColumn(float degrees) { column.AddReading(CodeAtOrAbove(degrees)); }
    void SetHotZone(float degrees) { chrom.GetThermostat(0)->AddReading(CodeAtOrAbove(degrees)); }
    // Runs one pass of the power button. Tests check its result: 0, 1 or 2.
    uint8_t Pass() { return panel.PowerButtonProcessing(menu); }
    size_t PowerOffs() const { return board->PowerOffs().size(); }
    size_t CountOf(const std::string& piece) const { return panel_rig::CountOf(console, piece); }
    // Drains every queued change and counts the ones with Class TYPE_NULL, Number 0 and the given
    // parameter and sub. Each call therefore sees only the notices queued since the previous
    // drain.
    size_t Notices(uint32_t param, uint32_t sub) {
        const std::vector<ParamAddress> changes = Drain(panel);
        return static_cast<size_t>(std::count_if(changes.begin(), changes.end(), [&](const ParamAddress& a) {
            return a.Class == TYPE_NULL && a.Number == 0 && a.Param == param && a.Sub == sub;
        }));
    }

    CThermostat column;
    MenuTree menu;
};

}  // namespace

TEST_F(PanelPowerOffTest, LimitsAreCoolWhenReachedExactly) {
    // The limits are 40.5 degrees for the column and 41.0 for the hot zone. Reaching them exactly
    // counts as cool, so the power-off state is 0 and one press switches off once, without a
    // reboot.
    SetColumn(40.5f);
    SetHotZone(41.0f);
    ASSERT_EQ(column.GetTemperature(), 40.5f);
    ASSERT_EQ(chrom.GetThermostat(0)->GetTemperature(), 41.0f);
    EXPECT_TRUE(IsCool(chrom));
    EXPECT_EQ(panel.GetPowerOffState(), 0);

    board->SetPowerButton(true);
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(PowerOffs(), 1u);
    EXPECT_FALSE(board->PowerOffs().back().reboot);

    struct Case {
        float columnDegrees;
        float zoneDegrees;
    };
    // Going 0.1 degree over either limit makes the state not cool, and the power-off state becomes
    // 2.
    for (Case c : {Case{40.6f, 30.0f}, Case{30.0f, 41.1f}}) {
        SetColumn(c.columnDegrees);
        SetHotZone(c.zoneDegrees);
        EXPECT_FALSE(IsCool(chrom)) << c.columnDegrees << " " << c.zoneDegrees;
        EXPECT_EQ(panel.GetPowerOffState(), 2);
    }
}

TEST_F(PanelPowerOffTest, ButtonHeldWhileCoolSwitchesOffEveryPassButStopsAndSavesOnce) {
    CLog log;
    panel.Wiring().logLink = &log;
    board->SetPowerButton(true);
    // The held button switches off on every pass and queues notice 1426/1 each time, as the drain
    // in Notices shows.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(Pass(), 0);
        EXPECT_EQ(PowerOffs(), static_cast<size_t>(pass + 1));
        EXPECT_EQ(Notices(1426, 1), 1u);
    }
    EXPECT_EQ(CountOf("ShowMessage 10 0 13\n"), 3u);
    // Starting, stopping the devices and the happy end are logged only on the first pass. The two
    // later passes log "cancelled" instead.
    EXPECT_EQ(CountOf("PowerOff start\n"), 1u);
    EXPECT_EQ(CountOf("StopAllDevices End"), 1u);
    EXPECT_EQ(CountOf("PowerOff happy end\n"), 1u);
    EXPECT_EQ(CountOf("PowerOff cancelled\n"), 2u);
    EXPECT_EQ(panel.PowerOffStatus().IsStarted(), 1);
}

TEST_F(PanelPowerOffTest, PressDuringAnAnalysisIsRefusedAndJudgedAfreshLater) {
    Channel(0).SetStage(STAGE_ANALYSIS);
    board->SetPowerButton(true);
    // During an analysis the pass returns 1, switches nothing off, queues notice 1426/0 and shows
    // message 14.
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(PowerOffs(), 0u);
    EXPECT_EQ(Notices(1426, 0), 1u);
    EXPECT_TRUE(console.Contains("ShowMessage 10 0 14\n"));
    EXPECT_EQ(panel.PowerOffStatus().IsStarted(), 0);

    Channel(0).SetStage(STAGE_READY);
    // Once the channel is ready, the still-held button is judged again and switches off.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(PowerOffs(), 1u);
}

TEST_F(PanelPowerOffTest, ButtonUpOrWakeUpModeOneIgnoresIt) {
    // With the button up the pass returns 1. With wake-up mode 1 a press returns 0 and leaves no
    // log line.
    EXPECT_EQ(Pass(), 1);
    signals->SetWakeUpMode(1);
    board->SetPowerButton(true);
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(PowerOffs(), 0u);
    EXPECT_FALSE(console.Contains("Power Button Pressed"));
}

TEST_F(PanelPowerOffTest, CoolingWaitIsNotServedDuringAnIgnoredPress) {
    SetColumn(120.0f);
    board->SetPowerButton(true);
    // A hot press returns 2 and starts the cooling wait.
    EXPECT_EQ(Pass(), 2);
    board->SetPowerButton(false);
    signals->SetWakeUpMode(1);
    SetColumn(30.0f);
    board->SetPowerButton(true);
    // The press ignored under wake-up mode 1 does not serve the wait, even though the column is
    // now cool.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(PowerOffs(), 0u);
    board->SetPowerButton(false);
    // Once the button is released, the pass returns 1 and the waiting power-off happens.
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(PowerOffs(), 1u);
}

// The stepped clock runs the model; the column's readings stand for the cooling oven.
TEST_F(PanelPowerOffTest, HotPressCoolsFirstThenSwitchesOffWhenCool) {
    SetColumn(120.0f);
    Channel(0).SetStage(STAGE_READY);
    board->SetPowerButton(true);
    // Each pass while hot returns 2, and the clock advances 25 hundredths between passes. Cooling
    // is started and reported only once over the three passes.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(Pass(), 2);
        running.AdvanceHundredths(25);
    }
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 1u);
    EXPECT_EQ(CountOf("MenuCommandResult 10 0 9 1\n"), 1u);
    EXPECT_EQ(Notices(9, 0), 1u);
    EXPECT_EQ(panel.PowerOffStatus().IsWhenCool(), 1);
    EXPECT_EQ(PowerOffs(), 0u);

    // A method run takes the channel out of cooling: the next pass sends it back.
    Channel(0).SetStage(STAGE_PREPARATION);
    board->SetPowerButton(false);
    // With the button up the pass returns 1 and puts the channel back into cooling, so "RUNNING
    // COOLING" is logged a second time.
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_COOLING);
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 2u);

    // At 40.6 degrees the wait goes on. At 40.5, the limit, the power-off happens.
    SetColumn(40.6f);
    Pass();
    EXPECT_EQ(PowerOffs(), 0u);
    SetColumn(40.5f);
    Pass();
    EXPECT_EQ(PowerOffs(), 1u);
    EXPECT_EQ(Notices(1426, 1), 1u);
}

TEST_F(PanelPowerOffTest, NewPressWhileCoolingSwitchesOffAtOnce) {
    SetColumn(120.0f);
    board->SetPowerButton(true);
    Pass();
    // Keeping the button held is not a new press, so nothing is forced yet.
    Pass();  // still held: nothing forced
    EXPECT_EQ(PowerOffs(), 0u);
    board->SetPowerButton(false);
    Pass();
    board->SetPowerButton(true);
    // Releasing the button and pressing it again while cooling switches off at once, although the
    // pass still returns 2. The menu result is still sent only once.
    EXPECT_EQ(Pass(), 2);
    EXPECT_EQ(PowerOffs(), 1u);
    EXPECT_EQ(CountOf("MenuCommandResult 10 0 9 1\n"), 1u);
}

TEST_F(PanelPowerOffTest, ShutdownFromAPcFollowsThePowerOffState) {
    // Busy: nothing.
    Channel(0).SetStage(STAGE_ANALYSIS);
    // Command 39 on TYPE_NULL during an analysis does nothing and does not start the power-off.
    panel.RunCommand(TYPE_NULL, 0, 39, 0, 1);
    EXPECT_EQ(PowerOffs(), 0u);
    EXPECT_EQ(panel.PowerOffStatus().IsStarted(), 0);

    // Cool: switched off; boards stopped and counters saved once, however often it is sent.
    Channel(0).SetStage(STAGE_READY);
    panel.RunCommand(TYPE_NULL, 0, 39, 0, 1);
    // When cool, both sends switch off, with values 1 and 2 alike, and each one queues 1426/1. The
    // start and the happy end are logged once.
    panel.RunCommand(TYPE_NULL, 0, 39, 0, 2);
    EXPECT_EQ(PowerOffs(), 2u);
    EXPECT_EQ(Notices(1426, 1), 2u);
    EXPECT_EQ(CountOf("PowerOff start\n"), 1u);
    EXPECT_EQ(CountOf("PowerOff happy end\n"), 1u);
}

TEST_F(PanelPowerOffTest, ShutdownWhileHotCoolsAndWaits) {
    SetColumn(120.0f);
    Channel(0).SetStage(STAGE_READY);
    // When hot, the command puts the channel into cooling and sets the when-cool flag instead of
    // switching off.
    panel.RunCommand(TYPE_NULL, 0, 39, 0, 1);
    EXPECT_EQ(PowerOffs(), 0u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_COOLING);
    EXPECT_EQ(panel.PowerOffStatus().IsWhenCool(), 1);
    SetColumn(40.0f);
    // Once the column reads 40 degrees, a pass with the button up returns 1 and carries out the
    // waiting power-off.
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(PowerOffs(), 1u);
}
