/*
 * Tests ComPorts port handling: ports 0 to 3 keep the mode and programming flag set on them, while
 * others read back 0 and print console errors.
 */
#include "instrument/ComPorts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {

TEST(ComPortsTest, PortsZeroToThree) {
    struct Case {
        uint8_t port;
        bool valid;
    };
    // 3 and 4 are the last valid and first invalid port; 255 is the top of the uint8_t range.
    for (const Case c : {Case{0, true}, Case{3, true}, Case{4, false}, Case{255, false}}) {
        platform::sim::CaptureConsole console;
        ComPorts ports;
        ports.SetComPortMode(c.port, 5);
        ports.SetExtDevProgramming(c.port, 1);
        EXPECT_EQ(ports.GetComPortMode(c.port), c.valid ? 5 : 0) << int{c.port};
        EXPECT_EQ(ports.GetExtDevProgramming(c.port), c.valid ? 1 : 0) << int{c.port};
        const std::string port = std::to_string(c.port);
        // An invalid port logs only the mode set and get; the programming calls print nothing.
        const std::vector<std::string> lines =
            c.valid ? std::vector<std::string>{}
                    : std::vector<std::string>{"CPanel::SetComPortMode ERROR " + port + " 5",
                                               "CPanel::GetComPortMode ERROR " + port};
        EXPECT_EQ(console.Lines(), lines) << int{c.port};
    }
}

TEST(ComPortsTest, AnyProgrammingRequestEndsTheRunningState) {
    // Port 9 is out of range, yet it still resets state 4 to 0, as port 0 does.
    for (uint8_t port : {0, 9}) {
        ComPorts ports;
        ports.SetExtDevProgState(4);
        ports.SetExtDevProgramming(port, 0);
        EXPECT_EQ(ports.GetExtDevProgState(), 0) << int{port};
    }
}

}  // namespace
