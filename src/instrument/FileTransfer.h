// The file transfers with the PCs: one upload into the receive buffer and one download in numbered parts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// The file transfers with the PCs: one upload into the receive buffer, sent in numbered parts, and one
// download out of the send buffer, handed out in parts of kSendPartSize. The receive buffer is also what a
// board's or the unit's own firmware is programmed from.
class FileTransfer {
public:
    static constexpr uint32_t kRecvBufferSize = 5242880;
    static constexpr uint32_t kSendBufferSize = 10000;
    static constexpr uint32_t kSendPartSize = 2000;
    struct SendFilePart {
        uint32_t Count = 0;
        std::array<uint8_t, kSendPartSize> Data{};
    };

    // The PC connection (0-2) an upload comes from; none when the panel or a file opened it.
    static constexpr uint8_t kNoConnection = 255;
    // The upload's PC has gone while a transfer read the buffer: the upload is nobody's until the transfer ends.
    static constexpr uint8_t kGoneConnection = 254;
    // Opens an upload from `connection`. False, with nothing changed, while a transfer reads the buffer.
    bool PrepareBuffer(uint8_t connection = kNoConnection);
    // One part: two bytes of part number, then the data. A repeated part is dropped; a gap or a jump back
    // marks the upload incomplete; a part that would pass the buffer closes the upload and frees it.
    void ReceiveFile(const uint8_t* value, uint32_t length);
    // Closes the upload, keeping what arrived.
    void ProgBuffer();
    // False, with nothing changed, while a transfer reads the buffer.
    bool BreakUpload();
    void AllocRecvBuffer(uint32_t size);
    void FreeRecvBuffer();
    uint8_t IsReceiving() const { return receiving; }
    // The PC whose upload is open, or whose ended upload's image is kept; none once the buffer is freed.
    uint8_t GetUploadConnection() const { return uploadConnection; }
    // The upload's PC has gone but a transfer reads the buffer, so the upload cannot go yet: from now on no PC
    // (nor the panel) may act on it, and the transfer's end breaks it off and frees the image. A new PC given
    // the gone PC's connection number must not take over its upload.
    void LetGoAtTransferEnd();
    // An upload is open, or the image of an ended one is kept for its use.
    bool IsUploadHeld() const { return receiving != 0 || recvBuffer != nullptr; }
    // Whether `connection` (kNoConnection: the front panel or a file) may act on the upload with `what`: when
    // none is held, or it is that PC's. Otherwise says on the console whose it is.
    bool AllowsFrom(uint8_t connection, const char* what) const;
    // Counts the upload's opening and every part that came while it receives: a watcher that sees the count
    // stand still knows no part came.
    uint32_t GetUploadProgress() const { return uploadProgress; }
    void SetAckToSend() { ackToSend = 1; }
    void ClearAckToSend() { ackToSend = 0; }
    uint8_t IsAckToSend() const { return ackToSend; }
    const uint8_t* GetRecvBuffer() const { return recvBuffer.get(); }
    uint32_t GetRecvSize() const { return recvSize; }
    // A closed upload whose parts all arrived in order, ready for a consumer.
    bool IsUploadComplete() const { return recvBuffer != nullptr && receiving == 0 && uploadComplete != 0; }
    // The next bytes of the upload from the read position; 0 at its end.
    uint32_t ReadRecvBuffer(uint8_t* destination, uint32_t count);
    // The next read starts again at the upload's first byte.
    void RewindRecvBuffer() { recvCursor = 0; }
    // Set while a board transfer or a flash copy reads the receive buffer with mainMutex released. Its end lets
    // go of an upload whose PC has gone meanwhile.
    void SetTransferRunning(bool running);
    bool IsTransferRunning() const { return transferRunning != 0; }

    void ClearSendBuffer() { sendSize = 0; }
    // False when the chunk would pass the buffer: nothing of it is stored.
    bool AppendSendBuffer(const uint8_t* bytes, uint32_t count);
    uint32_t GetSendSize() const { return sendSize; }
    void SetSendReady() { sendReady = 1; }
    uint8_t IsSendReady() const { return sendReady; }
    void ClearSendReady() { sendReady = 0; }
    // An empty part (Count 0) beyond the download's end.
    SendFilePart GetSendFilePart(uint32_t part) const;

private:
    std::unique_ptr<uint8_t[]> recvBuffer;
    uint32_t recvCapacity = 0;
    uint32_t recvCursor = 0;
    uint32_t recvSize = 0;
    uint8_t receiving = 0;
    uint8_t uploadConnection = kNoConnection;
    uint32_t uploadProgress = 0;
    uint8_t ackToSend = 0;
    std::optional<uint16_t> lastPartNumber;  // none at the start of an upload
    uint8_t uploadComplete = 0;
    uint8_t transferRunning = 0;
    std::unique_ptr<uint8_t[]> sendBuffer = std::make_unique<uint8_t[]>(kSendBufferSize);
    uint32_t sendSize = 0;
    uint8_t sendReady = 0;
};
