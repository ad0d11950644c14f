#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "instrument/Panel.h"
#include "platform/sim/CaptureConsole.h"

namespace {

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
    panel.ReceiveFile(value.data(), static_cast<uint32_t>(value.size()));
}

std::vector<uint8_t> Received(const CPanel& panel) {
    return {panel.GetRecvBuffer(), panel.GetRecvBuffer() + panel.GetRecvSize()};
}

class PanelTransfersTest : public ::testing::Test {
protected:
    platform::sim::CaptureConsole console;
    CPanel panel;
};

TEST_F(PanelTransfersTest, RepeatedPartIsDropped) {
    ASSERT_TRUE(panel.PrepareBuffer());
    for (uint16_t number : {0, 1, 1, 2}) {
        Send(panel, Part(number, {static_cast<uint8_t>(number)}));
    }
    panel.ProgBuffer();
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_TRUE(panel.IsUploadComplete());
    EXPECT_TRUE(console.Contains("NewPartNumber = 2\n"));
}

TEST_F(PanelTransfersTest, FirstPartIsStoredWhateverItsNumber) {
    // A closed upload leaves no last part behind, so part 100 at the start is not mistaken for a repeat.
    ASSERT_TRUE(panel.PrepareBuffer());
    Send(panel, Part(100, {7}));
    panel.ProgBuffer();
    ASSERT_TRUE(panel.PrepareBuffer());
    Send(panel, Part(100, {9}));
    panel.ProgBuffer();
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{9}));
}

TEST_F(PanelTransfersTest, GapOrJumpBackMarksTheUploadIncomplete) {
    struct Case {
        std::vector<uint16_t> numbers;
        bool complete;
    };
    const Case cases[] = {
        {{0, 1, 2}, true},
        {{0, 2}, false},
        {{0, 1, 0}, false},
        {{5, 6}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(panel.PrepareBuffer());
        for (uint16_t number : c.numbers) {
            Send(panel, Part(number, {1}));
        }
        panel.ProgBuffer();
        EXPECT_EQ(panel.IsUploadComplete(), c.complete) << c.numbers.size();
    }
}

TEST_F(PanelTransfersTest, HeaderBytesCountAgainstTheCapacity) {
    for (uint32_t payload : {879u, 878u}) {
        ASSERT_TRUE(panel.PrepareBuffer());
        const std::vector<uint8_t> big(5242000, 0x5A);
        Send(panel, Part(0, {big.begin(), big.end() - 2}));
        ASSERT_EQ(panel.GetRecvSize(), 5241998u);
        Send(panel, Part(1, {0x5A, 0x5A}));
        ASSERT_EQ(panel.GetRecvSize(), 5242000u);
        Send(panel, Part(2, std::vector<uint8_t>(payload, 0xA5)));
        if (payload == 879) {
            EXPECT_EQ(panel.IsReceiving(), 0);
            EXPECT_EQ(panel.GetRecvBuffer(), nullptr);
            EXPECT_FALSE(panel.IsUploadComplete());
            // Later parts find no upload open.
            Send(panel, Part(3, {1}));
            EXPECT_EQ(panel.GetRecvBuffer(), nullptr);
        } else {
            EXPECT_EQ(panel.IsReceiving(), 1);
            EXPECT_EQ(panel.GetRecvSize(), 5242878u);
            EXPECT_EQ(panel.GetRecvBuffer()[5242877], 0xA5);
        }
    }
}

TEST_F(PanelTransfersTest, ShortValuesAndClosedUploadsStoreNothing) {
    Send(panel, Part(0, {1, 2}));  // no upload open yet
    EXPECT_EQ(panel.GetRecvBuffer(), nullptr);
    ASSERT_TRUE(panel.PrepareBuffer());
    const uint8_t one = 0;
    panel.ReceiveFile(&one, 1);
    Send(panel, Part(0, {}));
    Send(panel, Part(0, {4}));  // the two-byte value took number 0: this is a repeat
    Send(panel, Part(1, {5}));
    panel.ProgBuffer();
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{5}));
    EXPECT_TRUE(console.Contains("Data = 0 0 0 0\n"));
}

