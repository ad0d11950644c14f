/*
 * Drives one channel from the shared ChannelTest fixture through starting, running and stopping an
 * analysis, with its parts built by the fixture's helpers. MakeReady runs method 0 and goes to
 * ready, which StartAnalysis needs before it accepts a start. ProcessPrograms is called with
 * chosen times to step thermostat, gas and valve programmes. StopAnalysis is checked for the stage
 * it leaves, its result and what it resets.
 */
#include <gtest/gtest.h>

#include "model/ChannelTestSupport.h"

using namespace channel_test;

namespace {

class AnalysisRunTest : public ChannelTest {
protected:
    // A channel brought to ready through its method, as the runtime cycle does.
    void MakeReady() {
        channel.RunMethod(Now(), 0);
        channel.GoToReady();
    }
};

}  // namespace

TEST_F(AnalysisRunTest, StartIsRefusedOutsideReady) {
    channel.SetStage(STAGE_PREPARATION);
    channel.SetPrelaunched();
    channel.SetExtReadyRequest(1);
    console.Clear();
    // Outside ready the start returns 0, and the console shows only the entry and exit traces; the
    // stage and both flags stay as set.
    EXPECT_EQ(channel.StartAnalysis(Now()), 0);
    EXPECT_EQ(console.Text(), "Run: CChannel::StartAnalysis\nFinish: CChannel::StartAnalysis\n");
    EXPECT_EQ(channel.GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(channel.IsPrelaunched(), 1);
    EXPECT_EQ(channel.IsExtReadyRequest(), 1);
}

TEST_F(AnalysisRunTest, StartFromReadyMarksBothStarts) {
    MakeReady();
    channel.SetPrelaunched();
    channel.SetExtReadyRequest(1);
    AdvanceSeconds(3);
    EXPECT_EQ(channel.StartAnalysis(Now()), 1);
    EXPECT_EQ(channel.GetStage(), STAGE_ANALYSIS);
    EXPECT_EQ(channel.GetSubStage(), 0);
    EXPECT_EQ(channel.IsPrelaunched(), 0);
    EXPECT_EQ(channel.IsExtReadyRequest(), 0);
    // Three seconds passed before the start, yet the stage time reads 0. The start restarts it and
    // clears both pending flags.
    EXPECT_EQ(channel.GetStageHundredths(), 0u);
    channel.SetSubStage(1);  // now counted from the analysis start
    // With sub-stage 1 the stage time is counted from the analysis start, and it also reads 0, so
    // both starts were marked at the same moment.
    EXPECT_EQ(channel.GetStageTime().Get(), 0u);
}

TEST_F(AnalysisRunTest, TemperatureProgrammeSteps) {
    CThermostat& single = Thermostat(SingleTherm());
    single.SetProgram(0, Programme({{80.0f, 0}}));
    CThermostat& oven = Thermostat(Vaporizer());
    // Each step is a set point with its time in seconds; the oven holds 50.0 for 60 s before
    // moving on to 100.0 and then 150.0.
    oven.SetProgram(0, Programme({{50.0f, 60}, {100.0f, 60}, {150.0f, 60}}));
    MakeReady();
    uint32_t start = Now();
    channel.StartAnalysis(start);

    channel.ProcessPrograms(start);
    EXPECT_EQ(single.IsProgramEnd(), 1);  // one step: nothing to run
    EXPECT_EQ(oven.GetIsoIndex(), 0);
    channel.ProcessPrograms(start + 59);
    EXPECT_EQ(oven.GetIsoIndex(), 0);
    // The first step's 60 s run out exactly at start + 60, not at + 59; the next step then ramps,
    // timed from this pass.
    channel.ProcessPrograms(start + 60);
    EXPECT_EQ(oven.GetIsoIndex(), 1);
    EXPECT_EQ(oven.GetProgramming(), CBaseTemp::kRamping);
    EXPECT_EQ(oven.GetStartTime(), start + 60);

    // The board's ramp reaches the set point: the new step holds from then.
    oven.SetRampDone();
    channel.ProcessPrograms(start + 100);
    EXPECT_EQ(oven.GetProgramming(), CBaseTemp::kHolding);
    EXPECT_EQ(oven.GetStartTime(), start + 100);
    // The second step's 60 s count from the ramp's end at + 100, not from + 60, so step 2 comes at
    // + 160.
    channel.ProcessPrograms(start + 160);
    EXPECT_EQ(oven.GetIsoIndex(), 2);
    oven.SetRampDone();
    channel.ProcessPrograms(start + 200);

    // The last step holds on while the analysis time runs ...
    channel.ProcessPrograms(start + 400);
    EXPECT_EQ(oven.IsProgramEnd(), 0);
    EXPECT_EQ(oven.GetIsoIndex(), 2);
    EXPECT_EQ(channel.AreProgramsFinished(), 0);
    // ... and ends once the run goes past it, back at its first step (its last step has a time).
    channel.SetSubStage(1);
    channel.ProcessPrograms(start + 401);
    EXPECT_EQ(oven.IsProgramEnd(), 1);
    EXPECT_EQ(oven.GetIsoIndex(), 0);
    EXPECT_EQ(channel.AreProgramsFinished(), 1);
}

TEST_F(AnalysisRunTest, HoldsSurviveTheClockWrap) {
    CThermostat& oven = Thermostat(SingleTherm());
    oven.SetProgram(0, Programme({{50.0f, 60}, {100.0f, 0}}));
    channel.SetStage(STAGE_ANALYSIS);
    // The start time sits 16 below the 32-bit wrap, so start + 60 wraps to 44; the step must still
    // change at 60 elapsed and not before.
    oven.SetStartTime(0xFFFFFFF0u);
    channel.ProcessPrograms(0xFFFFFFF0u + 59);
    EXPECT_EQ(oven.GetIsoIndex(), 0);
    channel.ProcessPrograms(0xFFFFFFF0u + 60);  // past the wrap
    EXPECT_EQ(oven.GetIsoIndex(), 1);
}

TEST_F(AnalysisRunTest, ValvesSwitchAtTheirTimes) {
    CTap& tap = Tap();
    // Switching times are in hundredths of a stage second, each with the position to take. The tap
    // opens at 12.34 s, and the clapan opens at 12.00 s and closes at 30.00 s.
    tap.SetProgram(0, Switchings({{1234, 1}}));
    CClapan& clapan = Clapan();
    clapan.SetProgram(0, Switchings({{1200, 1}, {3000, 0}}));
    MakeReady();
    channel.StartAnalysis(Now());

    AdvanceSeconds(12);  // stage time 12.00 s
    EXPECT_EQ(channel.ProcessPrograms(Now()), 1);  // the clapan still has switchings
    EXPECT_EQ(clapan.GetCurrentPosition(), 1);
    EXPECT_EQ(tap.GetCurrentPosition(), 0);  // due at 12.34 s, in hundredths
    EXPECT_FALSE(console.Contains("TapSwitch"));

    ticks.Advance(400000);  // 12.40 s
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    channel.ProcessPrograms(Now());
    EXPECT_EQ(tap.GetCurrentPosition(), 1);
    EXPECT_TRUE(console.Contains("TapSwitch t_CurrTime = "));
    // The tap's only switching is used up, so nothing further is pending for it.
    EXPECT_FALSE(tap.HasNextSwitching());

    // 32.40 s is past the clapan's 30.00 s. The pass that switches it returns 1, and the next
    // pass, with nothing left, returns 0.
    AdvanceSeconds(20);
    EXPECT_EQ(channel.ProcessPrograms(Now()), 1);  // the clapan's last step falls due now
    EXPECT_EQ(clapan.GetCurrentPosition(), 0);
    EXPECT_EQ(channel.ProcessPrograms(Now()), 0);
    EXPECT_EQ(channel.AreProgramsFinished(), 1);
}

TEST_F(AnalysisRunTest, MultiPositionValveTakesThePositionOfItsStep) {
    CTap& valve = Tap();
    valve.SetVirtualType(TAP_MPV_SERIAL);
    // A serial multi-position valve takes the step's value as its position: 5 at once, then 3 at
    // 100 hundredths.
    valve.SetProgram(0, Switchings({{0, 5}, {100, 3}}));
    MakeReady();
    channel.StartAnalysis(Now());
    channel.ProcessPrograms(Now());
    EXPECT_EQ(valve.GetCurrentPosition(), 5);
    AdvanceSeconds(1);
    channel.ProcessPrograms(Now());
    EXPECT_EQ(valve.GetCurrentPosition(), 3);
}

TEST_F(AnalysisRunTest, ValveProgrammeShortenedUnderItsCursorReadsItsLastStep) {
    CTap& tap = Tap();
    tap.SetProgram(0, Switchings({{0, 1}, {100, 0}, {200, 1}}));
    MakeReady();
    channel.StartAnalysis(Now());
    channel.ProcessPrograms(Now());
    channel.ProcessPrograms(Now());
    AdvanceSeconds(1);
    channel.ProcessPrograms(Now());
    ASSERT_EQ(tap.GetCurrentIndex(), 2);
    // After 1 s the cursor is on index 2, so cutting the count to 1 leaves it past the end; the
    // pass is only required not to throw.
    tap.SetSwitchingsCount(0, 1);  // a PC shortens the programme during the run
    EXPECT_NO_THROW(channel.ProcessPrograms(Now()));
}

TEST_F(AnalysisRunTest, GasProgrammeJumpsAfterAPointWithoutRate) {
    CInjector& injector = Injector();
    CGasChannel& carrier = injector.GetInPortRegulator(0)->GetGasChannel(0);
    // Each point gives a value, a time in seconds and a rate. The first point's rate is 0, so
    // after its 10 s the value jumps instead of ramping.
    carrier.SetProgram(0, GasProgramme({{100.0f, 10, 0.0f}, {150.0f, 10, 5.0f}, {200.0f, 0, 0.0f}}));
    MakeReady();
    uint32_t start = Now();
    channel.StartAnalysis(start);

    channel.ProcessPrograms(start + 10);
    EXPECT_EQ(carrier.GetIsoIndex(), 1);
    EXPECT_EQ(carrier.GetProgramming(), 0);
    EXPECT_TRUE(console.Contains("tempGasChannel->GetProgramming() = 0 GetValueInSecondsOnly() 10\n"));
    EXPECT_TRUE(console.Contains("GetStartTime() = "));
    channel.ProcessPrograms(start + 20);
    EXPECT_EQ(carrier.GetIsoIndex(), 2);
    EXPECT_EQ(carrier.GetProgramming(), 1);  // the point just held has a rate: a ramp follows
    EXPECT_EQ(channel.AreProgramsFinished(), 0);
}

TEST_F(AnalysisRunTest, HydrogenCompensationNeverGoesNegative) {
    CPID& flame = FlameDetector();
    flame.SetUniqueNumber(0x1234);
    CRegulator& flameGas = Regulator();
    flame.SetRegulator(1, &flameGas);
    CInjector& injector = Injector();
    CGasChannel& carrier = injector.GetInPortRegulator(0)->GetGasChannel(0);
    injector.SetCompensation(0x1234);
    // The injector compensates for the detector numbered 0x1234. At start its total is the
    // carrier's second column value, 10.0, plus the hydrogen reading.
    carrier.SetColumnValues(20.0f, 10.0f);
    MakeReady();
    channel.StartAnalysis(Now());
    CGasChannel& hydrogen = *flame.GetGasChannel(1);
    EXPECT_FLOAT_EQ(injector.GetCompensationTotal(), 10.0f + hydrogen.GetMeasuredValue());

    injector.SetCompensationTotal(30.0f);
    carrier.SetColumnValues(20.0f, 25.0f);
    channel.ProcessPrograms(Now());
    // Tracking is the total minus the carrier's second value: 30 - 25 = 5, while 30 - 35 = -5 is
    // held at 0.
    EXPECT_FLOAT_EQ(hydrogen.GetTrackingValue(), 5.0f);
    carrier.SetColumnValues(20.0f, 35.0f);
    channel.ProcessPrograms(Now());
    EXPECT_FLOAT_EQ(hydrogen.GetTrackingValue(), 0.0f);
}

TEST_F(AnalysisRunTest, StopDuringTheRunOnKeepsOrResetsTheProgrammes) {
    // Each pass tries one blowing switch. The vaporizer is removed and the end signal cleared at
    // the loop's end, so the next pass starts from the same state.
    for (uint8_t blowingSwitch : {1, 0}) {
        CThermostat& oven = Thermostat(Vaporizer());
        oven.SetProgram(0, Programme({{50.0f, 60}, {100.0f, 60}}));
        MakeReady();
        channel.GetMethod(0).SetBlowing(blowingSwitch);
        channel.StartAnalysis(Now());
        channel.ProcessPrograms(Now() + 60);
        ASSERT_EQ(oven.GetIsoIndex(), 1);
        channel.SetSubStage(1);

        uint8_t result = channel.StopAnalysis(Now());
        EXPECT_EQ(channel.GetStage(), STAGE_PREPARATION);
        EXPECT_EQ(channel.IsEndSignal(), 1);
        // With the switch on, the stop returns 0 and leaves the oven on step 1; with it off, the
        // stop returns 1 and rewinds to step 0.
        if (blowingSwitch == 1) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(oven.GetIsoIndex(), 1);  // left running
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(oven.GetIsoIndex(), 0);
        }
        channel.RemoveElement(channel.GetVaporizer(0));
        channel.ClearEndSignal();
    }
}

