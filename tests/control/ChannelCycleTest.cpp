// The per-channel runtime cycle, lamp and flame supervision and the external devices' start commands, on a
// one-channel panel stepped a whole second per pass.
#include <cmath>
#include <set>

#include "PanelRig.h"
#include "platform/sim/SimPowerBoard.h"
#include "control/AutoLoad.h"
#include "control/ChannelCycle.h"
#include "control/CommandFiles.h"
#include "control/FlameSupervision.h"
#include "control/PeriferyStart.h"
#include "files/MethodFiles.h"
#include "accessories/ManualExtDev.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ProgramSteps.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"

namespace {

using namespace panel_rig;

// Codes the cycle reports. kPressStart and kLampBroken are checked as message records; the others
// are checked as notices of class 0, number 100, which NotifiedCodes picks out.
constexpr uint32_t kPressStart = 1405;
constexpr uint32_t kStarted = 1406;
constexpr uint32_t kStopped = 1407;
constexpr uint32_t kStartedSeries = 1408;
constexpr uint32_t kPrelaunchHed = 1409;
constexpr uint32_t kFakeStart = 1411;
constexpr uint32_t kCnt = 1429;
constexpr uint32_t kLampBroken = 1545;

// One channel that runs method slot 0 from SetUp on. Its readiness is varied through a single
// zone's power flag. Each test drives the cycle itself, in whole seconds: Step moves the clock and
// Pass runs one channel pass. Nothing moves unless the test calls these.
class ChannelCycleTest : public PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // The panel's event queue is pointed at the fixture's own queue, so LampTest can pop and
        // count the records that lamp processing posts.
        panel.Wiring().eventQueue = &events;
        panel.Connections().SetConnected(1);
        // A zone whose power flag the tests use to make the channel not ready without an immediate cause.
        zone = Make<CSingleTherm>(TYPE_ST, 0);
        thermostat = new CThermostat();
        thermostat->SetReadyOverride(1);
        zone->SetThermostat(thermostat);
        chrom.AddThermostat(thermostat);
        chrom.AddSingleTherm(zone);
        // The zone goes into channel 0, so clearing its power flag makes that channel not ready.
        Add(zone, 300);
        // The channel starts in preparation; tests that loop over cases call RunMethod again to
        // begin each round afresh.
        Channel(0).RunMethod(Now(), 0);
    }

    // Whole seconds of the running clock; every time in these tests is compared in seconds.
    uint32_t Now() const { return running.clock.GetValueInSecondsOnly(); }
    // The clock counts hundredths, so Step(5) advances it by 500.
    void Step(uint32_t seconds = 1) { running.AdvanceHundredths(seconds * 100); }
    // A non-zero request acts as the channel's start/stop key press. In these tests it
    // prelaunches, starts, stops or reruns, depending on the stage.
    void Pass(uint8_t request = 0) { ChannelProcessing(panel, Channel(0), request); }
    // Passes one a second until the stage changes or `limit` seconds went by; the seconds it took.
    uint32_t PassUntilStageLeaves(uint8_t stage, uint32_t limit) {
        // Each round passes first and steps after, so the result is the number of steps between
        // the first pass and the pass that left the stage. A result of limit + 1 means the stage
        // never changed.
        for (uint32_t s = 0; s <= limit; ++s) {
            Pass();
            if (Channel(0).GetStage() != stage) {
                return s;
            }
            Step();
        }
        return limit + 1;
    }
    // Seconds are stored as hundredths: SetWaits(20, 30) sets the fail wait to 2000 and the
    // equilibrium to 3000. The fail wait is set on the chromatograph, the other two on method 0
    // only.
    void SetWaits(uint32_t failWait, uint32_t equilibr, uint32_t waiting = 0) {
        chrom.GetTimeFailWait().Set(failWait * 100);
        Channel(0).GetMethod(0).GetEquilibrTime().Set(equilibr * 100);
        Channel(0).GetMethod(0).GetWaitingTime().Set(waiting * 100);
    }
    // Gives the channel a switching programme, so it has programmes to prelaunch.
    CClapan& AddProgrammedValve() {
        // One switching step, to position 1 at 500 hundredths (5 s). It gives the channel
        // something to prelaunch, which sends a ready channel to WAIT_START instead of READY.
        auto* valve = Make<CClapan>(TYPE_CLAPAN, 0);
        chrom.AddClapan(valve);
        Switching step;
        step.GetTime().Set(500);
        step.SetPosition(1);
        valve->SetProgram(0, SwitchingProgram{step});
        return Add(valve, 400);
    }
    bool Notified(uint32_t code) { return Has(Drain(panel), 0, 100, code, 0); }
    // Drain empties the notices, so each call sees only what was posted since the previous drain,
    // in posting order. Tests drain before the action they check.
    std::vector<uint32_t> NotifiedCodes() {
        std::vector<uint32_t> codes;
        for (const ParamAddress& a : Drain(panel)) {
            if (a.Class == 0 && a.Number == 100) {
                codes.push_back(a.Param);
            }
        }
        return codes;
    }
    // This also drains, so asking twice for the same code is true only if the code was posted
    // again in between.
    bool Messaged(uint32_t code) {
        for (const MessageRecord& r : DrainMessages(messages)) {
            if (r.code == code) {
                return true;
            }
        }
        return false;
    }

    // The channel's thermostat becomes a column held at 100 degrees in analysis mode.
    void HoldColumnAt100() {
        // Tests read the set point back as GetDesiredTemp(0), which is 100.
        zone->SetSubType(CSingleTherm::kSubTypeColumn);
        IsoTherm step;
        step.SetValue(100.0f);
        thermostat->SetProgram(0, TempProgram{step});
        thermostat->SetAnalysisMode();
    }
    // An injector in the channel whose in-port is fed by a gas-module regulator of `channels` gas channels;
    // answers the regulator.
    CRegulator* AddInjectorOnRegulator(uint8_t channels) {
        // The in-port takes the regulator in its slot 0. Gas channel 0 is used as the carrier and
        // channel 1 as the split; with one channel only the carrier exists.
        auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_GM);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        auto* inPort = Make<CInPort>(TYPE_INPORT);
        chrom.AddInPort(inPort);
        inPort->SetRegulator(0, regulator);
        auto* injector = Make<CInjector>(TYPE_INJ, 0);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        Add(injector, 500);
        return regulator;
    }

    EventQueue events;
    CSingleTherm* zone = nullptr;
    CThermostat* thermostat = nullptr;
};

