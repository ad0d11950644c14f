/*
 * Tests the panel's file transfers. An upload opens with PrepareBuffer, optionally tied to a PC's
 * connection number, and takes parts through ReceiveFile, each value a two-byte part number
 * followed by its payload. A repeat of the last number is dropped, a gap or a jump back marks the
 * upload incomplete, overflow closes it, and ProgBuffer ends it, leaving the image for Received
 * and ReadRecvBuffer. While a transfer runs, reopening or breaking it is refused. A download is
 * appended to a send buffer and handed out in parts of 2000 bytes, and re-send requests are flags
 * kept per connection.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "instrument/Panel.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// Puts the number's high byte first: part 0x0102 starts with 0x01, 0x02, and the payload follows
// from the third byte.
std::vector<uint8_t> Part(uint16_t number, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> value(2 + payload.size());
    value[0] = static_cast<uint8_t>(number >> 8);
    value[1] = static_cast<uint8_t>(number & 0xFF);
    for (size_t i = 0; i < payload.size(); ++i) {
        value[2 + i] = payload[i];
    }
    return value;
}

void Send(CPanel& panel, const std::vector<uint8_t>& value) {
    panel.Transfer().ReceiveFile(value.data(), static_cast<uint32_t>(value.size()));
}

// Copies the received image from its start up to the received size.
std::vector<uint8_t> Received(const CPanel& panel) {
    return {panel.Transfer().GetRecvBuffer(), panel.Transfer().GetRecvBuffer() + panel.Transfer().GetRecvSize()};
}

class PanelTransfersTest : public ::testing::Test {
protected:
    platform::sim::CaptureConsole console;
    CPanel panel;
};

TEST_F(PanelTransfersTest, RepeatedPartIsDropped) {
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    // The second part 1 repeats the last number and is dropped, so the image is 0, 1, 2 and the
    // upload still counts as complete.
    for (uint16_t number : {0, 1, 1, 2}) {
        Send(panel, Part(number, {static_cast<uint8_t>(number)}));
    }
    panel.Transfer().ProgBuffer();
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_TRUE(panel.Transfer().IsUploadComplete());
    EXPECT_TRUE(console.Contains("NewPartNumber = 2\n"));
}

TEST_F(PanelTransfersTest, FirstPartIsStoredWhateverItsNumber) {
    // A closed upload leaves no last part behind, so part 100 at the start is not mistaken for a repeat.
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    // The first upload ends on part 100; the second opens fresh, so its first part 100 is kept and
    // replaces the old image.
    Send(panel, Part(100, {7}));
    panel.Transfer().ProgBuffer();
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    Send(panel, Part(100, {9}));
    panel.Transfer().ProgBuffer();
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{9}));
}

TEST_F(PanelTransfersTest, GapOrJumpBackMarksTheUploadIncomplete) {
    struct Case {
        std::vector<uint16_t> numbers;
        bool complete;
    };
    // Parts 0 then 2 leave a gap and 0, 1, 0 jump back, so both are incomplete; 5, 6 is complete,
    // so the first number may be anything. Each case reopens the upload on the same panel.
    const Case cases[] = {
        {{0, 1, 2}, true},
        {{0, 2}, false},
        {{0, 1, 0}, false},
        {{5, 6}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(panel.Transfer().PrepareBuffer());
        for (uint16_t number : c.numbers) {
            Send(panel, Part(number, {1}));
        }
        panel.Transfer().ProgBuffer();
        EXPECT_EQ(panel.Transfer().IsUploadComplete(), c.complete) << c.numbers.size();
    }
}

TEST_F(PanelTransfersTest, HeaderBytesCountAgainstTheCapacity) {
    // The first two parts fill 5242000 bytes. A third part of 878 bytes brings the image to
    // 5242878 and is kept; 879 is one byte too many, which closes the upload and frees the buffer.
    for (uint32_t payload : {879u, 878u}) {
        ASSERT_TRUE(panel.Transfer().PrepareBuffer());
        const std::vector<uint8_t> big(5242000, 0x5A);
        Send(panel, Part(0, {big.begin(), big.end() - 2}));
        ASSERT_EQ(panel.Transfer().GetRecvSize(), 5241998u);
        Send(panel, Part(1, {0x5A, 0x5A}));
        ASSERT_EQ(panel.Transfer().GetRecvSize(), 5242000u);
        Send(panel, Part(2, std::vector<uint8_t>(payload, 0xA5)));
        if (payload == 879) {
            EXPECT_EQ(panel.Transfer().IsReceiving(), 0);
            EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
            EXPECT_FALSE(panel.Transfer().IsUploadComplete());
            // Later parts find no upload open.
            Send(panel, Part(3, {1}));
            EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
        } else {
            EXPECT_EQ(panel.Transfer().IsReceiving(), 1);
            EXPECT_EQ(panel.Transfer().GetRecvSize(), 5242878u);
            EXPECT_EQ(panel.Transfer().GetRecvBuffer()[5242877], 0xA5);
        }
    }
}

TEST_F(PanelTransfersTest, ShortValuesAndClosedUploadsStoreNothing) {
    // With no upload open the part is ignored. After opening, a one-byte value is too short to
    // hold a part number and stores nothing, while the two-byte Part(0, {}) stores no data but
    // takes number 0.
    Send(panel, Part(0, {1, 2}));  // no upload open yet
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    const uint8_t one = 0;
    panel.Transfer().ReceiveFile(&one, 1);
    Send(panel, Part(0, {}));
    Send(panel, Part(0, {4}));  // the two-byte value took number 0: this is a repeat
    Send(panel, Part(1, {5}));
    panel.Transfer().ProgBuffer();
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{5}));
    EXPECT_TRUE(console.Contains("Data = 0 0 0 0\n"));
}

TEST_F(PanelTransfersTest, ReadRecvBufferHandsOutTheUploadInSteps) {
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    Send(panel, Part(0, {1, 2, 3, 4, 5}));
    panel.Transfer().ProgBuffer();
    uint8_t chunk[4] = {};
    // Each read gives at most the size asked for and moves on: 5 bytes come out as 4, then 1, then
    // 0 once all are read.
    EXPECT_EQ(panel.Transfer().ReadRecvBuffer(chunk, 4), 4u);
    EXPECT_EQ(chunk[3], 4);
    EXPECT_EQ(panel.Transfer().ReadRecvBuffer(chunk, 4), 1u);
    EXPECT_EQ(chunk[0], 5);
    EXPECT_EQ(panel.Transfer().ReadRecvBuffer(chunk, 4), 0u);
}

TEST_F(PanelTransfersTest, BreakAndReopenAreRefusedWhileATransferReads) {
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    Send(panel, Part(0, {1, 2}));
    panel.Transfer().ProgBuffer();
    // While a transfer reads the image, both reopening and breaking are refused and the image
    // stays intact; once it ends, the break succeeds and frees the buffer.
    panel.Transfer().SetTransferRunning(true);
    EXPECT_FALSE(panel.Transfer().PrepareBuffer());
    EXPECT_FALSE(panel.Transfer().BreakUpload());
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{1, 2}));
    panel.Transfer().SetTransferRunning(false);
    EXPECT_TRUE(panel.Transfer().BreakUpload());
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
    EXPECT_FALSE(panel.Transfer().IsUploadComplete());
}

// An open upload, or an ended one's image, whose PC goes while a transfer reads the buffer: nobody, not even a
// new PC on the same connection number, may feed, end or use it meanwhile, and the transfer's end frees it.
TEST_F(PanelTransfersTest, AnUploadWhosePcWentDuringATransferIsNobodysAndGoesAsTheTransferEnds) {
    // Runs once with the upload still open and once with it ended by ProgBuffer.
    for (const bool open : {true, false}) {
        ASSERT_TRUE(panel.Transfer().PrepareBuffer(0)) << open;
        Send(panel, Part(0, {1, 2}));
        if (!open) {
            panel.Transfer().ProgBuffer();
        }
        panel.Transfer().SetTransferRunning(true);
        panel.Transfer().LetGoAtTransferEnd();
        // Connection 0 owned the upload, 1 is another PC, and kNoConnection is none; each is
        // refused while the gone PC's upload waits for the transfer to end.
        for (uint8_t asker : {uint8_t{0}, uint8_t{1}, CPanel::kNoConnection}) {
            EXPECT_FALSE(panel.Transfer().AllowsFrom(asker, "PRGFN")) << open << " " << int{asker};
        }
        EXPECT_EQ(Received(panel), (std::vector<uint8_t>{1, 2})) << open;
        panel.Transfer().SetTransferRunning(false);
        EXPECT_FALSE(panel.Transfer().IsUploadHeld()) << open;
        EXPECT_EQ(panel.Transfer().IsReceiving(), 0) << open;
        // Once the transfer ends, the buffer is freed and a new PC may start an upload.
        EXPECT_TRUE(panel.Transfer().AllowsFrom(1, "PRGST")) << open;
    }
    EXPECT_TRUE(console.Contains("CPanel: PRGFN from PC connection 0 refused: the upload is a PC's that has gone\n"));
    EXPECT_TRUE(console.Contains("CPanel: the upload of a PC that has gone is freed: the transfer has ended\n"));
    EXPECT_TRUE(console.Contains("CPanel: the image of a PC that has gone is freed: the transfer has ended\n"));
}

TEST_F(PanelTransfersTest, AcknowledgeStaysUntilTheUploadCloses) {
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    Send(panel, Part(0, {1}));
    panel.Transfer().SetAckToSend();
    // Reading the flag does not clear it: it stays set until ProgBuffer ends the upload.
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 1);
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 1);
    panel.Transfer().ProgBuffer();
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 0);
}

TEST_F(PanelTransfersTest, AnUploadKnowsItsPcAndCountsItsPartsAndStartsWithoutAnOldAcknowledgement) {
    // A part of an upload broken off, arriving late, is acknowledged to nobody and stored nowhere.
    Send(panel, Part(7, {1}));
    panel.Transfer().SetAckToSend();
    const uint32_t before = panel.Transfer().GetUploadProgress();
    ASSERT_TRUE(panel.Transfer().PrepareBuffer(2));
    EXPECT_EQ(panel.Transfer().GetUploadConnection(), 2);
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 0);
    // Opening counts as one step of progress, and each part, repeats too, adds one more; after the
    // break, part 1 is not counted.
    EXPECT_EQ(panel.Transfer().GetUploadProgress(), before + 1);
    Send(panel, Part(0, {1}));
    Send(panel, Part(0, {1}));  // a repeated part still shows the PC is there
    EXPECT_EQ(panel.Transfer().GetUploadProgress(), before + 3);
    ASSERT_TRUE(panel.Transfer().BreakUpload());
    Send(panel, Part(1, {1}));
    EXPECT_EQ(panel.Transfer().GetUploadProgress(), before + 3);
    ASSERT_TRUE(panel.Transfer().PrepareBuffer());
    // Opened without a connection, the upload belongs to no PC.
    EXPECT_EQ(panel.Transfer().GetUploadConnection(), CPanel::kNoConnection);
}

TEST_F(PanelTransfersTest, DownloadIsHandedOutInPartsOf2000) {
    const std::vector<uint8_t> data(2500, 0x33);
    ASSERT_TRUE(panel.Transfer().AppendSendBuffer(data.data(), 2500));
    // 2500 bytes give a full part of 2000, a part of 500, then an empty part; the index 0xFFFFFFFF
    // also gives an empty part.
    const uint32_t expected[] = {2000, 500, 0};
    for (uint32_t part = 0; part < 3; ++part) {
        EXPECT_EQ(panel.Transfer().GetSendFilePart(part).Count, expected[part]) << part;
    }
    EXPECT_EQ(panel.Transfer().GetSendFilePart(1).Data[499], 0x33);
    EXPECT_EQ(panel.Transfer().GetSendFilePart(0xFFFFFFFFu).Count, 0u);
}

TEST_F(PanelTransfersTest, ChunkPassingTheSendBufferIsRefusedWhole) {
    const std::vector<uint8_t> data(10000, 1);
    // The buffer holds 10000 bytes: after 9999, a chunk of 2 is refused and nothing of it is kept,
    // while a chunk of 1 fits exactly.
    ASSERT_TRUE(panel.Transfer().AppendSendBuffer(data.data(), 9999));
    EXPECT_FALSE(panel.Transfer().AppendSendBuffer(data.data(), 2));
    EXPECT_EQ(panel.Transfer().GetSendSize(), 9999u);
    EXPECT_TRUE(panel.Transfer().AppendSendBuffer(data.data(), 1));
    panel.Transfer().ClearSendBuffer();
    EXPECT_EQ(panel.Transfer().GetSendSize(), 0u);
}

TEST_F(PanelTransfersTest, ReSendRequestIsTakenOncePerConnection) {
    panel.Connections().SetReSendRequest(1);
    // 7 names no connection, so setting it leaves nothing, and taking it gives false; connection
    // 1's request is taken once and then is gone.
    panel.Connections().SetReSendRequest(7);  // names no connection
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(0));
    EXPECT_TRUE(panel.Connections().TakeReSendRequest(1));
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(1));
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(7));
}

}  // namespace