TEST_F(AnalysisRunTest, StopTransitions) {
    struct Case {
        uint8_t stage;
        uint8_t subStage;
        uint32_t blowingTime;
        uint8_t result;
        uint8_t stageAfter;
    };
    // Any purge time sends the stop to blowing, even from ready. From ready with neither a purge
    // nor sub-stage 1 it returns 0 and stays ready. Every case raises the end signal.
    const Case cases[] = {
        {STAGE_ANALYSIS, 0, 0, 1, STAGE_PREPARATION},
        {STAGE_ANALYSIS, 1, 0, 1, STAGE_PREPARATION},  // nothing left running
        {STAGE_ANALYSIS, 0, 6000, 1, STAGE_BLOWING},
        {STAGE_READY, 0, 6000, 1, STAGE_BLOWING},      // a purge even outside an analysis
        {STAGE_READY, 0, 0, 0, STAGE_READY},
        {STAGE_READY, 1, 0, 0, STAGE_PREPARATION},
    };
    for (const Case& c : cases) {
        channel.SetStage(c.stage);
        channel.SetSubStage(c.subStage);
        channel.GetMethod(0).GetBlowingTime().Set(c.blowingTime);
        // Clearing the signal first makes each case prove that its own stop raised it.
        channel.ClearEndSignal();
        EXPECT_EQ(channel.StopAnalysis(Now()), c.result) << int(c.stage) << "/" << int(c.subStage);
        EXPECT_EQ(channel.GetStage(), c.stageAfter) << int(c.stage) << "/" << int(c.subStage);
        EXPECT_EQ(channel.IsEndSignal(), 1);
    }
}

