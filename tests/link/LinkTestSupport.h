#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/CompFrame.h"
#include "platform/Stop.h"
#include "platform/sim/SimPlatform.h"

namespace linktest {

// The simulated platform with every link port on an ephemeral loopback port; `dataDir` is never written.
inline platform::sim::SimOptions LoopbackOptions(const std::string& dataDir) {
    platform::sim::SimOptions options;
    options.dataDir = dataDir;
    options.link.listenPort = 0;
    options.link.discoveryPort = 0;
    options.link.answerPort = 0;
    return options;
}

// A TCP client of the unit's listen socket on 127.0.0.1 `port`; the descriptor, or -1.
inline int ConnectLoopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

using Bytes = std::vector<uint8_t>;

// Everything waiting on a descriptor now (what the unit wrote to a far end), as text; waits for nothing more.
inline std::string TakeWaiting(int fd) {
    std::string text;
    char bytes[256];
    platform::StopToken never;
    while (platform::WaitReadable(fd, never, 0) == platform::WaitResult::Ready) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0) {
            break;
        }
        text.append(bytes, static_cast<size_t>(n));
    }
    return text;
}

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The frame of one body as the writer builds it.
inline Bytes FrameBody(const Bytes& body) {
    auto frame = std::make_unique<CompFrame>();
    CollectCompFrame(*frame, body.data(), static_cast<uint32_t>(body.size()));
    return Bytes(frame->Data, frame->Data + frame->Length);
}

// The PC side of the reading thread: one carry, one table of slots, bodies handed back per read.
class CompReader {
public:
    CompReader() : slots_(kCompRxFrames) {}

    // The bodies found in one read (with their FCS bytes).
    std::vector<Bytes> Read(const Bytes& bytes) {
        lastCount_ = ParseComputerCadr(*carry_, bytes.data(), bytes.size(), slots_.data());
        std::vector<Bytes> bodies;
        for (int i = 0; i < lastCount_; ++i) {
            bodies.emplace_back(slots_[i].Body, slots_[i].Body + slots_[i].Length);
        }
        return bodies;
    }
    int LastCount() const { return lastCount_; }
    const CompCarry& Carry() const { return *carry_; }

private:
    std::unique_ptr<CompCarry> carry_ = std::make_unique<CompCarry>();
    std::vector<CompDataChunk> slots_;
    int lastCount_ = 0;
};

// Cuts `stream` into reads of random sizes from 1 to maxRead bytes.
inline std::vector<Bytes> CutIntoReads(const Bytes& stream, std::mt19937& rng, size_t maxRead) {
    std::vector<Bytes> reads;
    size_t pos = 0;
    while (pos < stream.size()) {
        size_t n = std::uniform_int_distribution<size_t>(1, maxRead)(rng);
        n = std::min(n, stream.size() - pos);
        reads.emplace_back(stream.begin() + pos, stream.begin() + pos + n);
        pos += n;
    }
    return reads;
}

}  // namespace linktest
