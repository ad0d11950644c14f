/*
 * Tests of SimValve, simulated valves that answer text command lines on the far end of a simulated
 * serial port. The fixture makes the valve on "/dev/ttyS4" and opens the unit's near end. Ask
 * writes a line with its CR, steps the valve once and drains every reply without blocking. Travel
 * advances the clock by the default travel time and steps again, which lets a GO command finish.
 * The tests cover a single valve, valves with IDs in both reply styles, a valve without an ID,
 * parsing of --valve values, and placement by SimPlatform with operator silencing.
 */
#include "platform/sim/SimValve.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "link/ValveAnswers.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimSerialPorts.h"

namespace sim_valve_test {

using platform::sim::SimValveSetup;

// Packs the reply into the line struct the link's parsers read, so the tests check what the unit
// would make of it; Length holds the byte count.
PeripheralCadr AsLine(const std::string& text) {
    PeripheralCadr line{};
    line.Length = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), line.Data);
    return line;
}

// The unit's end of "/dev/ttyS4" and simulated valves on its far end, stepped by hand.
class SimValveTest : public ::testing::Test {
protected:
    void Make(const SimValveSetup& setup) {
        valve = std::make_unique<platform::sim::SimValve>(ports, "/dev/ttyS4", clock, setup);
        near = ports.Open("/dev/ttyS4");
    }
    ~SimValveTest() override {
        // The valve is destroyed first, then the near end is closed.
        valve.reset();
        ports.Close(near);
    }