TEST_F(AnalysisRunTest, FullEndRestartsValvesAndRelightsThePhotometricFlame) {
    CTap& tap = Tap();
    tap.SetProgram(0, Switchings({{0, 1}}));
    CPID& photometer = FlameDetector(DET_FPD);
    photometer.SetFlameControl(1);
    CManualExtDev& device = ManualDevice(1);
    device.SetConnected(1);
    device.SetCycleState(2);
    MakeReady();
    channel.StartAnalysis(Now());
    channel.ProcessPrograms(Now());
    ASSERT_EQ(tap.GetCurrentPosition(), 1);
    channel.SetSeries(1);

    // Stopping after a full run rewinds the tap to 0 with its programme ready again and relights
    // the photometric flame. It also resets the manual device and the series, and sets the
    // not-ready time to the stop time.
    EXPECT_EQ(channel.StopAnalysis(Now() + 5), 1);
    EXPECT_EQ(tap.GetCurrentPosition(), 0);
    EXPECT_TRUE(tap.HasNextSwitching());
    EXPECT_EQ(photometer.GetFlameStep(), 3);
    EXPECT_EQ(photometer.GetStartIgnition(), 1);
    EXPECT_EQ(photometer.IsBurning(), 1);
    EXPECT_EQ(device.GetCycleState(), 0);
    EXPECT_EQ(channel.GetSeries(), 0);
    EXPECT_EQ(channel.GetNotReadyTime(), Now() + 5);
}

// A channel with no programmed parts counts as finished.
TEST_F(AnalysisRunTest, ChannelWithoutProgrammesHasFinished) { EXPECT_EQ(channel.AreProgramsFinished(), 1); }
