// Power-off of a hot unit on the simulated platform: the power module read pass by pass on a stepped
// clock, the column's temperature from the simulated oven, the power button on the simulated signals board.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "control/MessageQueue.h"
#include "control/Panel.h"
#include "control/PanelRig.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/ExtSignals.h"

namespace {

constexpr uint32_t kPowerUnique = 0x200;
constexpr uint8_t kPowerAddress = 2;
constexpr uint32_t kPassHundredths = 9;  // one bus pass of 90 ms

class PowerOffScenario : public ::testing::Test {
protected:
    PowerOffScenario() {
        char pattern[] = "/tmp/poweroffscenario-XXXXXX";
        dataDir = ::mkdtemp(pattern);
        const char* args[] = {"chromunit", "--data-dir", dataDir.c_str(), "--board", "0x200:2:0:2"};
        options = platform::sim::ParseSimOptions(static_cast<int>(std::size(args)), args);
        platform = std::make_unique<platform::sim::SimPlatform>(*options, running.ticks, console);
        oven = dynamic_cast<platform::sim::SimPowerBoard*>(platform->SimulatedBus().FindBoard(kPowerUnique));
        signals = std::make_unique<CExtSignals>(platform->GetSignals(), platform->GetSystemClock());

        chrom.AddChannel(CChannel(&running.clock));
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        auto module = std::make_unique<CPowerModule>(platform->GetBus(), kPowerAddress, busMutex, &hub);
        module->SetBoardUniqueNumber(kPowerUnique);
        module->SetType(kBoardPowerModule);
        power = module.get();
        boards.push_back(std::move(module));

        panel.SetChrom(&chrom);
        panel.SetGlobalTime(&running.clock);
        panel.SetDeviceList(&boards);
        panel.SetBusMutex(&busMutex);
        panel.SetExtSignals(signals.get());
        panel.SetPanelQueue(&messages);
    }
    ~PowerOffScenario() override {
        signals.reset();
        std::filesystem::remove_all(dataDir);
    }

    // One pass of the unit: the bus step reads the power module, then the main loop serves the button.
    uint8_t Pass() {
        running.AdvanceHundredths(kPassHundredths);
        {
            std::lock_guard<platform::Mutex> lock(busMutex);
            power->ReadData();
        }
        return panel.PowerButtonProcessing(current, nullptr);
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
    size_t CountOf(const std::string& piece) const { return panel_rig::CountOf(console, piece); }
    size_t PowerOffs() { return platform->SimulatedSignals().PowerOffs().size(); }
    void Button(bool pressed) { platform->SimulatedSignals().SetPowerButton(pressed); }

    std::string dataDir;
    platform::sim::CaptureConsole console;
    model_rig::RunningClock running{1000};
    std::optional<platform::sim::SimOptions> options;
    std::unique_ptr<platform::sim::SimPlatform> platform;
    platform::sim::SimPowerBoard* oven = nullptr;
    std::unique_ptr<CExtSignals> signals;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    PanelQueue messages;
    CAdapter hub;
    DeviceList boards;
    CPowerModule* power = nullptr;
    CPanel panel;
    CMenu2* current = nullptr;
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