TEST_F(PanelTransfersTest, ReadRecvBufferHandsOutTheUploadInSteps) {
    ASSERT_TRUE(panel.PrepareBuffer());
    Send(panel, Part(0, {1, 2, 3, 4, 5}));
    panel.ProgBuffer();
    uint8_t chunk[4] = {};
    EXPECT_EQ(panel.ReadRecvBuffer(chunk, 4), 4u);
    EXPECT_EQ(chunk[3], 4);
    EXPECT_EQ(panel.ReadRecvBuffer(chunk, 4), 1u);
    EXPECT_EQ(chunk[0], 5);
    EXPECT_EQ(panel.ReadRecvBuffer(chunk, 4), 0u);
}

TEST_F(PanelTransfersTest, BreakAndReopenAreRefusedWhileATransferReads) {
    ASSERT_TRUE(panel.PrepareBuffer());
    Send(panel, Part(0, {1, 2}));
    panel.ProgBuffer();
    panel.SetTransferRunning(true);
    EXPECT_FALSE(panel.PrepareBuffer());
    EXPECT_FALSE(panel.BreakUpload());
    EXPECT_EQ(Received(panel), (std::vector<uint8_t>{1, 2}));
    panel.SetTransferRunning(false);
    EXPECT_TRUE(panel.BreakUpload());
    EXPECT_EQ(panel.GetRecvBuffer(), nullptr);
    EXPECT_FALSE(panel.IsUploadComplete());
}

TEST_F(PanelTransfersTest, AcknowledgeStaysUntilTheUploadCloses) {
    ASSERT_TRUE(panel.PrepareBuffer());
    Send(panel, Part(0, {1}));
    panel.SetAckToSend();
    EXPECT_EQ(panel.IsAckToSend(), 1);
    EXPECT_EQ(panel.IsAckToSend(), 1);
    panel.ProgBuffer();
    EXPECT_EQ(panel.IsAckToSend(), 0);
}

TEST_F(PanelTransfersTest, AnUploadKnowsItsPcAndCountsItsPartsAndStartsWithoutAnOldAcknowledgement) {
    // A part of an upload broken off, arriving late, is acknowledged to nobody and stored nowhere.
    Send(panel, Part(7, {1}));
    panel.SetAckToSend();
    const uint32_t before = panel.GetUploadProgress();
    ASSERT_TRUE(panel.PrepareBuffer(2));
    EXPECT_EQ(panel.GetUploadConnection(), 2);
    EXPECT_EQ(panel.IsAckToSend(), 0);
    EXPECT_EQ(panel.GetUploadProgress(), before + 1);
    Send(panel, Part(0, {1}));
    Send(panel, Part(0, {1}));  // a repeated part still shows the PC is there
    EXPECT_EQ(panel.GetUploadProgress(), before + 3);
    ASSERT_TRUE(panel.BreakUpload());
    Send(panel, Part(1, {1}));
    EXPECT_EQ(panel.GetUploadProgress(), before + 3);
    ASSERT_TRUE(panel.PrepareBuffer());
    EXPECT_EQ(panel.GetUploadConnection(), CPanel::kNoConnection);
}

TEST_F(PanelTransfersTest, DownloadIsHandedOutInPartsOf2000) {
    const std::vector<uint8_t> data(2500, 0x33);
    ASSERT_TRUE(panel.AppendSendBuffer(data.data(), 2500));
    const uint32_t expected[] = {2000, 500, 0};
    for (uint32_t part = 0; part < 3; ++part) {
        EXPECT_EQ(panel.GetSendFilePart(part).Count, expected[part]) << part;
    }
    EXPECT_EQ(panel.GetSendFilePart(1).Data[499], 0x33);
    EXPECT_EQ(panel.GetSendFilePart(0xFFFFFFFFu).Count, 0u);
}

TEST_F(PanelTransfersTest, ChunkPassingTheSendBufferIsRefusedWhole) {
    const std::vector<uint8_t> data(10000, 1);
    ASSERT_TRUE(panel.AppendSendBuffer(data.data(), 9999));
    EXPECT_FALSE(panel.AppendSendBuffer(data.data(), 2));
    EXPECT_EQ(panel.GetSendSize(), 9999u);
    EXPECT_TRUE(panel.AppendSendBuffer(data.data(), 1));
    panel.ClearSendBuffer();
    EXPECT_EQ(panel.GetSendSize(), 0u);
}

TEST_F(PanelTransfersTest, ReSendRequestIsTakenOncePerConnection) {
    panel.Connections().SetReSendRequest(1);
    panel.Connections().SetReSendRequest(7);  // names no connection
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(0));
    EXPECT_TRUE(panel.Connections().TakeReSendRequest(1));
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(1));
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(7));
}

}  // namespace
