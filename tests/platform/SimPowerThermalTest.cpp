/*
 * Tests of the power board's thermal model. Each zone's temperature follows a separate manual
 * clock that is passed to the board, while the bus keeps its own clock. ThermalRig sends relay,
 * heater, flap and valve commands as raw frames and moves the board's clock with Seconds. The
 * tests check that heaters heat only while the relay is on, and that the response is first order
 * toward about 450 degrees with a ten-minute time constant. They also cover flap venting against
 * coolant, the board's own measuring pace, and host options for ambient and disconnected heaters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimPowerBoard.h"

using platform::sim::SimPowerBoard;

namespace {

constexpr uint8_t kThermalAddress = 4;
// The column zone's index, taken from the options so the tests follow the board's own numbering.
constexpr uint8_t kColumn = platform::sim::SimPowerOptions::kColumnZone;
using Bytes = std::vector<uint8_t>;

// A power board whose zones follow a manual clock, spoken to in raw bus frames.
struct ThermalRig {
    platform::sim::ManualClock busClock;
    platform::sim::SimBus bus{busClock};
    // This clock starts at 1,000,000 microseconds and drives the zones. Seconds moves only this
    // clock, not busClock.
    platform::sim::ManualClock clock{1000000};
    SimPowerBoard* board = nullptr;

    explicit ThermalRig(platform::sim::SimPowerOptions options = {}) {
        platform::sim::SimBoardRecord record;
        record.uniqueNumber = 78;
        auto sim = std::make_unique<SimPowerBoard>(record, kThermalAddress, options, &clock);
        board = sim.get();
        bus.AddBoard(std::move(sim));
    }

    void Frame(uint8_t head, const Bytes& body) {
        platform::BusFrame frame;
        frame.bytes[0] = static_cast<uint8_t>(head | kThermalAddress);
        frame.bytes[1] = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), frame.bytes + 2);
        ASSERT_EQ(bus.Write(frame), 0);
    }
    // Command 10 with 255 and then 255 or 0 switches the heater relay on or off.
    void Relay(bool on) { Frame(0xC0, {10, 255, static_cast<uint8_t>(on ? 255 : 0)}); }
    void Heater(uint8_t channel, uint16_t output) {
        // The output goes high byte first; for example, 4095 is sent as 0x0F then 0xFF.
        Frame(0x80, {4, 7, channel, static_cast<uint8_t>(output >> 8), static_cast<uint8_t>(output)});
    }
    // Seconds are turned into microseconds and truncated; for example, 0.18 becomes 180000.
    void Seconds(double s) { clock.Advance(static_cast<uint64_t>(s * 1e6)); }
    // The counter of the heater's reading in one data read; -1 when the read brings none.
    int ReadingCounter(uint8_t heater) {
        platform::BusFrame frame;
        frame.bytes[0] = kThermalAddress;
        EXPECT_EQ(bus.Read(frame), 0);
        const uint8_t* body = frame.bytes + 2;
        for (size_t p = 0; p < frame.bytes[1]; p += body[p] + 1u) {
            // The same length-prefixed walk as a data read: body[p+1] is the type, body[p+2] the
            // heater and body[p+3] the series counter.
            if (body[p + 1] == 3 && body[p + 2] == heater) {
                return body[p + 3];
            }
        }
        return -1;
    }
};

TEST(SimPowerThermalTest, HeaterOutputsHeatOnlyWhileTheRelayIsOn) {
    ThermalRig rig;
    rig.Heater(kColumn, 4095);
    rig.Seconds(60);
    // With the relay off, a full heater output adds nothing, so the zone stays at its starting 25
    // degrees.
    EXPECT_DOUBLE_EQ(rig.board->Temperature(kColumn), 25.0);
    rig.Relay(true);
    rig.Seconds(60);
    // First order towards about 450 degrees with a ten-minute time constant.
    EXPECT_NEAR(rig.board->Temperature(kColumn), 25.0 + 425.0 * (1.0 - std::exp(-0.1)), 0.01);
    EXPECT_EQ(rig.board->HeaterOutput(kColumn), 4095u);
    // A disconnected heater stops heating even while its output stays set, so the zone cools from
    // where it was cut.
    rig.board->SetHeaterDisconnected(kColumn, true);
    const double cut = rig.board->Temperature(kColumn);
    rig.Seconds(60);
    EXPECT_LT(rig.board->Temperature(kColumn), cut);
}

TEST(SimPowerThermalTest, TheFlapVentsTheColumnAndCoolantCoolsItsZone) {
    ThermalRig shut;
    ThermalRig vented;
    ThermalRig cooled;
    for (ThermalRig* rig : {&shut, &vented, &cooled}) {
        rig->board->Zone(kColumn).SetTemperature(150.0);
    }
    // The flap's target is sent high byte first: 0x05, 0x14 is 1300, as FlapPosition then shows.
    vented.Frame(0x80, {3, 8, 0x05, 0x14});  // flap at 1300
    cooled.Frame(0xC0, {4, 1, 1});            // valve 0 open: the column's coolant
    for (ThermalRig* rig : {&shut, &vented, &cooled}) {
        rig->Seconds(120);
    }
    EXPECT_EQ(vented.board->FlapPosition(), 1300u);
    // 120 s for each rig. A shut column relaxes toward 25: 125 × e^−0.2 ≈ 102.3, so about 127.3
    // degrees. The vented one must fall below about 77.3, and the coolant must take its zone lower
    // still.
    EXPECT_LT(vented.board->Temperature(kColumn), shut.board->Temperature(kColumn) - 50.0);
    EXPECT_LT(cooled.board->Temperature(kColumn), vented.board->Temperature(kColumn));
    EXPECT_NEAR(shut.board->Temperature(kColumn), 25.0 + 125.0 * std::exp(-0.2), 0.01);
}

TEST(SimPowerThermalTest, TheBoardMeasuresAtItsOwnPace) {
    platform::sim::SimPowerOptions options;
    options.measureMicros = 500000;
    ThermalRig rig(options);
    std::vector<int> counters;
    // The board measures once per 0.5 s of its own clock. A read before the first measurement, or
    // with no new one since the last read, brings no reading (−1).
    for (int i = 0; i < 6; ++i) {
        rig.Seconds(0.18);
        counters.push_back(rig.ReadingCounter(0));
    }
    // 0.18 s apart: new readings at 0.54, 0.72 (no), 1.08 s...
    EXPECT_EQ(counters, (std::vector<int>{-1, -1, 0, -1, -1, 1}));
}

TEST(SimPowerThermalTest, HostRowSetsAmbientAndADisconnectedHeater) {
    platform::sim::CaptureConsole console;
    char scratch[] = "/tmp/simthermal-XXXXXX";
    const std::string dataDir = ::mkdtemp(scratch);
    const char* argv[] = {"unit", "--data-dir", dataDir.c_str(), "--board", "9:2:0:6:heateroff13", "--ambient", "9:18.5"};
    const auto options = platform::sim::ParseSimOptions(7, argv);
    ASSERT_TRUE(options.has_value());
    // The heateroff13 word sets bit 13 of the disconnected mask, 1 << 13 = 8192.
    EXPECT_EQ(options->busBoards[0].power.disconnected, 1u << 13);
    EXPECT_DOUBLE_EQ(options->busBoards[0].power.ambient, 18.5);
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform sim(*options, clock, console);
    auto* power = dynamic_cast<SimPowerBoard*>(sim.SimulatedBus().FindBoard(9));
    ASSERT_NE(power, nullptr);
    // Ambient 18.5 for board 9 is the column's starting temperature as well.
    EXPECT_DOUBLE_EQ(power->Temperature(kColumn), 18.5);
    std::filesystem::remove_all(dataDir);
}

}  // namespace
