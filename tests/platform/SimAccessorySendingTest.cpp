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
    // One look at the line; what the accessory sent of a series (its commands and data).
    Payloads SeriesOnly() {
        accessory.Step();
        Payloads out;
        for (const Payload& p : Received()) {
            if (p[0] == 1 || p[0] == 5) {
                out.push_back(p);
            }
        }
        return out;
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

// The series each sampler runs when the unit says "series on": per injection its preparation, then START
// once its channel is ready, the analysis followed by the unit's commands, and END after its method's count.
struct SeriesCase {
    const char* name;
    uint8_t code;
    Payload method;  // empty: none was sent
    int injections;
    uint64_t prepareMicros;
    bool dataFrames;
};

const SeriesCase kSeriesCases[] = {
    // Vials 1 to 2, one injection each, rinsed 3 s.
    {"liquid, two vials", 10, {3, 1, 2, 5, 1, 1, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0}, 2,
     platform::sim::SimAccessory::kLiquidPrepareMicros + 3000000, true},
    {"liquid, controlled, no method", 0, {}, 1, platform::sim::SimAccessory::kLiquidPrepareMicros, true},
    // Three injections, tap 20.0 degrees, sampling 4 s, analysis 60 s.
    {"gas, three injections", 1, {3, 0, 3, 0, 200, 0, 4, 0, 60}, 3,
     platform::sim::SimAccessory::kGasPrepareMicros + 4000000, false},
    {"gas, a method of no injections", 1, {3, 0, 0, 0, 200, 0, 0, 0, 0}, 1,
     platform::sim::SimAccessory::kGasPrepareMicros, false},
};

TEST_F(SimAccessorySendingTest, ASamplerToldSeriesOnRunsTheInjectionsOfItsMethodAndEnds) {
    for (const SeriesCase& c : kSeriesCases) {
        SCOPED_TRACE(c.name);
        accessory.SetTypeCode(c.code);
        accessory.Step();
        Received();
        if (!c.method.empty()) {
            Send(c.method);
        }
        Send({1, 3, 0});  // the channel is ready
        Send({2, 1});
        EXPECT_TRUE(SeriesOnly().empty());
        for (int n = 0; n < c.injections; ++n) {
            SCOPED_TRACE(n);
            // Preparing, it starts nothing; prepared, it starts once the channel shows itself ready.
            clock.Advance(c.prepareMicros - 1);
            EXPECT_TRUE(SeriesOnly().empty());
            if (n > 0) {
                clock.Advance(1);
                EXPECT_TRUE(SeriesOnly().empty()) << "started before the channel was ready again";
                Send({1, 3, 0});
            } else {
                clock.Advance(1);
            }
            EXPECT_EQ(SeriesOnly(), (Payloads{{1, 0, static_cast<uint8_t>(n)}}));
            // The analysis runs: nothing more until it ended, whatever the channel shows meanwhile.
            Send({2, 2});
            Send({1, 5, 0});
            clock.Advance(30000000);
            EXPECT_TRUE(SeriesOnly().empty());
            Send({2, 3});
            Send({1, 6, 1});
            Payloads expected;
            if (c.dataFrames) {
                expected.push_back({5, static_cast<uint8_t>(n), 0x12, 0x34});
            }
            if (n + 1 == c.injections) {
                expected.push_back({1, 2, 0});
            }
            EXPECT_EQ(SeriesOnly(), expected);
        }
        // Done: a ready channel and time bring no further start.
        Send({1, 3, 0});
        clock.Advance(60000000);
        EXPECT_TRUE(SeriesOnly().empty());
    }
}

TEST_F(SimAccessorySendingTest, SeriesOffTakesASamplerBackToIdleAtOnce) {
    for (const uint8_t code : {uint8_t{10}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(code));
        accessory.SetTypeCode(code);
        accessory.Step();
        Received();
        Send({1, 3, 0});
        // Off while it prepares: no start comes.
        Send({2, 1});
        EXPECT_TRUE(SeriesOnly().empty());
        Send({2, 0});
        clock.Advance(60000000);
        EXPECT_TRUE(SeriesOnly().empty());
        // Off while its injection is analysed: neither its data nor an end, and it starts nothing more.
        Send({2, 1});
        EXPECT_TRUE(SeriesOnly().empty());
        clock.Advance(60000000);
        ASSERT_EQ(SeriesOnly(), (Payloads{{1, 0, 0}}));
        Send({2, 2});
        Send({2, 0});
        Send({2, 3});
        Send({1, 3, 0});
        clock.Advance(60000000);
        EXPECT_TRUE(SeriesOnly().empty());
        // On again, a new series from its first injection.
        Send({2, 1});
        EXPECT_TRUE(SeriesOnly().empty());
        clock.Advance(60000000);
        EXPECT_EQ(SeriesOnly(), (Payloads{{1, 0, 0}}));
    }
}

TEST_F(SimAccessorySendingTest, OnlySamplersRunASeries) {
    accessory.SetTypeCode(20);
    accessory.Step();
    Received();
    Send({1, 3, 0});
    Send({2, 1});
    clock.Advance(60000000);
    EXPECT_TRUE(SeriesOnly().empty());
}

TEST_F(SimAccessorySendingTest, ASeriesStartedOnTheSamplerItselfRunsLikeOneTheUnitAsked) {
    accessory.SetTypeCode(10);
    accessory.Step();
    Received();
    Send({1, 3, 0});
    accessory.StartSeries(1);
    clock.Advance(platform::sim::SimAccessory::kLiquidPrepareMicros);
    EXPECT_EQ(SeriesOnly(), (Payloads{{1, 0, 0}}));
    Send({2, 2});
    Send({2, 3});
    EXPECT_EQ(SeriesOnly(), (Payloads{{5, 0, 0x12, 0x34}, {1, 2, 0}}));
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
