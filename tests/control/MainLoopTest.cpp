// One pass of the main loop over a one-channel model with the simulated signals board: requests, ready
// outputs, the start lines of external devices, the relay, the fan, hydrogen leaks, the heater ticks and
// the deferred deletion.
#include "control/MainLoop.h"

#include <algorithm>

#include "services/Log.h"
#include "control/PanelRig.h"
#include "services/RemoveList.h"
#include "accessories/ManualExtDev.h"
#include "model/Channel.h"
#include "model/Injector.h"
#include "model/InPort.h"
#include "regulation/Regulator.h"
#include "regulation/TempControlProbe.h"
#include "ui/KeyBoard.h"

namespace {

using namespace panel_rig;
using model_rig::Make;

// The highest sensor code whose reading is at most `degrees`.
uint32_t CodeAtMost(float degrees) {
    // The search keeps low on the side whose reading is at most degrees and high on the side above
    // it, and stops once they are adjacent, so low is the last qualifying code. This assumes the
    // reading rises with the code between 90000 and 200000. If no midpoint qualifies, 90000 comes
    // back unchanged.
    uint32_t low = 90000;
    uint32_t high = 200000;
    while (low + 1 < high) {
        const uint32_t mid = low + (high - low) / 2;
        // A new probe on each step, so it holds only this step's reading.
        CThermostat probe;
        probe.AddReading(mid);
        if (probe.GetTemperature() <= degrees) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

// Wires the hub, event queue and remove list into the rig's panel and keyboard, then builds
// CMainLoop from those parts. Starting the last heater tick at the clock's current second means
// the first pass counts no elapsed heater seconds.
class MainLoopTest : public PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        hub.SetGlobalTime(&running.clock);
        panel.Wiring().eventQueue = &events;
        panel.Wiring().removeList = &removeList;
        keyboard.SetPanel(&panel);
        loop = std::make_unique<CMainLoop>(MainLoopParts{chrom, panel, hub, keyboard, *signals, log, running.clock,
                                                         events, messages, boards, mainMutex, *files});
        loop->SetLastTickTime(running.clock.GetSecondsOfMinute());
    }

    // Adds a manual external device on the given port to the model and passes it to the rig's Add
    // under 700 + port, so port 1 gives 701.
    CManualExtDev& BindPort(uint8_t port) {
        auto* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
        device->SetExtPort(port);
        chrom.AddExtDev(device);
        return Add(device, 700 + port);
    }
    // A PC is connected, so the channel cycle keeps a ready channel ready instead of sending it back to
    // preparation at once.
    void KeepReady() { panel.Connections().SetConnected(1); }
    // Also a bound port whose device reports ready; once it does not, a ready channel goes back to
    // preparation at once.
    CManualExtDev& BindReadyPort(uint8_t port) {
        KeepReady();
        // The ready input is raised before the device is bound, so the first pass already sees a
        // ready device.
        board->SetReadyInput(port, true);
        return BindPort(port);
    }
    std::vector<uint8_t> Codes() const {
        std::vector<uint8_t> codes;
        for (const auto& output : board->Outputs()) {
            codes.push_back(output.code);
        }
        return codes;
    }
    // Returns only the output codes added since the previous call. For example, with seen at 3 and
    // five outputs, it returns the last two and sets seen to 5. The min keeps begin() inside the
    // list if the list ever holds fewer than seen.
    std::vector<uint8_t> NewCodes() {
        std::vector<uint8_t> all = Codes();
        std::vector<uint8_t> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }
    // The rig counts hundredths, so 3 s advances it by 300.
    void Seconds(uint32_t seconds) { running.AdvanceHundredths(seconds * 100); }
    size_t CountOf(const std::string& piece) const { return panel_rig::CountOf(console, piece); }

    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    EventQueue events;
    RemoveList removeList;
    CLog log;
    CKeyBoard keyboard;
    std::unique_ptr<CMainLoop> loop;
    size_t seen = 0;
};

}  // namespace

TEST_F(MainLoopTest, TheRemovalSweepRunsOnTheFirstPassAndEvery202nd) {
    loop->Pass();
    EXPECT_EQ(CountOf("RUN: RemoveElements() "), 1u);
    // Passes 2 through 202 add no sweep. The 203rd pass, 202 passes after the first, runs the
    // second one.
    for (int pass = 2; pass <= 202; ++pass) {
        loop->Pass();
    }
    EXPECT_EQ(CountOf("RUN: RemoveElements() "), 1u);
    loop->Pass();
    EXPECT_EQ(CountOf("RUN: RemoveElements() "), 2u);
    // A pass leaves its activity code as the log's thread mark.
    EXPECT_EQ(log.GetThreadMark(), CMainLoop::kActivityCode);
}

