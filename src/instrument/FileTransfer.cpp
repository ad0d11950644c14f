// The file transfers with the PCs: the receive buffer, the upload's use and the parts of a download.
#include "instrument/FileTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Console.h"

namespace {

constexpr uint32_t kTransferDumpBytes = 255;

void DumpBytes(const uint8_t* bytes, uint32_t count) {
    std::string text;
    char hex[8];
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof(hex), "%x ", bytes[i]);
        text += hex;
    }
    platform::Con().Print(text);
}

}  // namespace

// The console lines name the instrument object's operations these serve.
bool FileTransfer::PrepareBuffer(uint8_t connection) {
    // A consumer reads the buffer between its steps; replacing it now would pull it from under the reader.
    if (transferRunning != 0) {
        return false;
    }
    if (receiving != 0) {
        ProgBuffer();
    }
    receiving = 1;
    ++uploadProgress;
    // An acknowledgement left from parts that came while nothing received would answer a part not yet sent.
    ackToSend = 0;
    recvSize = 0;
    recvCursor = 0;
    lastPartNumber.reset();
    uploadComplete = 1;
    platform::Con().Print("PrepareBuffer");
    // A buffer of the full size is reused: only the bytes below recvSize are ever read.
    if (recvBuffer == nullptr || recvCapacity != kRecvBufferSize) {
        FreeRecvBuffer();
        AllocRecvBuffer(kRecvBufferSize);
    }
    uploadConnection = connection;
    return true;
}

bool FileTransfer::AllowsFrom(uint8_t connection, const char* what) const {
    if (!IsUploadHeld() || uploadConnection == connection) {
        return true;
    }
    std::string asker = "the front panel";
    if (connection != kNoConnection) {
        asker = "PC connection " + std::to_string(connection);
    }
    std::string holder = "not a PC's";
    if (uploadConnection == kGoneConnection) {
        holder = "a PC's that has gone";
    } else if (uploadConnection != kNoConnection) {
        holder = "PC connection " + std::to_string(uploadConnection) + "'s";
    }
    platform::Con().Printf("CPanel: %s from %s refused: the upload is %s\n", what, asker.c_str(), holder.c_str());
    return false;
}

void FileTransfer::ReceiveFile(const uint8_t* value, uint32_t length) {
    platform::Con().Printf("CPanel::ReceiveFile length = %d\n", static_cast<int>(length));
    uint8_t first[4] = {};
    std::memcpy(first, value, std::min<uint32_t>(length, 4));
    platform::Con().Printf("Data = %d %d %d %d\n", first[0], first[1], first[2], first[3]);
    // Without its two header bytes a value names no part.
    if (receiving != 0) {
        ++uploadProgress;
    }
    if (receiving != 0 && recvBuffer != nullptr && length >= 2) {
        const uint16_t part = static_cast<uint16_t>(value[0] << 8 | value[1]);
        platform::Con().Printf("NewPartNumber = %d\n", part);
        if (part != lastPartNumber) {
            // A gap or a jump back leaves a hole in the image: no consumer may take it.
            if (lastPartNumber && part != static_cast<uint16_t>(*lastPartNumber + 1)) {
                uploadComplete = 0;
            }
            lastPartNumber = part;
            if (static_cast<uint64_t>(recvSize) + length > recvCapacity) {
                ProgBuffer();
                FreeRecvBuffer();
            } else {
                std::memcpy(recvBuffer.get() + recvSize, value + 2, length - 2);
                recvSize += length - 2;
            }
        }
    }
    platform::Con().Printf("CPanel::ReceiveFile CurrFileSize = %u\n", recvSize);
}

void FileTransfer::ProgBuffer() {
    receiving = 0;
    ackToSend = 0;
    recvCursor = 0;
    lastPartNumber.reset();
    if (recvBuffer == nullptr) {
        return;
    }
    platform::Con().Printf("ProgBuffer(%u) = ", recvSize);
    DumpBytes(recvBuffer.get(), std::min(recvSize, kTransferDumpBytes));
    platform::Con().Print("\nEnd:");
    if (recvSize >= kTransferDumpBytes) {
        DumpBytes(recvBuffer.get() + recvSize - kTransferDumpBytes, kTransferDumpBytes);
    }
    platform::Con().Print("\n");
}

bool FileTransfer::BreakUpload() {
    if (transferRunning != 0) {
        return false;
    }
    receiving = 0;
    ackToSend = 0;
    FreeRecvBuffer();
    return true;
}

void FileTransfer::LetGoAtTransferEnd() {
    if (IsUploadHeld()) {
        uploadConnection = kGoneConnection;
    }
}

void FileTransfer::SetTransferRunning(bool running) {
    transferRunning = running ? 1 : 0;
    if (running || uploadConnection != kGoneConnection) {
        return;
    }
    const bool open = receiving != 0;
    BreakUpload();
    platform::Con().Printf("CPanel: the %s of a PC that has gone is freed: the transfer has ended\n",
                           open ? "upload" : "image");
}

void FileTransfer::AllocRecvBuffer(uint32_t size) {
    recvBuffer.reset(new uint8_t[size]);
    recvCapacity = size;
}

void FileTransfer::FreeRecvBuffer() {
    recvBuffer.reset();
    // With the image gone nothing is left of the upload for its PC to end or use.
    if (receiving == 0) {
        uploadConnection = kNoConnection;
    }
}

uint32_t FileTransfer::ReadRecvBuffer(uint8_t* destination, uint32_t count) {
    if (recvBuffer == nullptr || recvCursor >= recvSize) {
        return 0;
    }
    const uint32_t taken = std::min(count, recvSize - recvCursor);
    std::memcpy(destination, recvBuffer.get() + recvCursor, taken);
    recvCursor += taken;
    return taken;
}

bool FileTransfer::AppendSendBuffer(const uint8_t* bytes, uint32_t count) {
    if (count > kSendBufferSize - sendSize) {
        return false;
    }
    std::memcpy(sendBuffer.get() + sendSize, bytes, count);
    sendSize += count;
    return true;
}

FileTransfer::SendFilePart FileTransfer::GetSendFilePart(uint32_t part) const {
    platform::Con().Print("GetSendFilePart");
    platform::Con().Printf("CurrSendFileSize = %u", sendSize);
    SendFilePart result;
    const uint64_t offset = static_cast<uint64_t>(part) * kSendPartSize;
    if (offset >= sendSize) {
        return result;
    }
    result.Count = static_cast<uint32_t>(std::min<uint64_t>(kSendPartSize, sendSize - offset));
    std::memcpy(result.Data.data(), sendBuffer.get() + offset, result.Count);
    platform::Con().Print("SendBuffer = ");
    DumpBytes(result.Data.data(), result.Count);
    return result;
}
