/*
 * Tests of the simulated power board, spoken to through a SimBus in raw frames. BoardRig puts one
 * board at address 4 on a bus driven by a manual clock and hands ownership to the bus. It keeps a
 * raw pointer so tests can set faults and read state directly. Its helpers send command frames,
 * status polls and data reads, and split a read's body into length-prefixed messages whose first
 * byte is the type. The tests cover the sensor code round trip, what every read carries, the
 * version reply, tap states, the status report and placement from the host command line.
 */
#include "platform/sim/SimPowerBoard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Pt100.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

using platform::sim::SimPowerBoard;

namespace {

constexpr uint8_t kSimPowerAddress = 4;
using Bytes = std::vector<uint8_t>;

struct BoardRig {
    platform::sim::ManualClock clock;
    platform::sim::SimBus bus{clock};
    // Borrowed from the bus, which owns the board through its unique_ptr; it stays valid for as
    // long as the rig's bus lives.
    SimPowerBoard* board = nullptr;

    explicit BoardRig(platform::sim::SimPowerOptions options = {}) {
        platform::sim::SimBoardRecord record;
        record.uniqueNumber = 77;
        auto sim = std::make_unique<SimPowerBoard>(record, kSimPowerAddress, options);
        // The pointer is taken before the move, since sim is empty once the bus has it.
        board = sim.get();
        bus.AddBoard(std::move(sim));
    }

    void Command(Bytes body) {
        platform::BusFrame frame;
        // The head byte 0xC0 ORed with the address makes this a command write. Byte 1 holds the
        // body length and the body starts at byte 2, so the body must fit in the frame.
        frame.bytes[0] = static_cast<uint8_t>(0xC0 | kSimPowerAddress);
        frame.bytes[1] = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), frame.bytes + 2);
        ASSERT_EQ(bus.Write(frame), 0);
    }
    // The reply of one status poll: its length and bytes.
    Bytes Poll() {
        platform::BusFrame frame;
        frame.bytes[0] = static_cast<uint8_t>(0x40 | kSimPowerAddress);
        EXPECT_EQ(bus.Read(frame), 0);
        // The reply's length comes from byte 1 of the frame the bus filled in.
        return Bytes(frame.bytes + 2, frame.bytes + 2 + frame.bytes[1]);
    }
    // The messages of one data read, each as {type, payload...}.
    std::vector<Bytes> Read() {
        platform::BusFrame frame;
        frame.bytes[0] = kSimPowerAddress;
        EXPECT_EQ(bus.Read(frame), 0);
        std::vector<Bytes> messages;
        const uint8_t* body = frame.bytes + 2;
        // Each message is a length byte followed by that many bytes, so p steps by length plus
        // one. For example, the body {3,a,b,c,2,d,e} gives {a,b,c} and then {d,e}.
        for (size_t p = 0; p < frame.bytes[1]; p += body[p] + 1u) {
            messages.emplace_back(body + p + 1, body + p + 1 + body[p]);
        }
        return messages;
    }
    // The first message of the type (and sub-kind) in the next read; empty when there is none.
    Bytes ReadMessage(uint8_t type, int sub = -1) {
        for (const Bytes& m : Read()) {
            // A negative sub matches any message of the type; otherwise the second byte must equal
            // it as well.
            if (m[0] == type && (sub < 0 || m[1] == sub)) {
                return m;
            }
        }
        return {};
    }
};

}  // namespace

TEST(SimPowerBoardTest, SensorCodeReadsBackAsTheZoneTemperature) {
    for (double t : {-150.0, 0.0, 25.0, 36.6, 199.99, 350.0, 455.5}) {
        // The code is scaled to milliohms and truncated to an integer before conversion, so the
        // check also covers that rounding across the whole range.
        const uint32_t milliohms = static_cast<uint32_t>(static_cast<float>(SimPowerBoard::SensorCode(t)) * 0.953674216);
        EXPECT_NEAR(SensorCodeToTemperature(milliohms), t, 0.01) << t;
    }
}

TEST(SimPowerBoardTest, EveryReadCarriesReadingsAmbientAndFan) {
    BoardRig rig;
    rig.board->Zone(13).SetTemperature(80.0);
    const auto first = rig.Read();
    const auto second = rig.Read();
    // Heaters 0-5 and 13, the ambient, the back-panel fan.
    ASSERT_EQ(first.size(), 9u);
    // Message 6 is heater 13's reading: type 3, heater 13, series counter 0, then four code bytes,
    // which are built into a number below.
    EXPECT_EQ(first[6], (Bytes{3, 13, 0, first[6][3], first[6][4], first[6][5], first[6][6]}));
    EXPECT_EQ(second[6][2], 1);  // the series counter rises
    // The code bytes are little-endian, lowest byte first.
    const uint32_t code = first[6][3] | first[6][4] << 8 | first[6][5] << 16 | first[6][6] << 24;
    EXPECT_EQ(code, SimPowerBoard::SensorCode(80.0));
    EXPECT_EQ(first[7][1], 24);
    // The fan message's second byte is 1 while the fan runs and 0 once SetFanStopped(true) is set.
    EXPECT_EQ(first[8], (Bytes{10, 1, 0}));
    rig.board->SetFanStopped(true);
    EXPECT_EQ(rig.Read()[8], (Bytes{10, 0, 0}));
}