TEST_F(MainLoopTest, StartAndStopRequestsByStage) {
    struct Case {
        uint8_t stage;
        bool key;
        bool pcStart;
        bool pcStop;
        uint8_t request;
    };
    // The key starts a channel only in STAGE_OFF or STAGE_ANALYSIS. A PC start works only in
    // STAGE_WAIT_START or STAGE_READY. A PC stop works only in STAGE_ANALYSIS.
    const Case cases[] = {
        {STAGE_OFF, true, false, false, 1},          {STAGE_ANALYSIS, true, false, false, 1},
        {STAGE_WAIT_START, false, true, false, 1},   {STAGE_READY, false, true, false, 1},
        {STAGE_OFF, false, true, false, 0},          {STAGE_PREPARATION, false, true, false, 0},
        {STAGE_ANALYSIS, false, true, false, 0},     {STAGE_ANALYSIS, false, false, true, 1},
        {STAGE_READY, false, false, true, 0},        {STAGE_COOLING, false, false, true, 0},
    };
    for (const Case& c : cases) {
        Channel(0).SetStage(c.stage);
        keyboard.SetStartRequest(0, c.key ? 1 : 0);
        panel.Status().SetStartRequest(0, c.pcStart ? 1 : 0);
        panel.Status().SetStopRequest(0, c.pcStop ? 1 : 0);
        loop->Pass();
        EXPECT_EQ(loop->GetPassRequests()[0], c.request) << int(c.stage) << c.key << c.pcStart << c.pcStop;
        // Every pass clears all three request flags, whether or not it acted on them, so no
        // request carries over into the next case.
        EXPECT_EQ(keyboard.GetStartRequest(0), 0);
        EXPECT_EQ(panel.Status().GetStartRequest(0), 0);
        EXPECT_EQ(panel.Status().GetStopRequest(0), 0);
    }
}

TEST_F(MainLoopTest, AHeldStartInputStartsItsChannelOnce) {
    BindPort(1);
    board->SetStartInput(1, true);
    // A held input counts only on its rising edge. The first pass starts channel 0 with start
    // source 3. Passes while the input stays high request nothing. Releasing it for one pass
    // re-arms it.
    loop->Pass();
    EXPECT_EQ(loop->GetPassRequests()[0], 1);
    EXPECT_EQ(Channel(0).GetStartSource(), 3);
    EXPECT_TRUE(console.Contains("START_SOURCE_EXT_1 "));
    loop->Pass();
    loop->Pass();
    EXPECT_EQ(loop->GetPassRequests()[0], 0);
    board->SetStartInput(1, false);
    loop->Pass();
    board->SetStartInput(1, true);
    loop->Pass();
    EXPECT_EQ(loop->GetPassRequests()[0], 1);
}

TEST_F(MainLoopTest, ReadyOutputsFollowTheBoundChannelOnChangeOnly) {
    BindReadyPort(1);
    loop->Pass();
    // A channel that is not ready and has not changed stage sends no output.
    EXPECT_TRUE(NewCodes().empty());
    Channel(0).SetStage(STAGE_READY);
    loop->Pass();
    // The second pass at READY adds nothing, because an output goes out only when the stage
    // changes.
    loop->Pass();
    EXPECT_EQ(NewCodes(), std::vector<uint8_t>{15});
    EXPECT_TRUE(board->ReadyOutput(1));
    Channel(0).SetStage(STAGE_PREPARATION);
    loop->Pass();
    EXPECT_EQ(NewCodes(), std::vector<uint8_t>{16});
    EXPECT_TRUE(console.Contains("SET_RDY_OUT1 "));
    EXPECT_TRUE(console.Contains("CLEAR_RDY_OUT1  "));
}

TEST_F(MainLoopTest, ThePortOneDeviceSeesItsStartLinePulses) {
    BindReadyPort(1);
    loop->Pass();
    // Discards whatever the first pass sent, so later checks see only the pulses.
    NewCodes();
    Channel(0).SetStage(STAGE_ANALYSIS);
    loop->Pass();
    EXPECT_EQ(NewCodes(), std::vector<uint8_t>{2});
    // Code 2 at the start of analysis is followed by code 4 after three seconds, not after two.
    Seconds(2);
    loop->Pass();
    EXPECT_TRUE(NewCodes().empty());
    Seconds(1);
    loop->Pass();
    EXPECT_EQ(NewCodes(), std::vector<uint8_t>{4});
    Channel(0).SetStage(STAGE_READY);
    loop->Pass();
    EXPECT_EQ(NewCodes(), (std::vector<uint8_t>{15, 4, 1}));
    // After the switch to READY (15, 4, 1), code 2 comes five seconds later, not after four, and
    // the next pass does not repeat it.
    Seconds(4);
    loop->Pass();
    EXPECT_TRUE(NewCodes().empty());
    Seconds(1);
    loop->Pass();
    EXPECT_EQ(NewCodes(), std::vector<uint8_t>{2});
    loop->Pass();
    EXPECT_TRUE(NewCodes().empty());
}

