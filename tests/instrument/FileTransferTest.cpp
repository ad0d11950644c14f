/*
 * Tests FileTransfer's upload and download buffers. An upload is opened with PrepareBuffer, fed
 * numbered parts through ReceiveFile, closed with ProgBuffer and read back through ReadRecvBuffer,
 * which RewindRecvBuffer can restart; a part that would overflow the receive buffer ends the
 * upload. The download side appends bytes to a fixed send buffer and hands them out in parts of
 * kSendPartSize.
 */
#include "instrument/FileTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {

// Each part starts with its two-byte number, high byte first, then the payload; part 1 with
// payload {4, 5} goes out as {0, 1, 4, 5}.
void Send(FileTransfer& transfer, uint16_t number, std::vector<uint8_t> payload) {
    payload.insert(payload.begin(), {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number & 0xFF)});
    transfer.ReceiveFile(payload.data(), static_cast<uint32_t>(payload.size()));
}

// Reads step bytes at a time until ReadRecvBuffer returns 0, so a step smaller than the upload
// still gathers all of it.
std::vector<uint8_t> ReadAll(FileTransfer& transfer, uint32_t step) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chunk(step);
    while (const uint32_t count = transfer.ReadRecvBuffer(chunk.data(), step)) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    return bytes;
}

class FileTransferTest : public ::testing::Test {
protected:
    platform::sim::CaptureConsole console;
    FileTransfer transfer;
};

TEST_F(FileTransferTest, RewindReadsTheUploadAgainFromItsStart) {
    // The flash copy reads the image once to write it and once more to compare the read-back.
    ASSERT_TRUE(transfer.PrepareBuffer());
    Send(transfer, 0, {1, 2, 3});
    Send(transfer, 1, {4, 5});
    transfer.ProgBuffer();
    ASSERT_TRUE(transfer.IsUploadComplete());
    // The first read drains the upload, so the second finds nothing until the rewind moves the
    // read position back to the start.
    EXPECT_EQ(ReadAll(transfer, 2), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ReadAll(transfer, 2).empty());
    transfer.RewindRecvBuffer();
    EXPECT_EQ(ReadAll(transfer, 4), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(FileTransferTest, ReopeningAnOpenUploadStartsItAfresh) {
    ASSERT_TRUE(transfer.PrepareBuffer());
    Send(transfer, 0, {1});
    Send(transfer, 2, {2});  // a gap: this upload is incomplete
    transfer.SetAckToSend();
    // Reopening clears the received size and the pending ack; afterwards a lone part numbered 7 is
    // enough for ProgBuffer to report a complete upload.
    ASSERT_TRUE(transfer.PrepareBuffer());
    EXPECT_EQ(transfer.IsReceiving(), 1);
    EXPECT_EQ(transfer.IsAckToSend(), 0);
    EXPECT_EQ(transfer.GetRecvSize(), 0u);
    Send(transfer, 7, {9});
    transfer.ProgBuffer();
    EXPECT_TRUE(transfer.IsUploadComplete());
    EXPECT_EQ(ReadAll(transfer, 8), (std::vector<uint8_t>{9}));
}

TEST_F(FileTransferTest, PartPassingTheBufferClosesAndFreesTheUpload) {
    ASSERT_TRUE(transfer.PrepareBuffer());
    transfer.FreeRecvBuffer();
    // A 6-byte receive buffer is small enough to overflow within three parts.
    transfer.AllocRecvBuffer(6);
    Send(transfer, 0, {1, 2});
    Send(transfer, 1, {3, 4});  // 2 stored + 4 offered fits 6 exactly
    EXPECT_EQ(transfer.GetRecvSize(), 4u);
    // With 4 bytes stored, this 3-byte part (number plus one payload byte) would reach 7, past 6,
    // so receiving stops and the buffer is released.
    Send(transfer, 2, {5});
    EXPECT_EQ(transfer.IsReceiving(), 0);
    EXPECT_EQ(transfer.GetRecvBuffer(), nullptr);
    EXPECT_FALSE(transfer.IsUploadComplete());
}

TEST_F(FileTransferTest, DownloadPartsEndAtTheSendSize) {
    const std::vector<uint8_t> bytes(FileTransfer::kSendPartSize + 3, 0x5A);
    ASSERT_TRUE(transfer.AppendSendBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // kSendPartSize + 3 bytes split into one full part and a part of 3; part 2 lies past the end
    // and counts 0.
    EXPECT_EQ(transfer.GetSendFilePart(0).Count, FileTransfer::kSendPartSize);
    EXPECT_EQ(transfer.GetSendFilePart(1).Count, 3u);
    EXPECT_EQ(transfer.GetSendFilePart(2).Count, 0u);
    transfer.ClearSendBuffer();
    EXPECT_EQ(transfer.GetSendFilePart(0).Count, 0u);
    const std::vector<uint8_t> full(FileTransfer::kSendBufferSize, 1);
    EXPECT_TRUE(transfer.AppendSendBuffer(full.data(), static_cast<uint32_t>(full.size())));
    // The buffer is already full, so even one more byte is refused and the size stays at
    // kSendBufferSize.
    EXPECT_FALSE(transfer.AppendSendBuffer(full.data(), 1));
    EXPECT_EQ(transfer.GetSendSize(), FileTransfer::kSendBufferSize);
}

}  // namespace
