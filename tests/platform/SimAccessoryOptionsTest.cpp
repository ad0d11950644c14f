// The host program's accessory options and the operator's accessory knobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

namespace sim_accessory_options_test {

// The program name and the required --data-dir are prepended, so each test passes only the options
// it is about.
platform::sim::SimCommandLine Read(std::vector<const char*> args) {
    args.insert(args.begin(), {"chromunit", "--data-dir", "/tmp/sim-accessory-options-unused"});
    return platform::sim::ReadSimCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(SimAccessoryOptions, PlacesByCodeOrNameAndTheUsualPair) {
    platform::sim::CaptureConsole console;
    // Port 1 is given by name, port 2 by number, and --accessories adds its own pair after them.
    const auto line = Read({"--accessory", "1=GAS", "--accessory", "2=21", "--accessories"});
    ASSERT_TRUE(line.options.has_value());
    std::vector<std::pair<int, int>> placed;
    for (const auto& row : line.options->accessories) {
        placed.emplace_back(row.port, row.code);
    }
    // Rows keep the order they were given: GAS becomes code 1, 21 stays 21, then the pair's {0, 0}
    // and {3, 20}.
    EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{{1, 1}, {2, 21}, {0, 0}, {3, 20}}));
}

TEST(SimAccessoryOptions, AWrongValueEndsWithTheUsage) {
    // Rejected values: port 4, an unknown name, code 3, a value without '=', a missing port or
    // code, and a port that is not a number.
    for (const char* value : {"4=GAS", "1=XX", "1=3", "1", "=1", "1=", "x=1"}) {
        SCOPED_TRACE(value);
        platform::sim::CaptureConsole console;
        const auto line = Read({"--accessory", value});
        EXPECT_FALSE(line.options.has_value());
        // Each rejected value gives no options, exit status 2 and a usage line on the console.
        EXPECT_EQ(line.exitStatus, 2);
        EXPECT_TRUE(console.Contains("usage:"));
    }
}

TEST(SimAccessoryOptions, OperatorKnobsReachTheAccessoryOfThePort) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    auto options = Read({"--accessory", "3=HS"}).options;
    ASSERT_TRUE(options.has_value());
    platform::sim::SimPlatform unit(*options, clock, console);
    platform::sim::SimAccessory* hs = unit.AccessoryOnPort(3);
    ASSERT_NE(hs, nullptr);
    // HS on port 3 reports type code 20, the same pair --accessories places there.
    EXPECT_EQ(hs->TypeCode(), 20);
    // Port 0 was not given an accessory, so it has none.
    EXPECT_EQ(unit.AccessoryOnPort(0), nullptr);

    platform::sim::SimOperator op(unit);
    // A code knob replaces the accessory's type code in place.
    EXPECT_TRUE(op.Execute("accessory 3 code 1"));
    EXPECT_EQ(hs->TypeCode(), 1);
    for (const char* line : {"accessory 3 error 4", "accessory 3 silent on", "accessory 3 silent off",
                             "accessory 3 alarm on"}) {
        EXPECT_TRUE(op.Execute(line)) << line;
    }
    // No accessory there, or a malformed line: said, and nothing changes.
    struct Case {
        const char* line;
        const char* said;
    };
    // Ports 0 and 4 get a "no accessory" line. A missing or non-numeric code, an unknown word,
    // code 200, or a non-numeric port gets "not a command".
    const Case cases[] = {
        {"accessory 0 code 2", "SimOperator: no accessory on port 0"},
        {"accessory 4 code 2", "SimOperator: no accessory on port 4"},
        {"accessory 3 code", "SimOperator: not a command: accessory 3 code"},
        {"accessory 3 code x", "SimOperator: not a command: accessory 3 code x"},
        {"accessory 3 silent maybe", "SimOperator: not a command: accessory 3 silent maybe"},
        {"accessory 3 volume 2", "SimOperator: not a command: accessory 3 volume 2"},
        {"accessory 3 code 200", "SimOperator: not a command: accessory 3 code 200"},
        {"accessory x code 2", "SimOperator: not a command: accessory x code 2"},
    };
    for (const Case& c : cases) {
        // The console is cleared first, so each case must print exactly its own single line.
        console.Clear();
        EXPECT_FALSE(op.Execute(c.line)) << c.line;
        EXPECT_EQ(console.Lines(), std::vector<std::string>{c.said}) << c.line;
    }
    // None of the refused lines changed the code set earlier by "accessory 3 code 1".
    EXPECT_EQ(hs->TypeCode(), 1);
}

}  // namespace sim_accessory_options_test