    // Writes the line with its CR, lets the valve look at the line, and answers what it wrote back.
    std::string Ask(const std::string& line) {
        const std::string bytes = line + "\r";
        EXPECT_EQ(ports.Write(near, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        valve->Step();
        std::string answer;
        char buffer[256];
        for (;;) {
            // MSG_DONTWAIT makes recv return at once when nothing is queued, so the loop ends on
            // an empty port or an error instead of blocking.
            const ssize_t n = ::recv(near, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            answer.append(buffer, static_cast<size_t>(n));
        }
        return answer;
    }
    void Travel() {
        // Uses the default travel time, which is right only for setups that keep the default
        // travelMicros, as every setup in these tests does.
        clock.Advance(SimValveSetup{}.travelMicros);
        valve->Step();
    }

    platform::sim::ManualClock clock;
    platform::sim::SimSerialPorts ports;
    std::unique_ptr<platform::sim::SimValve> valve;
    int near = -1;
};

TEST_F(SimValveTest, SingleValveAnswersVersionCountAndPositionAndMovesAfterItsTravel) {
    Make({.mode = 1, .positions = 8});
    // A mode-1 valve gives no answer to this line.
    EXPECT_EQ(Ask("0ID*"), "");
    EXPECT_EQ(Ask("VR"), "V2.10\r14.03.2024\r");
    EXPECT_EQ(Ask("NP"), "NP=8\r");
    EXPECT_EQ(Ask("CP"), "CP=1\r");
    // GO gives no answer, and the position does not change until the travel time has passed.
    EXPECT_EQ(Ask("GO3"), "");
    EXPECT_EQ(Ask("CP"), "CP=1\r");
    Travel();
    EXPECT_EQ(Ask("CP"), "CP=3\r");
    // Replies count positions from 1 and Position from 0, so CP=3 is position 2.
    EXPECT_EQ(valve->Position(0), 2);
    // Beyond its positions it stays.
    Ask("GO9");
    Travel();
    EXPECT_EQ(valve->Position(0), 2);
    // SetSilent(true) with no index silences the valve entirely.
    valve->SetSilent(true);
    EXPECT_EQ(Ask("CP"), "");
}

TEST_F(SimValveTest, ValvesWithIdsAnswerInBothStylesAsTheUnitReadsThem) {
    struct Case {
        bool compact;
        const char* cpA;
        const char* vr;
    };
    const Case cases[] = {
        {false, "3 CP=\"A\"\r", "3 V2.10\r3 14.03.2024\r"},
        {true, "3CPA\r", "314.03.2024;\r3--;\r3V2.10;\r"},
    };
    for (const Case& c : cases) {
        Make({.mode = 2, .ids = {3, 5}, .compact = c.compact});
        // Mode 2 with IDs 3 and 5: only lines starting with a configured ID are answered, so 1ID
        // gets nothing.
        EXPECT_EQ(Ask("3ID"), c.compact ? "3ID=3\r" : "3 ID=3\r");
        EXPECT_EQ(Ask("1ID"), "");
        EXPECT_EQ(Ask("3VR"), c.vr);
        const std::string a = Ask("3CP");
        EXPECT_EQ(a, c.cpA);
        // Position A reads as no B position with ID 3. After GOB and its travel the first valve is
        // at position 1, while the second keeps 0.
        EXPECT_EQ(LineHasBPosition(AsLine(a)), 0);
        EXPECT_EQ(LineValveId(AsLine(a)), 3);
        Ask("3GOB");
        Travel();
        const std::string b = Ask("3CP");
        EXPECT_EQ(LineHasBPosition(AsLine(b)), 1) << b;
        EXPECT_EQ(valve->Position(0), 1);
        EXPECT_EQ(valve->Position(1), 0);
        // The valve and near end are torn down so the next case's Make starts on a fresh pair.
        valve.reset();
        ports.Close(near);
    }
}

TEST_F(SimValveTest, ValveWithoutAnIdAnswersWithoutADigitUntilGivenOne) {
    Make({.mode = 2, .ids = {SimValveSetup::kNoId, 4}});
    const std::string answer = Ask("ID");
    // The valve set with kNoId answers NOID, which the link reads as kNoValveId.
    EXPECT_EQ(answer, "NOID\r");
    EXPECT_EQ(LineValveId(AsLine(answer)), kNoValveId);
    // A bare ID command gives the valve without an ID the ID 0.
    Ask("ID0");
    EXPECT_EQ(valve->Id(0), 0);
    EXPECT_EQ(Ask("0CP"), "0 CP=\"A\"\r");
    // A new ID by command; the old one is silent afterwards.
    Ask("4ID7");
    EXPECT_EQ(valve->Id(1), 7);
    EXPECT_EQ(Ask("4CP"), "");
    EXPECT_EQ(Ask("7CP"), "7 CP=\"A\"\r");
    // Silencing by index touches only that valve, so ID 0 still answers.
    valve->SetSilent(1, true);
    EXPECT_EQ(Ask("7CP"), "");
    EXPECT_EQ(Ask("0CP"), "0 CP=\"A\"\r");
}

TEST(SimValvePortTest, OptionValuesAndTheirUsage) {
    struct Case {
        const char* value;
        bool good;
        uint8_t port;
        uint8_t mode;
        std::vector<int> ids;
        bool compact;
    };
    // Values take the form PORT=MODE[,IDS][,STYLE]. Ports 0 to 2 pass while 3 and 12 fail, and
    // mode is 1 or 2. Mode 2 needs IDs, one digit each, with '-' for no ID. The style is compact
    // or spaced, and any further field fails.
    const Case cases[] = {
        {"1=2,123", true, 1, 2, {1, 2, 3}, false},
        {"0=1", true, 0, 1, {}, false},
        {"2=2,0-,compact", true, 2, 2, {0, SimValveSetup::kNoId}, true},
        {"0=1,spaced", true, 0, 1, {}, false},
        {"3=1", false, 0, 0, {}, false},
        {"1=3", false, 0, 0, {}, false},
        {"1=2", false, 0, 0, {}, false},
        {"1=2,1x", false, 0, 0, {}, false},
        {"1=2,12,tight", false, 0, 0, {}, false},
        {"1=1,compact,more", false, 0, 0, {}, false},
        {"12=1", false, 0, 0, {}, false},
        {"", false, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        platform::sim::SimValvePort parsed;
        ASSERT_EQ(platform::sim::ParseSimValvePort(c.value, parsed), c.good) << c.value;
        if (c.good) {
            EXPECT_EQ(parsed.port, c.port) << c.value;
            EXPECT_EQ(parsed.setup.mode, c.mode) << c.value;
            EXPECT_EQ(parsed.setup.ids, c.ids) << c.value;
            EXPECT_EQ(parsed.setup.compact, c.compact) << c.value;
        }
    }
}

TEST(SimValveOptionTest, HostProgramPlacesValvesAndTheOperatorSilencesThem) {
    platform::sim::CaptureConsole console;
    const char* const bad[] = {"chromunit", "--data-dir", "/tmp/simvalve-unused", "--valve", "1=9"};
    // A bad --valve value ends the command line read with status 2 and prints both the value and
    // the usage.
    EXPECT_EQ(platform::sim::ReadSimCommandLine(5, bad).exitStatus, 2);
    EXPECT_TRUE(console.Contains("--valve: bad value: 1=9"));
    EXPECT_TRUE(console.Contains("--valve PORT=MODE[,IDS][,STYLE]"));

    const char* const good[] = {"chromunit", "--data-dir", "/tmp/simvalve-unused", "--valve", "1=2,35,compact"};
    const auto options = platform::sim::ParseSimOptions(5, good);
    ASSERT_TRUE(options.has_value());
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    platform::sim::SimValve* valves = unit.ValveOnPort(1);
    ASSERT_NE(valves, nullptr);
    // Its thread looks at the line once and sleeps on the clock, which the test leaves where it is.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    // Port 1 is placed on "/dev/ttyS4".
    EXPECT_EQ(valves->Device(), "/dev/ttyS4");
    EXPECT_EQ(valves->ValveCount(), 2u);
    EXPECT_EQ(unit.ValveOnPort(0), nullptr);
    platform::sim::SimOperator operatorLines(unit);
    // The operator's valve line takes a port that has valves and on or off; another word or a port
    // without valves fails.
    EXPECT_TRUE(operatorLines.Execute("valve 1 silent on"));
    EXPECT_FALSE(operatorLines.Execute("valve 1 silent maybe"));
    EXPECT_FALSE(operatorLines.Execute("valve 0 silent on"));

    const int near = unit.SimulatedSerialPorts().Open("/dev/ttyS4");
    ASSERT_EQ(unit.SimulatedSerialPorts().Write(near, "3CP\r", 4), 4);
    valves->Step();
    char answer[16];
    // While silenced nothing comes back, so recv returns 0 or −1.
    EXPECT_LT(::recv(near, answer, sizeof answer, MSG_DONTWAIT), 1);
    EXPECT_TRUE(operatorLines.Execute("valve 1 silent off"));
    ASSERT_EQ(unit.SimulatedSerialPorts().Write(near, "3CP\r", 4), 4);
    valves->Step();
    // Unsilenced, the compact reply "3CPA\r" arrives as 5 bytes.
    EXPECT_EQ(::recv(near, answer, sizeof answer, MSG_DONTWAIT), 5);
    unit.SimulatedSerialPorts().Close(near);
}

}  // namespace sim_valve_test
