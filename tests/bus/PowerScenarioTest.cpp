// A power module on the simulated power board as the host program places it: started, then read the way the
// bus scheduler reads it, until the model holds what the board is fitted with.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// This value and the address below both appear in the --board argument of the fixture, and
// FindBoard looks the board up by this value.
constexpr uint32_t kPowerUnique = 0x200;
constexpr uint8_t kScenarioPowerAddress = 2;
// 90000 µs = 90 ms is added to the manual clock before every read.
constexpr uint64_t kReadMicros = 90000;

class PowerScenario : public ::testing::Test {
protected:
    PowerScenario() {
        char pattern[] = "/tmp/powerscenario-XXXXXX";
        // mkdtemp fills in the XXXXXX of the pattern in place; the resulting path is removed in
        // the destructor with remove_all.
        dataDir = ::mkdtemp(pattern);
        const char* args[] = {"chromunit", "--data-dir", dataDir.c_str(), "--board", "0x200:2:0:2"};
        options = platform::sim::ParseSimOptions(static_cast<int>(std::size(args)), args);
        platform = std::make_unique<platform::sim::SimPlatform>(*options, clock, console);
        // dynamic_cast gives null if the found board is not a SimPowerBoard, which the first test
        // asserts against.
        board = dynamic_cast<platform::sim::SimPowerBoard*>(platform->SimulatedBus().FindBoard(kPowerUnique));

        chrom.AddChannel(CChannel(nullptr));
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        // Created after the platform because it needs the platform's bus. Declared last among the
        // members, so it is destroyed first, before the hub and model it points at.
        power = std::make_unique<CPowerModule>(platform->GetBus(), kScenarioPowerAddress, busMutex, &hub);
        power->SetBoardUniqueNumber(kPowerUnique);
    }
    ~PowerScenario() override { std::filesystem::remove_all(dataDir); }

    // One data read of the scheduler's step.
    int16_t Read() {
        clock.Advance(kReadMicros);
        // Holds the bus mutex only for the one ReadData call, the same way the scheduler's step
        // holds it.
        std::lock_guard<platform::Mutex> lock(busMutex);
        return power->ReadData();
    }
    std::vector<uint32_t> EventCodes() {
        std::vector<uint32_t> codes;
        for (const MessageRecord& record : bustest::DrainEvents(events)) {
            codes.push_back(record.code);
        }
        return codes;
    }

    std::string dataDir;
    platform::sim::CaptureConsole console;
    // The clock starts at 1,000,000 µs, so the first Read sees 1,090,000.
    platform::sim::ManualClock clock{1000000};
    std::optional<platform::sim::SimOptions> options;
    std::unique_ptr<platform::sim::SimPlatform> platform;
    platform::sim::SimPowerBoard* board = nullptr;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    std::unique_ptr<CPowerModule> power;
};

}  // namespace

TEST_F(PowerScenario, StartedBoardFillsTheModel) {
    ASSERT_NE(board, nullptr);
    board->Zone(0).SetTemperature(151.25);
    board->Zone(3).SetTemperature(-20.5);
    board->Zone(13).SetTemperature(80.0);
    power->Run();
    for (int i = 0; i < 5; ++i) {
        // Five reads after Run are enough for every configuration step: the pending count reaches
        // 0, and the status and tap-group reports are each asked for only once.
        ASSERT_EQ(Read(), 0);
    }

    // The board's defaults: valves 0-3, heaters 0-5 and the column on 13, taps 0 and 1.
    EXPECT_EQ(chrom.GetClapansCount(), 4);
    EXPECT_EQ(chrom.GetThermostatsCount(), 7);
    EXPECT_EQ(chrom.GetTapsCount(), 2);
    EXPECT_EQ(chrom.GetDoorsCount(), 1);
    CSingleTherm* column = chrom.GetColumnSingleTherm();
    ASSERT_NE(column, nullptr);
    ASSERT_NE(column->GetThermostat(), nullptr);
    EXPECT_EQ(column->GetThermostat()->GetHeaterNumber(), CPowerModule::kColumnHeater);
    EXPECT_EQ(column->GetThermostat()->GetHeaterPower(), 2000);
    EXPECT_EQ(column->GetThermostat()->GetPowerLimit(), 2000);
    EXPECT_EQ(column->GetPowerFlag(), 1);

    EXPECT_EQ(power->GetConfigPending(), 0);
    EXPECT_TRUE(power->IsConfigured());
    EXPECT_EQ(power->GetVersion(), "SimPowerBoard 1.05.123");
    EXPECT_EQ(board->CountReports(CPowerModule::kReportStatus), 1);
    EXPECT_EQ(board->CountReports(CPowerModule::kReportTapGroups), 1);
    // The sensor setting follows the configuration report, then the two reports are asked for.
    const std::vector<std::vector<uint8_t>> commands = board->Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[commands.size() - 3], (std::vector<uint8_t>{13, 15, 0xFF, 0x3F, 0x00, 0x03}));
    EXPECT_EQ(commands.back(), (std::vector<uint8_t>{3, 19}));

    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom.GetThermostat(i);
        // Every thermostat, including the zone set to −20.5, must match its board zone within 0.01
        // degree.
        EXPECT_NEAR(thermostat->GetTemperature(), board->Zone(thermostat->GetHeaterNumber()).Temperature(), 0.01)
            << int{thermostat->GetHeaterNumber()};
    }
    // At rest in position 0, as the board reports them.
    EXPECT_EQ(chrom.GetTap(0)->GetHWPosition(), 2);
    EXPECT_EQ(chrom.GetClapan(0)->GetHWPosition(), 2);
    EXPECT_TRUE(EventCodes().empty());
}

TEST_F(PowerScenario, StoppedFanPostsOnceAndTakesTheColumnsPower) {
    power->Run();
    for (int i = 0; i < 3; ++i) {
        Read();
    }
    CSingleTherm* column = chrom.GetColumnSingleTherm();
    ASSERT_NE(column, nullptr);
    EventCodes();
    board->SetFanStopped(true);
    // Three reads with the fan stopped post 1508 only once and take the power flag away from the
    // column.
    for (int i = 0; i < 3; ++i) {
        Read();
    }
    EXPECT_EQ(EventCodes(), std::vector<uint32_t>{1508});
    EXPECT_EQ(column->GetPowerFlag(), 0);
    board->SetFanStopped(false);
    // A single read after the fan restarts restores the flag, and no event is posted for the
    // recovery.
    Read();
    EXPECT_EQ(column->GetPowerFlag(), 1);
    EXPECT_TRUE(EventCodes().empty());
}
