// The sending side of the simulated accessory: what it announces by its profile, and its knobs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/PeripheralFrame.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAccessory.h"
#include "platform/sim/SimSerialPorts.h"

namespace sim_accessory_sending_test {

using Payload = std::vector<uint8_t>;
using Payloads = std::vector<Payload>;

class SimAccessorySendingTest : public ::testing::Test {
protected:
    SimAccessorySendingTest() : accessory(ports, "/dev/ttyS4", clock) {
        near = ports.Open("/dev/ttyS4");
        platform::SerialSettings settings;
        ports.Configure(near, settings);
    }
    ~SimAccessorySendingTest() override { ports.Close(near); }

    void Send(const Payload& payload) {
        PeripheralFrame frame;
        BuildPeripheralFrame(frame, payload.data(), payload.size());
        ASSERT_EQ(ports.Write(near, frame.Data, frame.Count()), frame.Count());
    }
    // What the accessory wrote, as the unit's assembler finds it; acknowledgements left out.
    Payloads Received() {
        uint8_t bytes[4096];
        Payloads found;
        for (;;) {
            const ssize_t n = ports.Read(near, bytes, sizeof bytes);
            if (n <= 0) {
                return found;
            }
            std::vector<PeripheralCadr> cadrs(kPeripheralCadrs);
            const int count = AssemblePeripheralFrames(carry, bytes, static_cast<size_t>(n), cadrs.data());
            for (int i = 0; i < count; ++i) {
                if (cadrs[i].Data[0] != 0) {
                    found.emplace_back(cadrs[i].Data, cadrs[i].Data + cadrs[i].Length);
                }
            }
        }
    }
    // One second on, one look at the line.
    Payloads Second() {
        clock.Advance(platform::sim::SimAccessory::kAnnounceMicros);
        accessory.Step();
        return Received();
    }

    platform::sim::ManualClock clock;
    platform::sim::SimSerialPorts ports;
    platform::sim::SimAccessory accessory;
    PeripheralCarry carry;
    int near = -1;
};

TEST_F(SimAccessorySendingTest, WithoutATypeCodeItOnlyListens) {
    accessory.Step();
    EXPECT_TRUE(Second().empty());
}

TEST_F(SimAccessorySendingTest, AnnouncesItselfAndItsValuesOnceASecond) {
    accessory.SetTypeCode(1);
    accessory.Step();
    EXPECT_EQ(Received(), (Payloads{{2, 1, 0}, {3, 0, 200, 0x03, 0xE8}}));
    accessory.Step();
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(Second().size(), 2u);
}

TEST_F(SimAccessorySendingTest, GasSamplerTapFollowsItsMethod) {
    accessory.SetTypeCode(1);
    accessory.Step();
    Received();
    Send({3, 0, 1, 0x00, 0xDC, 0, 10, 0, 20});  // tap 22.0 degrees
    uint16_t tap = 0;
    for (int second = 0; second < 3; ++second) {
        const Payloads frames = Second();
        ASSERT_EQ(frames.size(), 2u);
        tap = static_cast<uint16_t>(frames[1][1] << 8 | frames[1][2]);
    }
    EXPECT_EQ(tap, 220);
}

TEST_F(SimAccessorySendingTest, LiquidSamplerSeriesStartsOnReadyAndEndsAfterItsInjections) {
    accessory.SetTypeCode(10);
    accessory.Step();
    Received();
    accessory.StartSeries(2);
    const auto state = [this](uint8_t code) {
        Send({1, code, 0});
        accessory.Step();
        Payloads out;
        for (const Payload& p : Received()) {
            if (p[0] != 2 && p[0] != 3) {
                out.push_back(p);
            }
        }
        return out;
    };
    EXPECT_TRUE(state(1).empty());
    EXPECT_EQ(state(3), (Payloads{{1, 0, 0}}));
    EXPECT_TRUE(state(5).empty());
    EXPECT_EQ(state(7), (Payloads{{5, 0, 0x12, 0x34}}));
    EXPECT_EQ(state(3), (Payloads{{1, 0, 1}}));
    EXPECT_TRUE(state(5).empty());
    EXPECT_EQ(state(3), (Payloads{{5, 1, 0x12, 0x34}, {1, 2, 0}}));
    EXPECT_TRUE(state(3).empty());
}

TEST_F(SimAccessorySendingTest, Knobs) {
    accessory.SetTypeCode(20);
    accessory.Step();
    const Payloads first = Received();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], (Payload{2, 20, 0}));
    EXPECT_EQ(first[1].size(), 11u);
    EXPECT_EQ(first[2].size(), 12u);  // its configuration, once

    accessory.SetAlarm(true);
    EXPECT_EQ(Second()[0], (Payload{2, 20, 1}));
    accessory.SetAlarm(false);
    accessory.SetErrorCode(4);
    EXPECT_EQ(Second()[0], (Payload{2, 20, 4}));
    accessory.SetSilent(true);
    accessory.RequestMethod(1, 2, 3, 4);
    EXPECT_TRUE(Second().empty());
    accessory.SetSilent(false);
    accessory.RequestMethod(1, 2, 3, 4);
    EXPECT_EQ(Second(), (Payloads{{2, 20, 4}, {1, 1, 1, 2, 3, 4}, {3, 120, 0, 0, 0, 25, 0, 0, 0, 3, 0}}));
    accessory.SetTypeCode(19);
    EXPECT_EQ(Second()[0], (Payload{2, 19, 0}));
    EXPECT_EQ(accessory.TypeCode(), 19);
}

TEST(SimAccessoryProfiles, ByCodeAndShortName) {
    using platform::sim::FindSimAccessoryProfile;
    ASSERT_NE(FindSimAccessoryProfile("GAS"), nullptr);
    EXPECT_EQ(FindSimAccessoryProfile("GAS")->code, 1);
    EXPECT_EQ(FindSimAccessoryProfile("HS")->code, 20);
    EXPECT_EQ(FindSimAccessoryProfile(uint8_t{21})->code, 21);
    EXPECT_EQ(FindSimAccessoryProfile("gas"), nullptr);
    EXPECT_EQ(FindSimAccessoryProfile(uint8_t{3}), nullptr);
    EXPECT_STREQ(platform::sim::SimAccessoryDevice(1), "/dev/ttyS4");
    EXPECT_EQ(platform::sim::SimAccessoryDevice(4), nullptr);
}

}  // namespace sim_accessory_sending_test
