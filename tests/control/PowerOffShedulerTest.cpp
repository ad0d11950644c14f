// Power-off of a hot unit with the bus thread running: the scheduler serves the simulated power board on
// a stepped clock, and the test takes the model after each pass as the main loop does, to serve the power
// button or a PC's shutdown command.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "bus/ShedulerStepping.h"
#include "control/PowerOffRig.h"
#include "platform/sim/SimThreads.h"

namespace {

// Between passes the clock's own thread (TimeProc) and the bus thread sleep on the stepped clock.
constexpr int kShedulerSleepers = 2;
constexpr uint64_t kShedulerSecond = 1000000;

class PowerOffUnderSheduler : public ::testing::Test, public poweroff_rig::PowerOffRig {
protected:
    // The bus pauses and the ovens follow the same stepped clock as the bus thread.
    PowerOffUnderSheduler() { sheduler.SetPlatform(running.ticks, threads); }
    ~PowerOffUnderSheduler() override { sheduler.Stop(); }

    // The column heated to 120 degrees and read by the bus thread; the channel ready.
    void StartHot() {
        ASSERT_NE(oven, nullptr);
        oven->Zone(CPowerModule::kColumnHeater).SetTemperature(120.0);
        power->Run();
        sheduler.Start();
        std::unique_lock<platform::Mutex> model = shedrig::TakeModelAfterPass(running.ticks, mainMutex, kShedulerSleepers);
        ASSERT_TRUE(model.owns_lock());
        model.unlock();
        for (int pass = 0; pass < 4; ++pass) {
            ASSERT_TRUE(shedrig::NextPass(running.ticks, mainMutex, kShedulerSleepers).owns_lock());
        }
        model = shedrig::NextPass(running.ticks, mainMutex, kShedulerSleepers);
        ASSERT_TRUE(model.owns_lock());
        ASSERT_NE(chrom.GetColumnSingleTherm(), nullptr);
        ASSERT_NEAR(Column(), 120.0, 1.0);
        chrom.GetChannel(0).SetStage(STAGE_READY);
        console.Clear();
    }
    // One bus period, then the main loop's button step under the model; 255 when the threads did not settle.
    uint8_t Pass(uint64_t micros = CBusSheduler::kPeriodMicros) {
        std::unique_lock<platform::Mutex> model = shedrig::NextPass(running.ticks, mainMutex, kShedulerSleepers, micros);
        if (!model.owns_lock()) {
            ADD_FAILURE() << "the threads did not settle";
            return 255;
        }
        return panel.PowerButtonProcessing(menu);
    }
    // Passes of a second each until the power-off is recorded, at most `seconds` of them; the column's
    // temperature as the unit measured it at the last pass before.
    float CoolUntilPowerOff(int seconds) {
        float before = Column();
        for (int s = 0; s < seconds && PowerOffs() == 0; ++s) {
            {
                std::lock_guard<platform::Mutex> model(mainMutex);
                before = Column();
            }
            Pass(kShedulerSecond);
        }
        return before;
    }
    // Notices (10, 0, param, sub) queued for the first PC connection.
    size_t Notices(uint32_t param, uint32_t sub) {
        size_t count = 0;
        for (const ParamAddress& a : panel_rig::Drain(panel)) {
            count += a.Class == TYPE_NULL && a.Number == 0 && a.Param == param && a.Sub == sub ? 1 : 0;
        }
        return count;
    }

    platform::sim::SimThreads threads;
    CBusSheduler sheduler{platform->GetBus(), busMutex, hub, PanelShedulerHooks(panel), mainMutex};
};

}  // namespace

TEST_F(PowerOffUnderSheduler, HeldButtonCoolsOnceAndSwitchesOffWhenTheColumnHasCooled) {
    StartHot();
    Button(true);
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(Pass(), 2);
    }
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 1u);
    EXPECT_EQ(CountOf("MenuCommandResult 10 0 9 1\n"), 1u);
    EXPECT_EQ(Notices(9, 0), 1u);
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_COOLING);
        // A method run takes the channel out of cooling; the next pass sends it back.
        chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    }
    Pass();
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_COOLING);
    }
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 2u);
    EXPECT_EQ(PowerOffs(), 0u);

    // The simulated oven cools; the bus thread brings each reading in.
    const float before = CoolUntilPowerOff(600);
    ASSERT_GE(PowerOffs(), 1u);
    std::lock_guard<platform::Mutex> model(mainMutex);
    EXPECT_GT(before, 40.5f);
    EXPECT_LE(Column(), 40.5f);
    EXPECT_FALSE(platform->SimulatedSignals().PowerOffs().front().reboot);
    EXPECT_GE(Notices(1426, 1), 1u);
    EXPECT_EQ(CountOf("MenuCommandResult 10 0 9 1\n"), 1u);
}

TEST_F(PowerOffUnderSheduler, NewPressWhileStillHotSwitchesOffAtOnce) {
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
    std::lock_guard<platform::Mutex> model(mainMutex);
    EXPECT_GT(Column(), 100.0f);
}

TEST_F(PowerOffUnderSheduler, ShutdownFromAPcWhileHotCoolsThenSwitchesOff) {
    StartHot();
    {
        // The PC's reading thread runs the command under the model, between two bus passes.
        std::lock_guard<platform::Mutex> model(mainMutex);
        panel.RunCommand(TYPE_NULL, 0, 39, 0, 1);
        EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_COOLING);
        EXPECT_EQ(panel.PowerOffStatus().IsWhenCool(), 1);
    }
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 1u);
    const float before = CoolUntilPowerOff(600);
    ASSERT_EQ(PowerOffs(), 1u);
    std::lock_guard<platform::Mutex> model(mainMutex);
    EXPECT_GT(before, 40.5f);
    EXPECT_LE(Column(), 40.5f);
    EXPECT_EQ(Notices(1426, 1), 1u);
    EXPECT_EQ(CountOf("RUNNING COOLING\n"), 1u);
}
