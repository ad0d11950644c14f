// Power-off of a hot unit on the simulated platform: the power module read pass by pass on a stepped
// clock, the column's temperature from the simulated oven, the power button on the simulated signals board.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "control/PowerOffRig.h"
#include "platform/Clock.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimThreads.h"
#include "services/FileWriter.h"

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
    void StartHot(double column = 120.0) {
        ASSERT_NE(oven, nullptr);
        oven->Zone(CPowerModule::kColumnHeater).SetTemperature(column);
        power->Run();
        for (int i = 0; i < 5; ++i) {
            Pass();
        }
        ASSERT_NE(chrom.GetColumnSingleTherm(), nullptr);
        ASSERT_NEAR(chrom.GetColumnSingleTherm()->GetThermostat()->GetTemperature(), column, 0.5);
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

namespace {

class PowerOffSavesFirst;

// How the unit is switched off: the column it has, the steps before, then the step that sends the power-off.
struct SwitchOff {
    const char* name;
    double column;
    std::function<void(PowerOffSavesFirst&)> before;
    std::function<void(PowerOffSavesFirst&)> last;
};
void PrintTo(const SwitchOff& c, std::ostream* out) { *out << c.name; }

class PowerOffSavesFirst : public PowerOffScenario, public ::testing::WithParamInterface<SwitchOff> {
public:
    using PowerOffScenario::Pass;
    void Press() {
        Button(true);
        Pass();
    }
};

}  // namespace

// The counters kept at a power-off are written by the card's worker; the power goes only once they are on
// the card, never with their write still queued.
TEST_P(PowerOffSavesFirst, ThePowerOffWaitsUntilTheCountersAreOnTheCard) {
    const SwitchOff& c = GetParam();
    platform::sim::SimFileSystem& card = platform->SimulatedFiles();
    panel.Wiring().fileSystem = &card;
    StartHot(c.column);
    c.before(*this);
    ASSERT_EQ(PowerOffs(), 0u);
    std::vector<size_t> powerOffsAtSyncs;
    card.SetSyncHook([&] { powerOffsAtSyncs.push_back(PowerOffs()); });
    platform::SteadyClock clock;
    platform::sim::SimThreads threads;
    FileWriter& writer = panel.GetFileWriter();
    ASSERT_TRUE(writer.Start(clock, threads, mainMutex));
    // The worker is held in a job of its own, as a slow card holds it.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        writer.Run([opened] { opened.wait(); }, nullptr);
        chrom.GetChannel(0).SetCounter(41);
        c.last(*this);
    }
    EXPECT_EQ(PowerOffs(), 0u) << "the power-off went with the counters still queued";
    gate.set_value();
    writer.Stop();
    ASSERT_EQ(PowerOffs(), 1u);
    EXPECT_FALSE(powerOffsAtSyncs.empty());
    EXPECT_EQ(powerOffsAtSyncs, std::vector<size_t>(powerOffsAtSyncs.size(), 0u));
    std::string counters;
    ASSERT_TRUE(card.ReadFile("/mnt/mmc/Archs/3.ini", counters));
    EXPECT_NE(counters.find("\nCounter=41\n"), std::string::npos) << counters;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, PowerOffSavesFirst,
    ::testing::Values(SwitchOff{"CoolButton", 30.0, [](PowerOffSavesFirst&) {},
                                [](PowerOffSavesFirst& unit) { unit.Press(); }},
                      SwitchOff{"SecondPressWhileCooling", 120.0,
                                [](PowerOffSavesFirst& unit) {
                                    unit.Press();
                                    unit.Button(false);
                                    unit.Pass();
                                },
                                [](PowerOffSavesFirst& unit) { unit.Press(); }},
                      SwitchOff{"PcShutdownWhenCool", 30.0, [](PowerOffSavesFirst&) {},
                                [](PowerOffSavesFirst& unit) { unit.panel.RunCommand(TYPE_NULL, 0, 39, 0, 1); }}),
    [](const ::testing::TestParamInfo<SwitchOff>& info) { return std::string(info.param.name); });
