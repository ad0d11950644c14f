// A flame-ionisation channel from cold to an analysis and back, with the bus thread serving the simulated
// power board (detector heater, ignition output) and amplifier board (the flame); the test runs the channel's
// cycle every main-loop pass, under the model, between two bus passes.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "bus/Amplifier.h"
#include "bus/BusSheduler.h"
#include "bus/PowerCycleRig.h"
#include "bus/ShedulerStepping.h"
#include "control/ChannelCycle.h"
#include "control/MainRoutine.h"
#include "control/PowerOffRig.h"
#include "platform/sim/SimAmplifierBoard.h"
#include "platform/sim/SimThreads.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"

namespace {

// Between passes the clock's own thread (TimeProc) and the bus thread sleep on the stepped clock.
constexpr int kSleepers = 2;
constexpr uint32_t kFlameFid = 0x0F1D;
constexpr uint8_t kFidAddress = 4;
constexpr uint8_t kDetectorHeater = 0;
constexpr float kDetectorTemp = 250.0f;
constexpr uint32_t kFlameStopped = 1407;
constexpr uint32_t kPassesPerSecond = 1000000 / MainRoutine::kPassMicros;

class FlameScenario : public ::testing::Test, public poweroff_rig::PowerOffRig {
protected:
    FlameScenario() : PowerOffRig({"--board", "0x0F1D:1:0:4"}) {
        sheduler.SetPlatform(running.ticks, threads);
        flameBoard = platform->AmplifierBoard(kFlameFid);
        auto board = std::make_unique<CAmplifier>(platform->GetBus(), kFidAddress, busMutex, &hub);
        board->SetAddress(kFidAddress);
        board->SetBoardUniqueNumber(kFlameFid);
        board->SetType(kBoardAmplifier);
        board->SetSubType(0);
        amp = board.get();
        boards.push_back(std::move(board));
    }
    ~FlameScenario() override { sheduler.Stop(); }

    // Starts the boards and the bus thread, then wires the FID: its heater at 250 degrees (the column at 50), hydrogen and air,
    // flame control with candle 1, in channel 0, whose method then runs.
    void StartCold() {
        ASSERT_NE(flameBoard, nullptr);
        power->Run();
        amp->Run();
        sheduler.Start();
        for (int pass = 0; pass < 5; ++pass) {
            ASSERT_TRUE(shedrig::NextPass(running.ticks, mainMutex, kSleepers).owns_lock());
        }
        std::unique_lock<platform::Mutex> model = shedrig::NextPass(running.ticks, mainMutex, kSleepers);
        ASSERT_TRUE(model.owns_lock());
        fid = dynamic_cast<CPID*>(chrom.GetDetectorByBoardUniqueNumber(kFlameFid));
        CThermostat* heater = chrom.GetThermostatByPhysNumber(kDetectorHeater);
        ASSERT_NE(fid, nullptr);
        ASSERT_NE(heater, nullptr);
        // Numbered and typed as the unit's own files would leave a detector heater.
        heater->SetUniqueNumber(0x500);
        heater->SetSubType(1);
        heater->SetHeaterPower(200);
        heater->SetPowerLimit(200);
        heater->SetMaxTemp(400.0f);
        PowerCycleRig::SetSetPoint(*heater, kDetectorTemp);
        fid->SetThermostat(heater);
        // The column the board brought along, held at 50 degrees.
        ASSERT_NE(chrom.GetColumnSingleTherm(), nullptr);
        PowerCycleRig::SetSetPoint(*chrom.GetColumnSingleTherm()->GetThermostat(), 50.0f);
        for (uint8_t slot : {1, 2}) {
            auto* gas = new CRegulator();
            gas->SetType(TYPE_REG);
            chrom.AddRegulator(gas);
            fid->SetRegulator(slot, gas);
        }
        // The simulated board reads a baseline of 20 units with no flame: the unlit reference.
        fid->SaveSignalLevel();
        fid->SetFlameControl(1);
        fid->SetCandle(1);
        CChannel& channel = chrom.GetChannel(0);
        channel.AddElement(fid);
        chrom.GetTimeFailWait().Set(2000);
        ChannelMethod& method = channel.GetMethod(0);
        method.GetEquilibrTime().Set(0);
        method.GetWaitingTime().Set(0);
        method.GetAnalysisTime().Set(3000);
        method.GetBlowingTime().Set(1000);
        // The PC that runs the method and sends the start request is connected.
        panel.Connections().SetConnected(1);
        panel.Wiring().eventQueue = &events;
        channel.RunMethod(Now(), 0);
        lastSecond = running.clock.GetSecondsOfMinute();
        console.Clear();
    }

