/*
 * Drives the panel's I2C calls against a simulated bus and checks what lands on it. Display writes
 * go to the display slave, and the simulated rows show the text. Layout faults are counted, and
 * the console reports them once. Key reads return the queued key, and a short read loses no key. A
 * missing bus fails every call and is tried again on the next one. The fixture installs its bus
 * before each test and removes it after, so the panel functions never keep a bus from an earlier
 * test.
 */
#include "ui/I2CPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimI2CBus.h"

namespace {

using platform::sim::SimI2CBus;

class I2CPanelTest : public ::testing::Test {
protected:
    void SetUp() override { SetPanelI2CBus(&bus); }
    void TearDown() override { SetPanelI2CBus(nullptr); }

    // Returns the simulated display's bytes for one row as text, taken from a fresh snapshot so it
    // reflects every write made so far.
    std::string Row(int row) const {
        const SimI2CBus::State state = bus.Snapshot();
        const auto& bytes = state.rows[static_cast<size_t>(row)];
        return {bytes.begin(), bytes.end()};
    }

    platform::sim::CaptureConsole console;
    SimI2CBus bus;
};

}  // namespace

TEST_F(I2CPanelTest, DisplayWritesCarryTheAddressAndTrailerAndLandInTheirRow) {
    const std::string whole = "ABCDEFGHIJKLMNOPQRST";
    // The call returns the bytes sent: 2 header bytes, the 20 text bytes and 2 trailer bytes, 24
    // in all. The position is row times 32 plus column, here 2 * 32 + 0 = 64.
    EXPECT_EQ(ShowDisplay(whole.data(), 20, 2 * 32 + 0), 24);
    const std::string tail = "\x8F\xE0\xA8\xA2\xA5\xE2 01234567";  // 15 CP866 bytes
    ASSERT_EQ(tail.size(), 15u);
    // 15 text bytes plus the same 4 framing bytes give 19.
    EXPECT_EQ(ShowDisplay(tail.data(), 15, 1 * 32 + 5), 19);

    const std::vector<SimI2CBus::Transfer> sent = bus.Transfers();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].slave, SimI2CBus::kDisplaySlave);
    std::vector<uint8_t> expected{0x10, 0x40};
    expected.insert(expected.end(), whole.begin(), whole.end());
    expected.insert(expected.end(), {0xD1, 0xD1});
    EXPECT_EQ(sent[0].bytes, expected);
    EXPECT_EQ(sent[1].bytes.size(), 19u);
    // The second byte carries the position: 1 * 32 + 5 = 37 = 0x25, which is also the 0x40 seen in
    // the first transfer.
    EXPECT_EQ(sent[1].bytes[1], 0x25);

    EXPECT_EQ(Row(2), whole);
    // The text starts at column 5, so the row holds five untouched spaces ahead of it.
    EXPECT_EQ(Row(1), "     " + tail);
    EXPECT_EQ(Row(0), std::string(20, ' '));
    EXPECT_EQ(bus.Snapshot().layoutFaults, 0u);
}

TEST_F(I2CPanelTest, TextPastItsRowIsALayoutFaultSaidOnce) {
    const std::string text(16, 'x');
    // Columns 5 to 20 need 21 columns, but the row has 20.
    ShowDisplay(text.data(), 16, 5);  // columns 5-20: one too many
    ShowDisplay(text.data(), 16, 4 * 32);  // row 4 does not exist
    EXPECT_EQ(bus.Snapshot().layoutFaults, 2u);
    // Column 5 of row 0 is still blank, so the write that was too long put nothing on the display.
    EXPECT_EQ(bus.Snapshot().rows[0][5], ' ');
    // Two faults, but only one console line.
    EXPECT_EQ(console.Lines().size(), 1u);
}

TEST_F(I2CPanelTest, KeyReadGivesTheQueuedKeyOrNoneWhenTheReadComesShort) {
    ASSERT_TRUE(bus.PushKey(89));
    EXPECT_EQ(ReadKeyBoard(), 89);
    // The queue is now empty, and the read gives 119 rather than a key.
    EXPECT_EQ(ReadKeyBoard(), 119);
    for (const int answered : {0, 2}) {
        SCOPED_TRACE(answered);
        // 0 and 2 are byte counts shorter than a full key read; -1 below restores normal reads.
        bus.SetShortKeyRead(answered);
        ASSERT_TRUE(bus.PushKey(7));
        EXPECT_EQ(ReadKeyBoard(), 119);
        bus.SetShortKeyRead(-1);
        EXPECT_EQ(ReadKeyBoard(), 7);  // the cut read lost nothing
    }
}

TEST_F(I2CPanelTest, MissingBusIsTriedOncePerCallAndAgainOnTheNext) {
    bus.SetMissing(true);
    uint8_t buffer[1] = {};
    const std::string text = "x";
    EXPECT_EQ(OpenI2CDevice(), -1);
    EXPECT_EQ(ShowDisplay(text.data(), 1, 0), -1);
    EXPECT_EQ(ReadKeyBoard(), -1);
    EXPECT_EQ(LEDControl(0x55, 0x55, 0x55, 0x55), -1);
    EXPECT_EQ(LEDControlStartButtons(0), -1);
    EXPECT_EQ(WriteDirectionStartButtons(), -1);
    EXPECT_EQ(ReadI2CStartButtons(buffer, 1), -1);
    const std::vector<std::string> lines = console.Lines();
    // Each of the seven calls tries to open the bus itself and logs the same line, so a failure is
    // never cached between calls.
    EXPECT_EQ(lines, std::vector<std::string>(7, "ShowDisplay: Error opening /dev/i2c"));
    EXPECT_TRUE(bus.Transfers().empty());

    bus.SetMissing(false);
    // With the bus back, the next call opens it and sends, returning 2.
    EXPECT_EQ(LEDControl(0x00, 0x55, 0x55, 0x40), 2);
    // 0x00 in the first selector byte reads back as code 0 for output 0, and 0x40 in the last
    // reads back as code 1 for output 15.
    EXPECT_EQ(SimI2CBus::OutputCode(bus.Snapshot().ledSelectors, 0), 0);
    EXPECT_EQ(SimI2CBus::OutputCode(bus.Snapshot().ledSelectors, 15), 1);
}

TEST_F(I2CPanelTest, ExpanderTakesDirectionAndLampsAndAnswersTheExternalStarts) {
    EXPECT_EQ(WriteDirectionStartButtons(), 1);
    EXPECT_EQ(LEDControlStartButtons(0x02), 2);
    bus.SetExternalStart(1, true);
    uint8_t input = 0;
    EXPECT_EQ(ReadI2CStartButtons(&input, 1), 1);
    // External start 1 shows as bit 0x08 and start 2 as bit 0x04, the two bits set in the 0x0C
    // direction byte.
    EXPECT_EQ(input, 0x08);
    bus.SetExternalStart(1, false);
    bus.SetExternalStart(2, true);
    EXPECT_EQ(ReadI2CStartButtons(&input, 1), 1);
    EXPECT_EQ(input, 0x04);

    const SimI2CBus::State state = bus.Snapshot();
    EXPECT_EQ(state.expanderDirection, 0x0C);
    EXPECT_EQ(state.expanderOutput, 0x02);
    const std::vector<SimI2CBus::Transfer> sent = bus.Transfers();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x06, 0x0C}));
    // Each input read records one transfer, the single byte 0x00, after the direction and lamp
    // writes.
    EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0x00}));
    EXPECT_EQ(state.layoutFaults, 0u);
}
