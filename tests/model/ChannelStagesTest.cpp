/*
 * Checks a channel's stage transitions: running a method, blowing, cooling, switching off, burning
 * mode, the shown stage, prelaunch and going to ready. Each test builds parts through the shared
 * fixture and reads back the states those calls leave on the channel and its parts.
 */
#include <gtest/gtest.h>

#include "model/ChannelTestSupport.h"

using namespace channel_test;

namespace {

class ChannelStagesTest : public ChannelTest {};

}  // namespace

TEST_F(ChannelStagesTest, RunMethodEndsARunningAnalysisAndPreparesTheChannel) {
    channel.SetStage(STAGE_ANALYSIS);
    channel.SetSubStage(1);
    channel.SetPrelaunched();
    channel.SetValvePrelaunchPending(1);
    channel.SetExtReadyRequest(1);
    channel.SetSeries(1);
    channel.SetPassportPermit(1);
    channel.SetBlowingRun();

    // From analysis sub-stage 1 the method stops the run first, as the console traces show. It
    // then returns 1 and prepares the channel at time 1234.
    EXPECT_EQ(channel.RunMethod(1234, 1), 1);

    EXPECT_TRUE(console.Contains("RUNNING METHOD) 1\n"));
    EXPECT_TRUE(console.Contains("CChannel::StopAnalysis 1 blow 0\n"));
    EXPECT_TRUE(console.Contains("CCHANNEL: = 1\n"));
    EXPECT_EQ(channel.IsEndSignal(), 1);
    EXPECT_EQ(channel.GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(channel.GetSubStage(), 0);
    EXPECT_EQ(channel.IsPrelaunched(), 0);
    EXPECT_EQ(channel.IsValvePrelaunchPending(), 0);
    EXPECT_EQ(channel.IsExtReadyRequest(), 0);
    EXPECT_EQ(channel.GetSeries(), 0);
    EXPECT_EQ(channel.GetPassportPermit(), 0);
    EXPECT_EQ(channel.GetNotReadyTime(), 1234u);
    // The second argument settles the blowing-run flag: with 1 it stays set, and with 0 it is
    // cleared.
    EXPECT_EQ(channel.IsBlowingRun(), 1);

    channel.RunMethod(1300, 0);
    EXPECT_EQ(channel.IsBlowingRun(), 0);
}

TEST_F(ChannelStagesTest, RunMethodRestartsProgrammesAndInjectorSupervision) {
    CSingleTherm& column = SingleTherm();
    CThermostat& oven = Thermostat(column);
    oven.SetProgram(0, Programme({{50.0f, 60}, {150.0f, 0}}));
    oven.SetPrelaunch(0, 1);
    oven.SetIsoIndex(1);
    CInjector& injector = Injector();
    CRegulator& inlet = *injector.GetInPortRegulator(0);
    CGasChannel& carrier = inlet.GetGasChannel(0);
    carrier.SetProgram(0, GasProgramme({{100.0f, 60, 0.0f}, {150.0f, 0, 0.0f}}));
    carrier.SetPrelaunch(0, 1);
    inlet.SetIsoIndex(0, 1);
    injector.SetLeakAlarm(1);
    injector.SetLeakCheckTime(5);

    // Running the method puts the oven into analysis mode at step 0 and restarts the carrier at
    // step 0 with set-point time 777. It also clears the leak alarm and restarts the leak check at
    // 777.
    channel.RunMethod(777, 0);

    EXPECT_EQ(oven.GetAnalysisMode(), 1);
    EXPECT_EQ(oven.GetIsoIndex(), 0);
    EXPECT_EQ(oven.GetHoldEnd(), 1);  // held at its end until the prelaunch
    EXPECT_EQ(carrier.GetIsoIndex(), 0);
    EXPECT_EQ(carrier.GetSetPointTime(), 777u);
    EXPECT_EQ(injector.GetLeakAlarm(), 0);
    EXPECT_EQ(injector.GetLeakCheckTime(), 777u);
}

TEST_F(ChannelStagesTest, RunMethodHeatWaitOfFlameAndBridgeDetectors) {
    struct Case {
        float degrees;
        bool below;
        uint8_t heatWait;
    };
    // A flame zone waits below 80.0; a bridge waits more than 5.0 below its set point of 100.0.
    for (const Case& c : {Case{80.0f, true, 1}, Case{80.0f, false, 0}}) {
        CPID& flame = FlameDetector();
        flame.SetFlameControl(1);
        CThermostat& zone = *flame.GetThermostat();
        c.below ? HeatBelow(zone, c.degrees) : HeatTo(zone, c.degrees);
        channel.RunMethod(10, 0);
        EXPECT_EQ(flame.GetHeatWait(), c.heatWait) << c.degrees << (c.below ? " below" : "");
        channel.RemoveElement(&flame);
    }
    for (const Case& c : {Case{95.0f, true, 1}, Case{95.0f, false, 0}}) {
        CDTP& bridge = Bridge();
        CThermostat& zone = Thermostat(bridge);
        zone.SetProgram(0, Programme({{100.0f, 0}}));
        c.below ? HeatBelow(zone, c.degrees) : HeatTo(zone, c.degrees);
        // Temp reached is set beforehand so that the check shows the method clears it.
        bridge.SetTempReached(1);
        channel.RunMethod(10, 0);
        EXPECT_EQ(bridge.GetHeatWait(), c.heatWait) << c.degrees << (c.below ? " below" : "");
        EXPECT_EQ(bridge.GetTempReached(), 0);
        channel.RemoveElement(&bridge);
    }
}

TEST_F(ChannelStagesTest, RunMethodLeavesADisabledClapanClosedAndItsProgrammeAlone) {
    CClapan& clapan = Clapan();
    clapan.SetProgram(0, Switchings({{100, 1}, {200, 0}}));
    clapan.SetStartPosition(1);
    clapan.SetCurrentPosition(1);
    clapan.NextSwitching();
    clapan.SetEnabled(0);

    channel.RunMethod(10, 0);

    // The disabled clapan is closed by the method, while its cursor stays on index 1, where
    // NextSwitching left it.
    EXPECT_EQ(clapan.GetCurrentPosition(), 0);
    EXPECT_EQ(clapan.GetCurrentIndex(), 1);
}

TEST_F(ChannelStagesTest, RunMethodLeavesEveryLampOffWithItsSupervisionState) {
    CPID& litAtStart = Lamp(1);
    CPID& darkAtStart = Lamp(0);

    channel.RunMethod(50, 0);

    // A lamp lit when the method runs is turned off, and its supervision restarts from time 50
    // with source state 0; a dark lamp stays idle.
    EXPECT_EQ(litAtStart.GetCurrentPosition(), 0);
    EXPECT_EQ(litAtStart.GetIgnitionState(), CDetector::IGN_RESTART);
    EXPECT_EQ(litAtStart.GetIgnitionStateTime(), 50u);
    EXPECT_EQ(litAtStart.GetSourceState(), 0u);
    EXPECT_EQ(darkAtStart.GetCurrentPosition(), 0);
    EXPECT_EQ(darkAtStart.GetIgnitionState(), CDetector::IGN_IDLE);
}

TEST_F(ChannelStagesTest, RunBlowingTwiceKeepsTheStageStart) {
    CSingleTherm& column = SingleTherm();
    CThermostat& oven = Thermostat(column);
    EXPECT_EQ(channel.RunBlowing(0), 1);
    EXPECT_EQ(channel.GetStage(), STAGE_BLOWING);
    EXPECT_EQ(oven.GetBlowingMode(), 1);
    AdvanceSeconds(5);
    uint32_t before = channel.GetStageHundredths();
    oven.SetAnalysisMode();
    EXPECT_EQ(channel.RunBlowing(0), 1);
    // A second blowing call still returns 1, but it keeps the stage time and leaves the oven in
    // the analysis mode just set.
    EXPECT_EQ(channel.GetStageHundredths(), before);
    EXPECT_EQ(oven.GetAnalysisMode(), 1);
}

TEST_F(ChannelStagesTest, SwitchOffAndCoolingReachEveryKindOfPart) {
    CTap& tap = Tap();
    CThermostat& tapZone = Thermostat(tap);
    CRegulator& tapGas = Regulator();
    tap.SetRegulator(1, &tapGas);
    CDTP& bridge = Bridge();
    bridge.SetSpiralOn(1);

    EXPECT_EQ(channel.RunCooling(20), 1);
    EXPECT_TRUE(console.Contains("RUNNING COOLING\n"));
    EXPECT_EQ(channel.GetStage(), STAGE_COOLING);
    // Cooling puts the tap's zone into cooling mode and turns off the bridge's spiral and gas.
    EXPECT_EQ(tapZone.GetCoolingMode(), 1);
    EXPECT_EQ(bridge.IsSpiralOn(), 0);
    EXPECT_EQ(bridge.IsGasOff(), 1);

    tapZone.SetAnalysisMode();
    channel.SwitchOff();
    EXPECT_EQ(channel.GetStage(), STAGE_OFF);
    // Switching off clears both the analysis and the cooling mode of the zone.
    EXPECT_EQ(tapZone.GetAnalysisMode(), 0);
    EXPECT_EQ(tapZone.GetCoolingMode(), 0);
}

TEST_F(ChannelStagesTest, BurningModeSwitchesEachNonDetectorRegulatorOnce) {
    CClapan& clapan = Clapan();
    CRegulator& valveGas = Regulator();
    clapan.SetRegulator(0, &valveGas);
    valveGas.GetGasChannel(0).SetBurningGas(10.0f);
    valveGas.GetGasChannel(0).SetCurrBurningGas(12.0f);
    CPID& flame = FlameDetector();
    CRegulator& flameGas = Regulator();
    flame.SetRegulator(0, &flameGas);

    channel.SetBurningMode(1);
    // Only the valve's regulator enters burning mode, and its current burning gas returns to the
    // configured 10.0; the flame detector's regulator stays out of burning mode.
    EXPECT_EQ(valveGas.IsBurningMode(), 1);
    EXPECT_EQ(valveGas.GetGasChannel(0).GetCurrBurningGas(), 10.0f);  // back to the configured gas
    EXPECT_EQ(flameGas.IsBurningMode(), 0);

    valveGas.GetGasChannel(0).SetCurrBurningGas(12.0f);
    channel.SetBurningMode(1);  // unchanged: nothing is touched
    EXPECT_EQ(valveGas.GetGasChannel(0).GetCurrBurningGas(), 12.0f);

    channel.SetBurningMode(0);
    EXPECT_EQ(valveGas.IsBurningMode(), 0);
}

TEST_F(ChannelStagesTest, DisplayStage) {
    channel.SetStage(STAGE_ANALYSIS);
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_ANALYSIS);
    channel.SetSubStage(1);
    // Sub-stage 1 of an analysis, or a blowing run, is shown as blowing.
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_BLOWING);
    channel.SetSubStage(0);
    channel.SetBlowingRun();
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_BLOWING);

    CPID& flame = FlameDetector();
    channel.SetStage(STAGE_PREPARATION);
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_PREPARATION);
    flame.StartBurning();
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_BURNING);
    channel.SetStage(STAGE_READY);
    // In preparation a burning flame is shown as burning, but ready is shown as ready even with
    // the flame lit.
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_READY);
}