TEST_F(MainLoopTest, AHydrogenLeakTripsOnlyAfterMoreThanTenSecondsAndPostsOnce) {
    KeepReady();
    CRegulator regulator;
    regulator.SetChannelCount(2);
    CInPort port;
    port.SetRegulator(0, &regulator);
    port.SetLeaklessValue(2.0f);
    port.SetLeaklessControl(1);
    auto* injector = Make<CInjector>(TYPE_INJ);
    injector->SetInPort(&port);
    injector->SetGasType(3);
    ASSERT_EQ(injector->GetGasType(), 3);
    chrom.AddInjector(injector);
    Add(injector, 600);
    Channel(0).SetStage(STAGE_READY);
    // This pass records the leak-free time that the more-than-ten-seconds window is measured from.
    loop->Pass();  // no leak yet: the leak-free time is now

    regulator.GetGasChannel(1).SetDesired(10.0f);
    regulator.GetGasChannel(0).SetFirstReading(100.0f);
    ASSERT_TRUE(injector->IsLeakDetected());
    // Exactly ten seconds of leak do not trip. At eleven the alarm is set and the channel is sent
    // to STAGE_OFF.
    Seconds(10);
    loop->Pass();
    EXPECT_EQ(injector->GetLeakAlarm(), 0);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
    Seconds(1);
    loop->Pass();
    // A second pass with the leak still present must not post the event again.
    loop->Pass();
    EXPECT_EQ(injector->GetLeakAlarm(), 1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_OFF);
    EXPECT_EQ(CountOf("ShowEventMessage 0 600 1561\n"), 1u);
    // The port and regulator are locals that go away at the end of the test, while the injector
    // stays in the fixture's model, so it is unhooked from them first.
    injector->SetInPort(nullptr);
}

TEST_F(MainLoopTest, TheRelayGoesOffOnceWhenTheColumnHasCooledTo39Point5) {
    CPowerModule& power = AddPowerModule(0);
    CThermostat column;
    auto* single = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    chrom.AddSingleTherm(single);
    single->SetThermostat(&column);
    // A cooling relay-off request is pending. The relay locks off only once the column reads 39.5
    // or less.
    panel.Status().SetCoolingRelayOff();

    // One code above CodeAtMost(39.6) is the first code that reads above 39.6.
    column.AddReading(CodeAtMost(39.6f) + 1);
    ASSERT_GE(column.GetTemperature(), 39.6f);
    loop->Pass();
    EXPECT_EQ(power.IsRelayLockedOff(), 0);

    column.AddReading(CodeAtMost(39.5f));
    ASSERT_LE(column.GetTemperature(), 39.5f);
    loop->Pass();
    EXPECT_EQ(power.IsRelayLockedOff(), 1);
    // Unhooks the local thermostat before it is destroyed, since the therm unit stays in the
    // model.
    single->SetThermostat(nullptr);
}

TEST_F(MainLoopTest, AStoppedFanSendsARunningChannelToCoolingOnEveryPass) {
    // A zero panel value on power module 0 makes the fan count as stopped.
    AddPowerModule(0).PushBackPanelValue(0);
    for (int pass = 0; pass < 3; ++pass) {
        // The stage is put back to READY on every pass, so each pass finds a running channel and
        // sends it to cooling again.
        Channel(0).SetStage(STAGE_READY);
        loop->Pass();
        EXPECT_EQ(Channel(0).GetStage(), STAGE_COOLING);
    }
    EXPECT_EQ(CountOf("main: mainPanel.GoToCooling() "), 3u);
    loop->Pass();
    EXPECT_EQ(CountOf("main: mainPanel.GoToCooling() "), 3u);  // all cooling now
}

TEST_F(MainLoopTest, TheHeaterTicksOncePerElapsedSecondAcrossTheMinuteWrap) {
    CPowerModule& power = AddPowerModule(0);
    CPowerModule& second = AddPowerModule(1);
    // The clock stands at 10 s; the last tick at second 58 of the minute before.
    loop->SetLastTickTime(58);
    loop->Pass();
    EXPECT_EQ(TempControlProbe::ColumnSeconds(power.GetTempControl()), 12);
    EXPECT_EQ(TempControlProbe::ColumnSeconds(second.GetTempControl()), 12);
    EXPECT_EQ(loop->GetLastTickTime(), 10u);
    // Three more seconds bring the column count to 12 + 3 = 15.
    Seconds(3);
    loop->Pass();
    EXPECT_EQ(TempControlProbe::ColumnSeconds(power.GetTempControl()), 15);
}
