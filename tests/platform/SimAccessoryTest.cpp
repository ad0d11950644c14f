/*
 * Tests the receiving side of the simulated accessory over a simulated serial line. The fixture
 * opens the unit's end of the port the accessory serves and frames payloads with the peripheral
 * framing before writing them. It steps the accessory by hand on a manual clock and reads back
 * what it wrote through the unit's frame assembler. The tests cover recording and acknowledgement,
 * a frame broken or split across reads, a speed mismatch, the acknowledgement knobs and the
 * accessory's own thread.
 */
#include "platform/sim/SimAccessory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/PeripheralFrame.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimSerialPorts.h"

namespace {

using AccFrameBytes = std::vector<uint8_t>;

// The unit's end of "/dev/ttyS4" and a simulated accessory on its far end, stepped by hand.
class SimAccessoryTest : public ::testing::Test {
protected:
    SimAccessoryTest() : accessory(ports, "/dev/ttyS4", clock) {
        // The unit opens its end only once the accessory already holds the far end. Default
        // settings are what the accessory accepts from the start, as the speed test shows by
        // changing only the baud.
        near = ports.Open("/dev/ttyS4");
        platform::SerialSettings settings;
        ports.Configure(near, settings);
    }
    ~SimAccessoryTest() override { ports.Close(near); }

    // Frames the payload as the unit does and writes it to the line.
    void Send(const AccFrameBytes& payload) {
        PeripheralFrame frame;
        BuildPeripheralFrame(frame, payload.data(), payload.size());
        // The whole frame must go out in one write; a short write fails the test here.
        ASSERT_EQ(ports.Write(near, frame.Data, frame.Count()), frame.Count());
    }
    // The frames the accessory wrote back, as the unit's assembler finds them.
    std::vector<AccFrameBytes> Answers() {
        // Only one read of at most 1024 bytes is taken, so anything written beyond that stays on
        // the line for the next call.
        uint8_t bytes[1024];
        const ssize_t n = ports.Read(near, bytes, sizeof bytes);
        std::vector<AccFrameBytes> found;
        if (n <= 0) {
            return found;
        }
        // The carry keeps a partial frame between calls, so a frame split across two reads is
        // still assembled; `count` is how many frames were completed in these bytes.
        std::vector<PeripheralCadr> cadrs(kPeripheralCadrs);
        const int count = AssemblePeripheralFrames(carry, bytes, static_cast<size_t>(n), cadrs.data());
        for (int i = 0; i < count; ++i) {
            found.emplace_back(cadrs[i].Data, cadrs[i].Data + cadrs[i].Length);
        }
        return found;
    }

    // Declaration order matters: the clock and ports are built before the accessory that is handed
    // them in the constructor, and are destroyed after it.
    platform::sim::ManualClock clock;
    platform::sim::SimSerialPorts ports;
    platform::sim::SimAccessory accessory;
    PeripheralCarry carry;
    int near = -1;
};

// Five frames of types 1 to 5 are all recorded in order. Only types 2 to 5 are answered, each with
// {0, type}, so four acknowledgements come back and the type-1 frame gets none.
TEST_F(SimAccessoryTest, RecordsEveryFrameAndAcknowledgesCommandMethodDataAndConfiguration) {
    const std::vector<AccFrameBytes> sent = {
        {1, 8, 0}, {2, 3}, {3, 0x55, 0xAA, 7}, {4, 1}, {5, 1, 0, 2},
    };
    for (const auto& payload : sent) {
        Send(payload);
    }
    accessory.Step();
    EXPECT_EQ(accessory.Frames(), sent);
    EXPECT_EQ(accessory.FramesOfType(3), (std::vector<AccFrameBytes>{{3, 0x55, 0xAA, 7}}));
    EXPECT_EQ(Answers(), (std::vector<AccFrameBytes>{{0, 2}, {0, 3}, {0, 4}, {0, 5}}));
    EXPECT_EQ(accessory.AcksSent(), 4u);
    EXPECT_EQ(accessory.BadFrames(), 0u);
}

// The first step sees the broken prefix and two bytes of the good frame, and the frame is
// completed only in the second step. The accessory therefore has to keep partial bytes across
// steps and count the interrupted frame exactly once as bad.
TEST_F(SimAccessoryTest, AFrameSplitAcrossReadsAndABrokenOneBeforeIt) {
    PeripheralFrame frame;
    const AccFrameBytes payload{2, 1};
    BuildPeripheralFrame(frame, payload.data(), payload.size());
    const uint8_t broken[] = {0x55, 0x03, 0x02};  // cut off by the next start byte
    ports.Write(near, broken, sizeof broken);
    ports.Write(near, frame.Data, 2);
    accessory.Step();
    ports.Write(near, frame.Data + 2, frame.Count() - 2u);
    accessory.Step();
    EXPECT_EQ(accessory.Frames(), (std::vector<AccFrameBytes>{payload}));
    EXPECT_EQ(accessory.BadFrames(), 1u);
}

// Bytes sent at the unit's new speed are counted as lost rather than framed. Once SetBaud matches,
// the same payload comes through.
TEST_F(SimAccessoryTest, BytesAtAnotherSpeedAreLost) {
    platform::SerialSettings fast;
    fast.baud = 19200;
    ports.Configure(near, fast);
    Send({3, 1, 2});
    accessory.Step();
    EXPECT_TRUE(accessory.Frames().empty());
    EXPECT_GT(accessory.LostBytes(), 0u);
    accessory.SetBaud(19200);
    Send({3, 1, 2});
    accessory.Step();
    EXPECT_EQ(accessory.Frames().size(), 1u);
}

// Both frames are of type 2, and only one {0, 2} ever arrives, so a withheld acknowledgement is
// dropped, not postponed. A delayed one is due exactly 500000 µs after the step that received its
// frame.
TEST_F(SimAccessoryTest, AcknowledgementsCanBeWithheldOrDelayed) {
    accessory.SetWithholdAcks(true);
    Send({2, 0});
    accessory.Step();
    EXPECT_TRUE(Answers().empty());
    accessory.SetWithholdAcks(false);
    accessory.SetAckDelay(500000);
    Send({2, 1});
    accessory.Step();
    EXPECT_TRUE(Answers().empty());
    clock.Advance(499999);
    accessory.Step();
    EXPECT_TRUE(Answers().empty());
    clock.Advance(1);
    accessory.Step();
    EXPECT_EQ(Answers(), (std::vector<AccFrameBytes>{{0, 2}}));
}

// Start runs the accessory on a thread that sleeps on the manual clock between steps, and
// WaitForSleepers blocks until that thread is asleep. Advancing by one poll period wakes it for
// one step, so Frames() is read while it waits again. Stop must wake it from that wait, leaving no
// sleeper.
TEST_F(SimAccessoryTest, ItsThreadStepsOnTheClockAndStopsFromItsWait) {
    accessory.Start();
    ASSERT_TRUE(clock.WaitForSleepers(1));
    Send({5, 9});
    clock.Advance(platform::sim::SimAccessory::kPollMicros);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(accessory.Frames().size(), 1u);
    accessory.Stop();
    bool due = false;
    EXPECT_EQ(clock.Sleeping(due), 0);
}

}  // namespace