TEST_F(ChannelStagesTest, PrelaunchSwitchesValvesAtOnceWithoutAColumn) {
    CTap& tap = Tap();
    tap.SetPrelaunch(0, 1);
    CPID& lamp = Lamp(0);
    channel.Prelaunch(30);
    // With no column zone the valves switch at once and the lamp lights, with ignition checking
    // and source state 1.
    EXPECT_EQ(channel.IsValvePrelaunchPending(), 0);
    EXPECT_EQ(tap.GetCurrentPosition(), 1);
    EXPECT_EQ(lamp.GetCurrentPosition(), 1);
    EXPECT_EQ(lamp.GetIgnitionState(), CDetector::IGN_CHECKING);
    EXPECT_EQ(lamp.GetSourceState(), 1u);
}

TEST_F(ChannelStagesTest, PrelaunchWithAColumnOnlyReleasesItsHold) {
    CTap& tap = Tap();
    tap.SetPrelaunch(0, 1);
    CThermostat& oven = Thermostat(SingleTherm());
    oven.SetHoldEnd(1);
    channel.Prelaunch(30);
    // With a column zone the prelaunch only releases the oven's end hold and leaves the valve
    // switching pending.
    EXPECT_EQ(channel.IsValvePrelaunchPending(), 1);
    EXPECT_EQ(oven.GetHoldEnd(), 0);
    EXPECT_EQ(tap.GetCurrentPosition(), 0);
}

TEST_F(ChannelStagesTest, GoToReadyMarksOnlyDetectorsWithAThreshold) {
    CDetector& watched = Detector(DET_ECD);
    watched.SetPossSignalValue(-1.0f);  // the signal (0.0) is above it, but no threshold is set
    channel.GoToReady();
    EXPECT_EQ(channel.GetStage(), STAGE_READY);
    EXPECT_EQ(watched.GetPossSignal(), 0);
}