    uint32_t Now() { return running.clock.GetValueInSecondsOnly(); }
    // One main-loop pass: the bus runs on for a pass period, then the channel's cycle under the model.
    // False when the threads did not settle.
    bool Pass(uint8_t request = 0) {
        std::unique_lock<platform::Mutex> model =
            shedrig::NextPass(running.ticks, mainMutex, kSleepers, MainRoutine::kPassMicros);
        if (!model.owns_lock()) {
            ADD_FAILURE() << "the threads did not settle";
            return false;
        }
        // The heater controller's seconds, as the main loop ticks them.
        const uint32_t second = running.clock.GetSecondsOfMinute();
        for (uint32_t k = (second + 60 - lastSecond) % 60; k > 0; --k) {
            power->GetTempControl().Tick();
        }
        lastSecond = second;
        ChannelProcessing(panel, chrom.GetChannel(0), request);
        return true;
    }
    // Passes until `done` holds (asked under the model after each pass) or `seconds` went by; whether it held.
    template <typename Done>
    bool PassUntil(Done done, uint32_t seconds) {
        for (uint32_t p = 0; p < seconds * kPassesPerSecond; ++p) {
            if (!Pass()) {
                return false;
            }
            std::lock_guard<platform::Mutex> model(mainMutex);
            if (done()) {
                return true;
            }
        }
        return false;
    }
    uint8_t Stage() {
        std::lock_guard<platform::Mutex> model(mainMutex);
        return chrom.GetChannel(0).GetStage();
    }
    // Notices about channel 0 queued for the PC.
    size_t Notified(uint32_t code) {
        std::lock_guard<platform::Mutex> model(mainMutex);
        const uint32_t channel = chrom.GetChannel(0).GetUniqueNumber();
        size_t count = 0;
        for (const ParamAddress& a : panel_rig::Drain(panel)) {
            count += a.Class == 0 && a.Number == channel && a.Param == code ? 1 : 0;
        }
        return count;
    }

    platform::sim::SimThreads threads;
    CBusSheduler sheduler{platform->GetBus(), busMutex, hub, PanelShedulerHooks(panel), mainMutex};
    platform::sim::SimAmplifierBoard* flameBoard = nullptr;
    CAmplifier* amp = nullptr;
    CPID* fid = nullptr;
    uint32_t lastSecond = 0;
};

}  // namespace

TEST_F(FlameScenario, HeatsIgnitesBecomesReadyAnalysesAndBlowsBackToPreparation) {
    StartCold();
    ASSERT_TRUE(PassUntil([&] { return fid->GetThermostat()->GetTemperature() >= kDetectorTemp - 1.0f; }, 3600));
    // Ignition waits for the heated detector to settle for a quarter of an hour.
    ASSERT_TRUE(PassUntil([&] { return CountOf("ExitBurning") > 0; }, 1200));
    const uint32_t litAt = Now();
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        EXPECT_TRUE(flameBoard->FlameLit());
        EXPECT_TRUE(fid->IsFlameOn());
        EXPECT_EQ(fid->GetBurnError(), 0);
        EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_PREPARATION);
    }
    // The set points are programmes not yet prelaunched: the channel waits, the first request prelaunches them
    // and sends it back to preparation, from where it becomes ready.
    ASSERT_TRUE(PassUntil([&] { return chrom.GetChannel(0).GetStage() != STAGE_PREPARATION; }, 120));
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        EXPECT_GE(Now() - chrom.GetChannel(0).GetNotReadyTime(), 20u);
        EXPECT_GE(chrom.GetChannel(0).GetNotReadyTime(), litAt - 1);
    }
    ASSERT_EQ(Stage(), STAGE_WAIT_START);
    ASSERT_TRUE(Pass(1));
    EXPECT_EQ(Stage(), STAGE_PREPARATION);
    ASSERT_TRUE(PassUntil([&] { return chrom.GetChannel(0).GetStage() == STAGE_READY; }, 120));
    EXPECT_GE(Now() - litAt, 20u);
    EXPECT_EQ(CountOf("ERROR: Burning failed"), 0u);

    Notified(kFlameStopped);
    ASSERT_TRUE(Pass(1));
    EXPECT_EQ(Stage(), STAGE_ANALYSIS);
    const uint32_t startedAt = Now();
    ASSERT_TRUE(PassUntil([&] { return chrom.GetChannel(0).GetStage() != STAGE_ANALYSIS; }, 60));
    EXPECT_EQ(Stage(), STAGE_BLOWING);
    EXPECT_GE(Now() - startedAt, 30u);
    EXPECT_LE(Now() - startedAt, 32u);
    EXPECT_EQ(Notified(kFlameStopped), 1u);
    ASSERT_TRUE(PassUntil([&] { return chrom.GetChannel(0).GetStage() != STAGE_BLOWING; }, 60));
    EXPECT_EQ(Stage(), STAGE_PREPARATION);
    std::lock_guard<platform::Mutex> model(mainMutex);
    EXPECT_TRUE(fid->IsFlameOn());
}

TEST_F(FlameScenario, WithTheFlameGasOffTheAttemptsRunOut) {
    ASSERT_NE(flameBoard, nullptr);
    flameBoard->SetFlameGasOff(true);
    StartCold();
    ASSERT_TRUE(PassUntil([&] { return CountOf("ERROR: Burning failed") > 0; }, 3600 + 600));
    std::lock_guard<platform::Mutex> model(mainMutex);
    EXPECT_EQ(CountOf("ExitBurning"), 0u);
    EXPECT_EQ(fid->GetBurnError(), 1);
    EXPECT_EQ(fid->GetIgnitionAttempts(), 8);
    EXPECT_FALSE(flameBoard->FlameLit());
    EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_PREPARATION);
}