// Fail wait 20 s, equilibrium 30 s. The zone is not ready on the pass at second 5 and ready again
// from second 6, yet READY comes 30 s after second 5.
TEST_F(ChannelCycleTest, ReadyChannelWaitsForEquilibriumSinceItsLastNotReadyPass) {
    SetWaits(20, 30);
    Step(5);
    zone->ClearPowerFlag();
    Pass();
    const uint32_t notReadyAt = Now();
    zone->SetPowerFlag();
    Step();
    const uint32_t took = PassUntilStageLeaves(STAGE_PREPARATION, 60);
    // This is measured from the not-ready pass; the Step just before the loop is why the loop
    // itself counts 29.
    EXPECT_EQ(Now() - notReadyAt, 30u);
    EXPECT_EQ(took, 29u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
}

TEST_F(ChannelCycleTest, WithoutWaitsAReadyChannelBecomesReadyInOnePass) {
    SetWaits(0, 0);
    Pass();
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
    // With no waits at all, the first pass is enough, and it records the current second as the
    // last ready time.
    EXPECT_EQ(Channel(0).GetLastReadyTime(), Now());
}

TEST_F(ChannelCycleTest, WaitingOrReadyFallsBackAfterMoreThanTenSecondsNotReady) {
    // With no waiting time the channel settles in READY; with 100 it settles in WAIT_START. The
    // fall-back is checked from both.
    for (uint32_t waiting : {0u, 100u}) {
        SCOPED_TRACE(waiting);
        Channel(0).RunMethod(Now(), 0);
        SetWaits(0, 0, waiting);
        Pass();
        const uint8_t stage = Channel(0).GetStage();
        ASSERT_EQ(stage, waiting == 0 ? STAGE_READY : STAGE_WAIT_START);
        zone->ClearPowerFlag();
        // Ten whole seconds of not ready keep the stage while IsReady already shows 0.
        for (int s = 1; s <= 10; ++s) {
            Step();
            Pass();
            EXPECT_EQ(Channel(0).GetStage(), stage);
            EXPECT_EQ(Channel(0).IsReady(), 0);
        }
        // The eleventh second, more than ten seconds not ready, drops the channel to preparation
        // and stamps the not-ready time.
        Step();
        Pass();
        EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
        EXPECT_EQ(Channel(0).GetNotReadyTime(), Now());
        // Power comes back so the next round starts from a ready zone.
        zone->SetPowerFlag();
    }
}

TEST_F(ChannelCycleTest, InactiveReadyInputOfAManualDeviceReturnsAtOnce) {
    SetWaits(0, 0);
    auto* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(device);
    Add(device, 500);
    // The device sits on external port 1, and the chromatograph's external ready input is driven
    // by the test.
    device->SetExtPort(1);
    chrom.SetExtReadyInput(0, 1);
    Pass();
    ASSERT_EQ(Channel(0).GetStage(), STAGE_READY);
    // Unlike the zone's flag, a cleared ready input sends the channel back on the very next pass,
    // with no ten-second grace.
    chrom.SetExtReadyInput(0, 0);
    Step();
    Pass();
    EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
}

TEST_F(ChannelCycleTest, KeyStartedChannelPrelaunchesThenStartsOnTheSecondRequest) {
    SetWaits(20, 0);
    AddProgrammedValve();
    // Preparation ends after the 20 s fail wait. Because a programme exists, the channel then
    // waits for a start and asks for a key press, logged once.
    EXPECT_EQ(PassUntilStageLeaves(STAGE_PREPARATION, 30), 20u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_WAIT_START);
    EXPECT_TRUE(Messaged(kPressStart));
    EXPECT_EQ(CountOf(console, "MESSAGE TYPE_CHAN_PRESS_START"), 1u);
    Drain(panel);

    Step();
    // The first request only prelaunches: the channel returns to preparation and posts
    // kPrelaunchHed alone.
    Pass(1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(Channel(0).IsPrelaunched(), 1);
    EXPECT_EQ(NotifiedCodes(), std::vector<uint32_t>{kPrelaunchHed});

    Step();
    // The 20 s are counted again from the prelaunch pass; the Step before the loop leaves 19 in
    // it.
    EXPECT_EQ(PassUntilStageLeaves(STAGE_PREPARATION, 30), 19u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
    const uint32_t counter = Channel(0).GetCounter();
    Step();
    Channel(0).SetStartSource(START_SOURCE_EXT_1);
    // The second request starts the analysis. The counter notice comes before the start notice,
    // and the start time is the one the signals hold for the chosen source.
    Pass(1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_ANALYSIS);
    EXPECT_EQ(Channel(0).GetCounter(), counter + 1);
    EXPECT_EQ(NotifiedCodes(), (std::vector<uint32_t>{kCnt, kStarted}));
    EXPECT_EQ(Channel(0).GetStartTime(), signals->GetStartTime(START_SOURCE_EXT_1));
    EXPECT_EQ(CountOf(console, "StartTime = "), 1u);
}

TEST_F(ChannelCycleTest, RequestDoesNothingInPreparationOffOrCooling) {
    // A 100 s fail wait keeps preparation from ending by itself during the test.
    SetWaits(100, 0);
    for (uint8_t stage : {STAGE_PREPARATION, STAGE_OFF, STAGE_COOLING}) {
        Channel(0).SetStage(stage);
        Pass(1);
        EXPECT_EQ(Channel(0).GetStage(), stage);
        EXPECT_TRUE(NotifiedCodes().empty());
    }
}

TEST_F(ChannelCycleTest, RequestStopsAnAnalysisAndRerunsTheMethodWhileBlowing) {
    SetWaits(0, 0);
    // Blowing time 3000 is 30 s, long enough that the blowing stage cannot end on its own here.
    Channel(0).GetMethod(0).GetBlowingTime().Set(3000);
    Pass();
    // The first pass makes the channel ready, and a request in the same second starts the
    // analysis.
    Pass(1);
    ASSERT_EQ(Channel(0).GetStage(), STAGE_ANALYSIS);
    Drain(panel);
    Step();
    Pass(1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_BLOWING);
    EXPECT_EQ(NotifiedCodes(), std::vector<uint32_t>{kStopped});
    // A stop by request posts kStopped but writes no "StopAnalysis" line, unlike an analysis that
    // reaches its time.
    EXPECT_EQ(CountOf(console, "StopAnalysis\n"), 0u);
    Step();
    // A request while blowing reruns the method, so the channel is back in preparation.
    Pass(1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
}

TEST_F(ChannelCycleTest, AnalysisEndsAtItsTimeThenBlowsBackToPreparation) {
    SetWaits(0, 0);
    // Analysis 5 s and blowing 3 s.
    Channel(0).GetMethod(0).GetAnalysisTime().Set(500);
    Channel(0).GetMethod(0).GetBlowingTime().Set(300);
    Pass();
    Pass(1);
    Drain(panel);
    // The result 6 means the analysis ends on the first pass more than 5 s after the start.
    EXPECT_EQ(PassUntilStageLeaves(STAGE_ANALYSIS, 20), 6u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_BLOWING);
    EXPECT_EQ(NotifiedCodes(), std::vector<uint32_t>{kStopped});
    EXPECT_EQ(CountOf(console, "StopAnalysis\n"), 1u);
    // The result 4 means blowing likewise ends one second past its 3 s.
    EXPECT_EQ(PassUntilStageLeaves(STAGE_BLOWING, 20), 4u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
}

TEST_F(ChannelCycleTest, WorkModeOneStartsAnUnreadyChannelWhileItsFlagShowsTheTruth) {
    SetWaits(20, 0);
    // Work mode 1 lets an unready channel show READY and start, while IsReady keeps reporting 0.
    chrom.SetWorkMode(1);
    zone->ClearPowerFlag();
    Pass();
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
    EXPECT_EQ(Channel(0).IsReady(), 0);
    Step();
    Pass(1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_ANALYSIS);
    EXPECT_EQ(Channel(0).IsReady(), 0);
}

TEST_F(ChannelCycleTest, ColumnNearItsSetPointCompletesTheHeldPrelaunch) {
    HoldColumnAt100();
    // Readings come as sensor codes, so the distances stand a little off the window on either side.
    std::set<uint8_t> pendingAfter;
    // The readings sit just outside (105.2) and just inside (104.8) a 5-degree window around the
    // 100 set point. The distance is taken from the thermostat's converted temperature, not from
    // the raw number.
    for (double reading : {105.2, 104.8}) {
        SCOPED_TRACE(reading);
        Channel(0).SetValvePrelaunchPending(1);
        thermostat->AddReading(platform::sim::SimPowerBoard::SensorCode(reading));
        const float distance = std::fabs(thermostat->GetTemperature() - thermostat->GetDesiredTemp(0));
        Pass();
        // Inside the window the pass clears the held valve prelaunch; outside it stays pending.
        EXPECT_EQ(Channel(0).IsValvePrelaunchPending(), distance < 5.0f ? 0 : 1) << distance;
        pendingAfter.insert(Channel(0).IsValvePrelaunchPending());
    }
    EXPECT_EQ(pendingAfter.size(), 2u);  // the readings do fall on either side of the window
}

TEST_F(ChannelCycleTest, AnInjectorWithOnlyACarrierWaitsAtItsProgrammesEndWithoutAnError) {
    CRegulator* regulator = AddInjectorOnRegulator(1);
    IsoBar first;
    first.SetValue(100.0f);
    // The first step holds 100 for 1000 hundredths (10 s); the last step is 120.
    first.GetTime().Set(1000);
    IsoBar last;
    last.SetValue(120.0f);
    CGasChannel& carrier = regulator->GetGasChannel(0);
    carrier.SetProgram(0, IsoBarProgram{first, last});
    carrier.SetPrelaunch(0, 1);
    ASSERT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
    Pass();
    // A prelaunched carrier in preparation is set straight to the programme's last value, 120, not
    // to the first, 100.
    EXPECT_EQ(carrier.GetDesiredValue(), 120.0f);
    // The inlet has no second or third gas: that is no fault to report on every pass.
    EXPECT_EQ(CountOf(console, "ERROR: CInjector::GetGasChannel"), 0u);
}

TEST_F(ChannelCycleTest, WaitingChannelWithoutProgrammesIsReadyAfterItsWaitingTime) {
    SetWaits(0, 0, 5);
    Pass();
    ASSERT_EQ(Channel(0).GetStage(), STAGE_WAIT_START);
    Step();
    EXPECT_EQ(PassUntilStageLeaves(STAGE_WAIT_START, 20), 4u);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
    EXPECT_EQ(Channel(0).GetLastReadyTime(), Now());
}

TEST_F(ChannelCycleTest, PrelaunchedChannelNotReadyForThreeMinutesLosesItsPrelaunch) {
    // If the loss is not excused by a cryogenic start, it is reported with this code.
    constexpr uint32_t kErrorPossLowPress = 1570;
    // A cryogenic start may take longer: that channel keeps its prelaunch.
    for (uint8_t cryoStart : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(cryoStart));
        Channel(0).RunMethod(Now(), 0);
        thermostat->SetCryoPrelaunch(cryoStart);
        Channel(0).SetPrelaunched();
        zone->ClearPowerFlag();
        // At 179 s not ready the prelaunch is still kept; at 180 s it is lost, unless the
        // thermostat has a cryogenic prelaunch.
        Step(179);
        Pass();
        EXPECT_EQ(Channel(0).IsPrelaunched(), 1);
        Step();
        Pass();
        EXPECT_EQ(Channel(0).IsPrelaunched(), cryoStart);
        EXPECT_EQ(Messaged(kErrorPossLowPress), cryoStart == 0);
        EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
        zone->SetPowerFlag();
    }
}

// The column holds 100 and the injector's regulator has two gas channels, used as carrier (0) and
// split (1).
TEST_F(ChannelCycleTest, InjectorGasesReturnToControlOnceTheColumnHasCooledAfterARun) {
    HoldColumnAt100();
    CRegulator* regulator = AddInjectorOnRegulator(2);
    CGasChannel& carrier = regulator->GetGasChannel(0);
    CGasChannel& split = regulator->GetGasChannel(1);

    // Frozen after a run that ended hot: nothing moves while the column is still above its set point.
    carrier.SetFixedMode(1);
    split.SetFixedMode(1);
    thermostat->SetAnalysisDone(1);
    thermostat->AddReading(platform::sim::SimPowerBoard::SensorCode(110.0));
    Pass();
    EXPECT_EQ(carrier.GetFixedMode(), 1);
    EXPECT_EQ(split.GetFixedMode(), 1);

    // Cooled back: the carrier is controlled again and the split holds its fixed value until the carrier settles.
    thermostat->AddReading(platform::sim::SimPowerBoard::SensorCode(99.0));
    const float target = chrom.CalcColumnGasCurrent(carrier, 1);
    // A carrier reading 1.0 above its computed target is not yet settled, so the split is held in
    // mode 2.
    carrier.SetFirstReading(target + 1.0f);
    Pass();
    EXPECT_EQ(thermostat->GetAnalysisDone(), 0);
    EXPECT_EQ(carrier.GetFixedMode(), 0);
    EXPECT_EQ(split.GetFixedMode(), 2);
    // At 0.4 above the target the carrier counts as settled, and the split returns to control.
    carrier.SetFirstReading(target + 0.4f);
    Pass();
    EXPECT_EQ(split.GetFixedMode(), 0);
}

// The lamp of a photo-ionisation detector.
class LampTest : public ChannelCycleTest {
protected:
    // The lamp's reference level is 10, saved before the check starts, and its check runs from the
    // current second.
    void SetUp() override {
        ChannelCycleTest::SetUp();
        lamp = Make<CPID>(TYPE_DET, DET_PID);
        chrom.AddDetector(lamp);
        Add(lamp, 600);
        lamp->SetFlameControl(1);
        lamp->SetCurrentValue(10.0f);
        lamp->SaveSignalLevel();
        lamp->SetIgnitionState(CDetector::IGN_CHECKING);
        lamp->SetIgnitionStateTime(Now());
    }
    CPID* lamp = nullptr;
};

TEST_F(LampTest, RiseOfFiveAtTheTenSecondCheckCountsAsLit) {
    // A rise of 5.0 over the reference lights the lamp at the ten-second check; 4.99 does not.
    // Each round restarts the check from the current second.
    for (float rise : {5.0f, 4.99f}) {
        SCOPED_TRACE(rise);
        lamp->SetIgnitionState(CDetector::IGN_CHECKING);
        lamp->SetIgnitionStateTime(Now());
        lamp->SetCurrentPosition(1);
        lamp->SetCurrentValue(10.0f + rise);
        // At 9 s the check is still running, whatever the reading.
        Step(9);
        LampProcessing(panel.GetEventQueue(), Channel(0), Now());
        EXPECT_EQ(lamp->GetIgnitionState(), CDetector::IGN_CHECKING);
        Step();
        LampProcessing(panel.GetEventQueue(), Channel(0), Now());
        EXPECT_EQ(lamp->GetIgnitionState(), rise >= 5.0f ? CDetector::IGN_LIT : CDetector::IGN_WAITING);
        // Only a lit lamp keeps position 1; a failed check sets it back to 0.
        EXPECT_EQ(lamp->GetCurrentPosition(), rise >= 5.0f ? 1 : 0);
    }
}

TEST_F(LampTest, NinthFailedCheckPostsLampBrokenOnceAndStays) {
    int checks = 0;
    // Each fall from checking to waiting is one failed check. The 200 s bound only ends the loop
    // if the lamp never reaches failed.
    for (int s = 0; s < 200 && lamp->GetIgnitionState() != CDetector::IGN_FAILED; ++s) {
        const uint8_t before = lamp->GetIgnitionState();
        Step();
        LampProcessing(panel.GetEventQueue(), Channel(0), Now());
        if (before == CDetector::IGN_CHECKING && lamp->GetIgnitionState() == CDetector::IGN_WAITING) {
            ++checks;
        }
    }
    EXPECT_EQ(checks, 9);
    EXPECT_EQ(lamp->GetIgnitionState(), CDetector::IGN_FAILED);
    // Thirty more seconds show that the failed state is not left, and that the broken message is
    // not repeated.
    for (int s = 0; s < 30; ++s) {
        Step();
        LampProcessing(panel.GetEventQueue(), Channel(0), Now());
    }
    EXPECT_EQ(lamp->GetIgnitionState(), CDetector::IGN_FAILED);
    int broken = 0;
    // The records are popped from the fixture's queue, the one wired into the panel in SetUp.
    while (GetMessageCount(events) > 0) {
        MessageRecord record;
        broken += PopMessageRecord(events, record).code == kLampBroken ? 1 : 0;
    }
    EXPECT_EQ(broken, 1);
}

// The flame of a flame-ionisation detector.
class FlameTest : public ChannelCycleTest {
protected:
    void SetUp() override {
        ChannelCycleTest::SetUp();
        flame = Make<CPID>(TYPE_DET, DET_FID);
        chrom.AddDetector(flame);
        Add(flame, 700);
        flame->SetFlameControl(1);
        flame->SetCandle(1);
    }
    CPID* flame = nullptr;
};

TEST_F(FlameTest, AttemptsAtEightAreNeverRelit) {
    // With the attempt count already at 8, thirty seconds of burning processing neither light the
    // flame nor start a pulse.
    flame->SetIgnitionAttempts(8);
    for (int s = 0; s < 30; ++s) {
        Step();
        BurningProcessing(Channel(0), Now());
    }
    EXPECT_EQ(flame->IsBurning(), 0);
    EXPECT_EQ(flame->IsIgnitionPulse(), 0);
}

TEST_F(FlameTest, IgnitionPulseLastsTwoWholeSecondsBeforeTheReference) {
    flame->StartBurning();
    flame->StartIgnitionPulse(Now());
    // The signal at the pulse's end is what becomes the saved reference: 3.0 here.
    flame->SetCurrentValue(3.0f);
    // After one second the pulse still runs; it ends only after two whole seconds.
    Step();
    FlameHousekeeping(chrom, Channel(0), Now());
    EXPECT_EQ(flame->IsIgnitionPulse(), 1);
    Step();
    FlameHousekeeping(chrom, Channel(0), Now());
    EXPECT_EQ(flame->IsIgnitionPulse(), 0);
    EXPECT_FLOAT_EQ(flame->GetSavedSignalLevel(), 3.0f);
}

TEST_F(FlameTest, FlameFoundWithSevenAttemptsIsCountedToEightAndFails) {
    flame->StartBurning();
    // With seven attempts behind it, finding the flame still counts as the eighth attempt, which
    // ends burning with an error.
    flame->SetIgnitionAttempts(7);
    flame->SetCurrentValue(50.0f);
    BurningProcessing(Channel(0), Now());
    EXPECT_EQ(CountOf(console, "ExitBurning"), 1u);
    EXPECT_EQ(CountOf(console, "ERROR: Burning failed"), 1u);
    EXPECT_EQ(flame->GetBurnError(), 1);
}

TEST_F(FlameTest, SlowChangeStepsFromBurningToMethodFlows) {
    flame->StartSlowChange(Now());
    const uint32_t t0 = Now();
    Step();
    FlameHousekeeping(chrom, Channel(0), Now());
    EXPECT_EQ(flame->IsSlowChange(), 1);
    // The slow change still runs 42 s after its start and is over at 43 s.
    Step(41);
    FlameHousekeeping(chrom, Channel(0), Now());
    EXPECT_EQ(Now() - t0, 42u);
    EXPECT_EQ(flame->IsSlowChange(), 1);
    Step();
    FlameHousekeeping(chrom, Channel(0), Now());
    EXPECT_EQ(flame->IsSlowChange(), 0);
}

// The manual external device's purge, sampling and blowing.
TEST_F(ChannelCycleTest, ManualDeviceRunsItsSeriesPhases) {
    auto* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(device);
    Add(device, 500);
    device->SetConnected(1);
    auto* valve = Make<CClapan>(TYPE_CLAPAN, 0);
    auto* tap = Make<CTap>(TYPE_TAP, 0);
    device->SetValve(valve);
    device->SetTap(tap);
    ManualMethodRecord& times = *device->GetMethod(0);
    // Purge 3 s, sampling 2 s, blowing 4 s. The second argument of ExtDevChannelProcessing is the
    // time in seconds.
    times.GetPurgeTime().Set(300);
    times.GetSamplingTime().Set(200);
    times.GetBlowingTime().Set(400);
    Channel(0).SetSeries(1);
    ExtDevChannelProcessing(Channel(0), 100);
    EXPECT_EQ(device->GetCycleState(), MANUAL_CYCLE_PURGE);
    // Each phase changes on the first call more than its length after it began. Purge runs from
    // 100, so the valve opens at 104, not 103.
    ExtDevChannelProcessing(Channel(0), 103);
    EXPECT_EQ(valve->GetCurrentPosition(), 0);
    ExtDevChannelProcessing(Channel(0), 104);
    EXPECT_EQ(valve->GetCurrentPosition(), 1);
    // Sampling runs from 104, so the tap moves at 107 and the device is sent its start command.
    ExtDevChannelProcessing(Channel(0), 106);
    EXPECT_EQ(tap->GetCurrentPosition(), 0);
    ExtDevChannelProcessing(Channel(0), 107);
    EXPECT_EQ(tap->GetCurrentPosition(), 1);
    EXPECT_EQ(device->GetExtCommand(), EXT_COMMAND_START);
    // Blowing runs from 107: the series still lasts at 111 and ends at 112, with the valve closed.
    ExtDevChannelProcessing(Channel(0), 111);
    EXPECT_EQ(Channel(0).GetSeries(), 1);
    ExtDevChannelProcessing(Channel(0), 112);
    EXPECT_EQ(valve->GetCurrentPosition(), 0);
    EXPECT_EQ(Channel(0).GetSeries(), 0);
    delete valve;
    delete tap;
}

// The same phases on the unit's clock, started 1.5 s before its hundredths wrap: each lasts as long as
// without the wrap.
TEST_F(ChannelCycleTest, ManualDevicePhasesKeepTheirLengthAcrossTheWrapOfTheClock) {
    auto* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(device);
    Add(device, 500);
    device->SetConnected(1);
    ManualMethodRecord& times = *device->GetMethod(0);
    times.GetPurgeTime().Set(300);
    times.GetSamplingTime().Set(200);
    times.GetBlowingTime().Set(400);
    // The clock is left 150 hundredths before its wrap, so the purge begins just before the
    // hundredths roll over.
    running.AdvanceToBeforeWrap(150);
    Channel(0).SetSeries(1);
    Pass();
    ASSERT_EQ(device->GetCycleState(), MANUAL_CYCLE_PURGE);
    std::vector<uint32_t> lengths;
    uint8_t state = device->GetCycleState();
    uint32_t since = Now();
    // Each change of phase records the seconds since the previous change; the loop stops after
    // three changes or 20 s.
    for (int s = 0; s < 20 && lengths.size() < 3; ++s) {
        Step();
        Pass();
        if (device->GetCycleState() != state) {
            lengths.push_back(Now() - since);
            state = device->GetCycleState();
            since = Now();
        }
    }
    EXPECT_LT(running.clock.GetTime(), 2000u);  // the hundredths have wrapped
    // These are 3, 2 and 4 s plus the one second past each length, the same as on the unwrapped
    // clock in the test above.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{4, 3, 5}));
    EXPECT_EQ(Channel(0).GetSeries(), 0);
}

// External-device commands.
class PeriferyTest : public ChannelCycleTest {
protected:
    // The device is connected on port 4; that number comes back as a channel's start source.
    void SetUp() override {
        ChannelCycleTest::SetUp();
        device = Make<CExtDev>(TYPE_ED, 1);
        chrom.AddExtDev(device);
        Add(device, 800);
        device->SetConnected(1);
        device->SetPortNumber(4);
    }
    // One key request per channel. PeriferyStartProcessing both clears requests it consumes and
    // sets those that a device's start causes.
    std::array<uint8_t, CPanel::kChannelRequestCount> requests{};
    CExtDev* device = nullptr;
};

TEST_F(PeriferyTest, KeyStartOnAReadyChannelStartsASeries) {
    SetWaits(0, 0);
    Pass();
    ASSERT_EQ(Channel(0).GetStage(), STAGE_READY);
    Drain(panel);
    requests[0] = 1;
    // A key press on a ready channel is consumed and starts a series.
    PeriferyStartProcessing(panel, chrom, requests);
    EXPECT_EQ(requests[0], 0);
    EXPECT_EQ(Channel(0).GetSeries(), 1);
    EXPECT_EQ(NotifiedCodes(), std::vector<uint32_t>{kStartedSeries});
    // During the series a press stops an analysis and is dropped otherwise.
    requests[0] = 1;
    PeriferyStartProcessing(panel, chrom, requests);
    EXPECT_EQ(requests[0], 0);
    Channel(0).SetStage(STAGE_ANALYSIS);
    requests[0] = 1;
    PeriferyStartProcessing(panel, chrom, requests);
    // In analysis it is left set, for the channel's own pass, where a request stops the analysis.
    EXPECT_EQ(requests[0], 1);
}

TEST_F(PeriferyTest, DeviceStartIsAFakeStartOutsideReady) {
    device->SetExtCommand(EXT_COMMAND_START);
    // While the channel is not ready, the device's start still raises the channel's request and
    // sets the start source to the device's port. It is reported as a fake start.
    PeriferyStartProcessing(panel, chrom, requests);
    EXPECT_EQ(requests[0], 1);
    EXPECT_EQ(Channel(0).GetStartSource(), 4);
    EXPECT_EQ(NotifiedCodes(), std::vector<uint32_t>{kFakeStart});
    requests[0] = 0;
    Channel(0).SetStage(STAGE_ANALYSIS);
    device->SetExtCommand(EXT_COMMAND_START);
    // In analysis no request is raised, but the fake start is reported again, and the device's
    // command is cleared after use.
    PeriferyStartProcessing(panel, chrom, requests);
    EXPECT_EQ(requests[0], 0);
    EXPECT_EQ(NotifiedCodes(), std::vector<uint32_t>{kFakeStart});
    EXPECT_EQ(static_cast<uint8_t>(device->GetExtCommand()), EXT_COMMAND_NONE);
}

TEST_F(PeriferyTest, PrestartKeepsTheRequestSetOnEveryPass) {
    device->SetExtCommand(EXT_COMMAND_PRESTART);
    for (int pass = 0; pass < 3; ++pass) {
        // The ready request is cleared before each call, to show that every pass sets it again
        // while the prestart command stays.
        Channel(0).SetExtReadyRequest(0);
        PeriferyStartProcessing(panel, chrom, requests);
        EXPECT_EQ(Channel(0).IsExtReadyRequest(), 1);
    }
}

// Channel 1 gets start number 1 and the device is added to it as well. The command parameter 1
// then selects channel 1 alone.
TEST_F(PeriferyTest, SharedSamplerStartIsTakenOnlyByTheChannelItNames) {
    panel.SetChannelCount(2);
    Channel(1).SetUniqueNumber(101);
    Channel(1).SetStartNumber(1);
    device->SetSubType(6);
    Add(device, 800, 1);
    device->SetCommandParam(1);
    device->SetExtCommand(EXT_COMMAND_START);
    PeriferyStartProcessing(panel, chrom, requests);
    EXPECT_EQ(requests[0], 0);
    EXPECT_EQ(requests[1], 1);
}

}  // namespace

namespace {

using namespace panel_rig;

class AutoLoadTest : public ChannelCycleTest {
protected:
    // Slot 0 is saved as the method "auto" and named as the auto-load method. The channel is then
    // switched off and old notices dropped, so each test sees only the load.
    void SetUp() override {
        ChannelCycleTest::SetUp();
        panel.Wiring().fileSystem = files.get();
        std::filesystem::create_directories(root.string() + kMethodsDir);
        std::string fileName;
        ASSERT_EQ(SaveMethodOfSlot(files.get(), panel, "auto", 0, fileName), 1);
        chrom.SetAutoLoadMethodName("auto");
        Channel(0).SetStage(STAGE_OFF);
        Drain(panel);
    }
};

TEST_F(AutoLoadTest, PassingChannelsRunTheMethod) {
    // The command result starts at 0 so that setting it to 1 can be seen.
    panel.Status().SetCommandResult(0);
    RunAutoLoadMethod(panel);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    // The notice of class 10, number 0, param 20 accompanies the auto-load in every test here.
    EXPECT_TRUE(Has(Drain(panel), 10, 0, 20, 0));
}

TEST_F(AutoLoadTest, BlowingRunStartsByItselfAndItsEndRunsTheAutoLoadMethod) {
    SetWaits(0, 0);
    Channel(0).GetMethod(0).GetAnalysisTime().Set(300);
    // The channel is marked as a blowing run and RunMethod is called with a second argument of 1.
    Channel(0).SetBlowingRun();
    Channel(0).RunMethod(Now(), 1);
    Pass();
    ASSERT_EQ(Channel(0).GetStage(), STAGE_READY);
    Step();
    // No request is given: a blowing run starts by itself on the pass after it became ready.
    Pass();
    ASSERT_EQ(Channel(0).GetStage(), STAGE_ANALYSIS);
    Drain(panel);
    // The 3 s analysis ends within the 10 s bound. Its end clears the blowing-run mark and loads
    // the auto method, without the usual stop notice.
    PassUntilStageLeaves(STAGE_ANALYSIS, 10);
    EXPECT_EQ(Channel(0).IsBlowingRun(), 0);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_PREPARATION);
    const std::vector<ParamAddress> notices = Drain(panel);
    EXPECT_TRUE(Has(notices, 10, 0, 20, 0));
    EXPECT_FALSE(Has(notices, 0, 100, kStopped, 0));
}

TEST_F(AutoLoadTest, DetectorWithoutThermostatKeepsTheMethodLoadedButNotRun) {
    // A detector with no thermostat in the channel, so the loaded method is not run.
    auto* detector = Make<CDetector>(TYPE_DET, DET_TCD);
    chrom.AddDetector(detector);
    Add(detector, 650);
    detector->SetUniqueNumber(650);
    // The value 7 shows that the command result is left as it was when the method is not run.
    panel.Status().SetCommandResult(7);
    RunAutoLoadMethod(panel);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_OFF);
    EXPECT_EQ(panel.Status().GetCommandResult(), 7);
    // Message 1543 is posted, and the load notice still comes.
    EXPECT_TRUE(Messaged(1543));
    EXPECT_TRUE(Has(Drain(panel), 10, 0, 20, 0));
}

}  // namespace