TEST(SimPowerBoardTest, VersionAndConfigurationAfterTheVersionRequest) {
    platform::sim::SimPowerOptions options;
    options.sensorOption = 1;
    BoardRig rig(options);
    // Before command 2, no read carries a type-1 message.
    EXPECT_TRUE(rig.ReadMessage(1).empty());
    rig.Command({2});
    const auto messages = rig.Read();
    // Eleven messages: the usual nine, then the version at index 9 and the configuration at index
    // 10.
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(std::string(messages[9].begin() + 1, messages[9].end()), "SimPowerBoard 1.05.123");
    EXPECT_EQ(messages[10], (Bytes{6, 0x0F, 0x3F, 0x20, 0x03, 1}));
    // The configuration comes only in the first read after the request.
    EXPECT_TRUE(rig.ReadMessage(6).empty());
}

TEST(SimPowerBoardTest, TakenCommandsAndTapStates) {
    BoardRig rig;
    rig.Poll();
    rig.Command({7, 0x01, 0x00});  // tap 0 to position 1
    // A taken command leaves the poll reply empty; with SetRefusing on, the poll brings two bytes
    // instead.
    EXPECT_TRUE(rig.Poll().empty());
    const Bytes moving = rig.ReadMessage(4, 0);
    ASSERT_EQ(moving.size(), 9u);
    // The low two bits of the tap's state read 1 in the first read after the move and 3 in the
    // next one.
    EXPECT_EQ(moving[2] & 3, 1);
    const Bytes rest = rig.ReadMessage(4, 0);
    ASSERT_EQ(rest.size(), 9u);
    EXPECT_EQ(rest[2] & 3, 3);
    rig.board->SetRefusing(true);
    rig.Command({4, 0x01, 0x01});
    EXPECT_EQ(rig.Poll().size(), 2u);
    // A refused command leaves valve 0 at position 0.
    EXPECT_EQ(rig.board->ValvePosition(0), 0);
    rig.board->SetTapLost(0, true);
    const Bytes lost = rig.ReadMessage(4, 0);
    ASSERT_EQ(lost.size(), 9u);
    // A lost tap reads 0 in those bits.
    EXPECT_EQ(lost[2] & 3, 0);
}

TEST(SimPowerBoardTest, StatusReportFollowsRelayDoorAndLockOut) {
    BoardRig rig;
    rig.Command({3, 18});
    EXPECT_EQ(rig.ReadMessage(4, 2), (Bytes{4, 2, 0x60, 0x08}));
    rig.Command({10, 255, 255});
    rig.board->SetDoorOpen(true);
    rig.board->SetLockOut(true);
    // The relay command with both bytes 255, an open door and the lockout change both status bytes
    // of sub-kind 2.
    EXPECT_EQ(rig.ReadMessage(4, 2), (Bytes{4, 2, 0x63, 0x01}));
    rig.board->RaiseError(26, 1);
    // RaiseError(26, 1) comes back as a type-5 message carrying the source and then the code.
    EXPECT_EQ(rig.ReadMessage(5), (Bytes{5, 26, 1}));
}

TEST(SimPowerBoardTest, TheHostProgramPlacesItByItsRow) {
    platform::sim::CaptureConsole console;
    char scratch[] = "/tmp/simpower-XXXXXX";
    const std::string dataDir = ::mkdtemp(scratch);
    // Each --board row is found by its first field (FindBoard(9)), and a trailing word sets a
    // fault: door sets doorOpen, error26.1 sets errorSource 26.
    const char* argv[] = {"unit", "--data-dir", dataDir.c_str(), "--board", "9:2:0:6:door", "--board", "10:2:0:7:error26.1"};
    const auto options = platform::sim::ParseSimOptions(7, argv);
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->busBoards[0].doorOpen);
    EXPECT_EQ(options->busBoards[1].errorSource, 26);
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform sim(*options, clock, console);
    auto* power = dynamic_cast<SimPowerBoard*>(sim.SimulatedBus().FindBoard(9));
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->Record().hardVersion, SimPowerBoard::kHardVersion);
    const char* wrong[] = {"unit", "--data-dir", dataDir.c_str(), "--board", "9:3:0:6:door"};
    // The same row with 3 instead of 2 in the second field is rejected.
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, wrong).has_value());
    std::filesystem::remove_all(dataDir);
}
