/*
 * Encodes and decodes the unit's framed messages and talks to it over loopback sockets.
 * EncodeEntries turns entries into a text body: each entry is a device name, its number, a
 * parameter, a value count, a type letter and the values. EncodeFrame wraps the body in a start
 * byte, escaped content, a two-byte check and an end byte. FrameDecoder undoes the framing however
 * the bytes arrive split, and ParseEntries reads the bodies back. UdpClient expects each datagram
 * to hold one whole frame. StreamClient queues the bodies a stream yields and hands them out one
 * by one.
 */
#include "PcClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pcclient {

namespace {

// The start and end bytes mark frame limits, so inside a frame they and the escape byte only ever
// appear escaped.
constexpr uint8_t kStart = 0xC0;
constexpr uint8_t kEnd = 0xC1;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kFlip = 0x20;
constexpr char kTab = '\t';
constexpr size_t kWordBytes = 4;

// Escapes a byte that would otherwise read as framing: 0xC0 goes out as 0x7D 0xE0, 0xC1 as 0x7D
// 0xE1 and 0x7D as 0x7D 0x5D; every other byte goes out as it is.
void PutStuffed(Bytes& out, uint8_t byte) {
    if (byte == kStart || byte == kEnd || byte == kEscape) {
        out.push_back(kEscape);
        out.push_back(static_cast<uint8_t>(byte ^ kFlip));
    } else {
        out.push_back(byte);
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Decimal digits from `i`; false when there are none.
bool ReadNumber(const std::string& text, size_t& i, int& value) {
    const size_t start = i;
    // The cap keeps an over-long digit run from overflowing: the run fails as soon as it passes
    // one million. "12a" read from 0 gives 12 and leaves `i` at 2.
    long n = 0;
    while (i < text.size() && IsDigit(text[i])) {
        n = n * 10 + (text[i] - '0');
        if (n > 1000000) {
            return false;
        }
        ++i;
    }
    value = static_cast<int>(n);
    // `value` is 0 when no digit was read, and the caller then rejects the entry.
    return i > start;
}

// Every socket here reaches only the loopback address; the address and port are put in network
// byte order.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

bool WaitReadable(int fd, int timeoutMillis) {
    pollfd entry{fd, POLLIN, 0};
    int result = 0;
    // A signal during the wait retries with the full timeout again. A peer's end of stream also
    // counts as readable, so the read that follows sees 0 bytes.
    do {
        result = ::poll(&entry, 1, timeoutMillis);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

}  // namespace

// Starts from all ones, folds each byte into the low bits, shifts right eight times with the
// constant XORed in whenever the bit shifted out is 1, and complements the result. An empty body
// therefore gives 0x0000.
uint16_t Fcs16(const uint8_t* bytes, size_t n) {
    uint16_t fcs = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        fcs ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            fcs = (fcs & 1) != 0 ? static_cast<uint16_t>((fcs >> 1) ^ 0x8408) : static_cast<uint16_t>(fcs >> 1);
        }
    }
    return static_cast<uint16_t>(~fcs);
}

// The check is computed over the unescaped body and sent low byte first, and its two bytes are
// escaped like any other. An empty body gives C0 00 00 C1.
Bytes EncodeFrame(const Bytes& body) {
    Bytes out{kStart};
    for (uint8_t byte : body) {
        PutStuffed(out, byte);
    }
    const uint16_t fcs = Fcs16(body.data(), body.size());
    PutStuffed(out, static_cast<uint8_t>(fcs & 0xFF));
    PutStuffed(out, static_cast<uint8_t>(fcs >> 8));
    out.push_back(kEnd);
    return out;
}

// State carries over between calls: a frame split across reads goes on where it stopped. Bytes
// outside a frame are dropped, and each broken frame adds one to bad_.
void FrameDecoder::Feed(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = bytes[i];
        // A start byte is checked first, so it always opens a new frame, even right after an
        // escape byte.
        if (byte == kStart) {
            if (inFrame_) {
                ++bad_;  // a frame without its end
            }
            current_.clear();
            inFrame_ = true;
            escape_ = false;
        } else if (!inFrame_) {
            continue;
        } else if (escape_) {
            escape_ = false;
            // Only the three escaped forms are allowed; anything else drops the frame, and the
            // bytes up to the next start byte are then ignored.
            if (byte != (kStart ^ kFlip) && byte != (kEnd ^ kFlip) && byte != (kEscape ^ kFlip)) {
                ++bad_;
                inFrame_ = false;
                continue;
            }
            current_.push_back(static_cast<uint8_t>(byte ^ kFlip));
        } else if (byte == kEscape) {
            escape_ = true;
        } else if (byte == kEnd) {
            inFrame_ = false;
            // A frame needs at least the two check bytes; "C0 C1" counts as bad.
            if (current_.size() < 2) {
                ++bad_;
                continue;
            }
            const size_t bodySize = current_.size() - 2;
            // The check comes low byte first, matching EncodeFrame.
            const uint16_t sent = static_cast<uint16_t>(current_[bodySize] | current_[bodySize + 1] << 8);
            if (Fcs16(current_.data(), bodySize) != sent) {
                ++bad_;
                continue;
            }
            current_.resize(bodySize);
            bodies_.push_back(std::move(current_));
            // The moved-from buffer is cleared so that the next frame starts empty.
            current_.clear();
        } else {
            current_.push_back(byte);
        }
    }
}

// Hands over the bodies decoded so far, oldest first, and leaves the decoder's list empty.
std::vector<Bytes> FrameDecoder::TakeBodies() {
    std::vector<Bytes> out;
    out.swap(bodies_);
    return out;
}

// Reads bodies such as "H1Stage1i3\t", which gives device "H", number 1, param "Stage", type 'i'
// and values {"3"}. Parameters stop at the first digit, so they cannot contain digits. Any
// malformed entry rejects the whole body.
std::optional<std::vector<Entry>> ParseEntries(const Bytes& body) {
    const std::string text(body.begin(), body.end());
    std::vector<Entry> entries;
    size_t i = 0;
    while (i < text.size()) {
        Entry entry;
        while (i < text.size() && !IsDigit(text[i])) {
            entry.device += text[i++];
        }
        // A letter must follow the number, and it starts the parameter.
        if (!ReadNumber(text, i, entry.number) || i >= text.size() || !IsLetter(text[i])) {
            return std::nullopt;
        }
        while (i < text.size() && !IsDigit(text[i])) {
            entry.param += text[i++];
        }
        int count = 0;
        if (!ReadNumber(text, i, count) || i >= text.size() || !IsLetter(text[i])) {
            return std::nullopt;
        }
        entry.type = text[i++];
        // Type 'b' reads exactly `count` raw bytes as a single value, so a parsed 'b' entry always
        // has one value, which is empty when the count is 0.
        if (entry.type == 'b') {
            if (text.size() - i < static_cast<size_t>(count)) {
                return std::nullopt;
            }
            entry.values.push_back(text.substr(i, static_cast<size_t>(count)));
            i += static_cast<size_t>(count);
        } else if (entry.type == 'F') {
            // Signal words: 4 bytes each, without TABs.
            if ((text.size() - i) / kWordBytes < static_cast<size_t>(count)) {
                return std::nullopt;
            }
            for (int k = 0; k < count; ++k) {
                entry.values.push_back(text.substr(i, kWordBytes));
                i += kWordBytes;
            }
        } else {
            // A count of 0 still sends one TAB.
            const int texts = count == 0 ? 1 : count;
            // Each text value ends at a TAB; a value without its TAB rejects the body.
            for (int k = 0; k < texts; ++k) {
                const size_t tab = text.find(kTab, i);
                if (tab == std::string::npos) {
                    return std::nullopt;
                }
                if (count != 0) {
                    entry.values.push_back(text.substr(i, tab - i));
                }
                i = tab + 1;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// EncodeEntries is ParseEntries' counterpart: {"N", 0, "LM", 'i', {"2"}} becomes "N0LM1i2\t", and
// an entry without values becomes "<device><number><param>0<type>\t".
Bytes EncodeEntries(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& entry : entries) {
        text += entry.device + std::to_string(entry.number) + entry.param;
        if (entry.type == 'b') {
            // Bytes: their count, then the bytes as they are, without a TAB (they may hold TABs themselves).
            const std::string bytes = entry.values.empty() ? std::string() : entry.values[0];
            text += std::to_string(bytes.size());
            text += entry.type;
            text += bytes;
            continue;
        }
        text += std::to_string(entry.values.size());
        text += entry.type;
        for (const std::string& value : entry.values) {
            text += value;
            text += kTab;
        }
        if (entry.values.empty()) {
            text += kTab;
        }
    }
    return ToBytes(text);
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A datagram must hold exactly one good frame: a second frame, a broken one, or bytes with no
// frame give nullopt.
std::optional<std::vector<Entry>> DecodeDatagram(const Bytes& datagram) {
    FrameDecoder decoder;
    decoder.Feed(datagram.data(), datagram.size());
    const std::vector<Bytes> bodies = decoder.TakeBodies();
    if (bodies.size() != 1 || decoder.BadFrames() != 0) {
        return std::nullopt;
    }
    return ParseEntries(bodies[0]);
}

// Returns the first match only, pointing into `entries`, so the pointer is valid only while that
// vector is unchanged.
const Entry* FindEntry(const std::vector<Entry>& entries, const std::string& device, const std::string& param) {
    for (const Entry& entry : entries) {
        if (entry.device == device && entry.param == param) {
            return &entry;
        }
    }
    return nullptr;
}

// Returns an empty string when the identification entries agree with `address` and `netmask`, and
// otherwise a short text naming the first check that failed. The checks run in the order of the
// code.
std::string InfoFrameFault(const std::vector<Entry>& entries, const std::string& address, const std::string& netmask) {
    if (FindEntry(entries, "C", "SerialNumber=") == nullptr) {
        return "no serial number";
    }
    const Entry* addresses = FindEntry(entries, "C", "IPAddr=");
    if (addresses == nullptr || addresses->values.size() != 4) {
        return "no four addresses";
    }
    if (addresses->values[0] != address || addresses->values[1] != netmask) {
        return "addresses " + addresses->values[0] + " " + addresses->values[1];
    }
    const Entry* version = FindEntry(entries, "C", "Version");
    if (version == nullptr || version->values != std::vector<std::string>{"v 03.21.17.754"}) {
        return "no version v 03.21.17.754";
    }
    return {};
}

// Accepts an optional leading '-' followed by digits only: "-" alone, "" and "+5" all give
// nullopt. The limit is checked before each multiplication, so the value cannot overflow a long
// long.
std::optional<long long> IntValue(const Entry& entry, size_t k) {
    if (entry.type != 'i' || k >= entry.values.size() || entry.values[k].empty()) {
        return std::nullopt;
    }
    const std::string& text = entry.values[k];
    size_t i = text[0] == '-' ? 1 : 0;
    long long value = 0;
    if (i >= text.size()) {
        return std::nullopt;
    }
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]) || value > 100000000000LL) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

std::optional<double> RealValue(const Entry& entry, size_t k) {
    if (k >= entry.values.size()) {
        return std::nullopt;
    }
    const std::string& text = entry.values[k];
    // An 'F' value is a 4-byte float bit pattern, most significant byte first.
    if (entry.type == 'F') {
        if (text.size() != kWordBytes) {
            return std::nullopt;
        }
        uint32_t pattern = 0;
        for (char c : text) {
            pattern = pattern << 8 | static_cast<uint8_t>(c);
        }
        float value = 0.0f;
        static_assert(sizeof value == sizeof pattern);
        std::memcpy(&value, &pattern, sizeof value);
        return static_cast<double>(value);
    }
    if (entry.type != 'f' || text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtod must use the whole text and give a finite number: "5x" and "1e999" are both rejected.
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Names the first value that does not read as its type. 's' and 'b' values always read, and any
// value of some other type letter never does. An entry without values is never faulty.
std::string EntryFault(const Entry& entry) {
    const std::string where = entry.device + std::to_string(entry.number) + " " + entry.param;
    for (size_t k = 0; k < entry.values.size(); ++k) {
        const bool reads = entry.type == 's' || entry.type == 'b' ||
                           (entry.type == 'i' && IntValue(entry, k)) ||
                           ((entry.type == 'f' || entry.type == 'F') && RealValue(entry, k));
        if (!reads) {
            return where + " type " + entry.type + " value \"" + entry.values[k] + "\"";
        }
    }
    return {};
}

namespace {

bool EndsWith(const std::string& text, char last) { return !text.empty() && text.back() == last; }
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

bool IsBoardName(const std::string& device) {
    return device == "PM" || device == "GM" || device == "AMP" || device == "FR" || device == "AUX";
}

// Unlike std::all_of, this is false for an empty list, so a frame with no entries never matches a
// kind tested with All.
template <typename Test>
bool All(const std::vector<Entry>& entries, Test test) {
    for (const Entry& entry : entries) {
        if (!test(entry)) {
            return false;
        }
    }
    return !entries.empty();
}

template <typename Test>
bool Any(const std::vector<Entry>& entries, Test test) {
    for (const Entry& entry : entries) {
        if (test(entry)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The tests run in a fixed order and the first match wins. A frame holding both "N CF" and "H
// Stage" counts as the end marker, and the first-entry and Any tests come before the All tests.
FrameKind KindOfFrame(const std::vector<Entry>& entries) {
    if (entries.empty()) {
        return FrameKind::Other;
    }
    const auto has = [&](const char* device, const char* param) { return FindEntry(entries, device, param) != nullptr; };
    if (has("N", "CF")) {
        return FrameKind::EndMarker;
    }
    if (has("C", "Version")) {
        return FrameKind::Identification;
    }
    if (has("H", "Stage")) {
        return FrameKind::Stage;
    }
    if (has("C", "SerialNumber=")) {
        return FrameKind::Settings;
    }
    if (entries.front().param == "CC") {
        return FrameKind::ElementConfig;
    }
    if (entries.front().param == "CM") {
        return FrameKind::ElementMethod;
    }
    if (Any(entries, [](const Entry& e) { return e.param == "CountIsoTherm~" || e.param == "THRCountIsoTherm~"; })) {
        return FrameKind::ThermostatMethod;
    }
    if (Any(entries, [](const Entry& e) { return e.device == "T" && e.param == "EqualNumber="; }) ||
        Any(entries, [](const Entry& e) { return StartsWith(e.param, "THR") && EndsWith(e.param, '='); })) {
        return FrameKind::ThermostatConfig;
    }
    // Matches a parameter longer than four characters that starts "GC" followed by A, B or C, for
    // example "GCAxy".
    const auto gasPrefixed = [](const Entry& e) {
        return e.param.size() > 4 && StartsWith(e.param, "GC") && e.param[2] >= 'A' && e.param[2] <= 'C';
    };
    if (entries.front().device == "G" || entries.front().device == "R" || All(entries, gasPrefixed)) {
        return FrameKind::Regulator;
    }
    if (All(entries, [](const Entry& e) { return e.device == "H" && EndsWith(e.param, '='); })) {
        return FrameKind::ChannelConfig;
    }
    if (All(entries, [](const Entry& e) { return e.device == "H" && EndsWith(e.param, '~'); })) {
        return FrameKind::ChannelMethod;
    }
    if (All(entries, [](const Entry& e) { return e.device == "N" && EndsWith(e.param, '#'); })) {
        return FrameKind::Lists;
    }
    if (All(entries, [](const Entry& e) { return StartsWith(e.param, "Error"); })) {
        return FrameKind::Errors;
    }
    if (All(entries, [](const Entry& e) { return IsBoardName(e.device); })) {
        return FrameKind::Boards;
    }
    return FrameKind::Other;
}

// The final return covers any value outside the listed enumerators.
const char* FrameKindName(FrameKind kind) {
    switch (kind) {
        case FrameKind::Identification: return "identification";
        case FrameKind::ChannelConfig: return "channel configuration";
        case FrameKind::ChannelMethod: return "channel method";
        case FrameKind::Settings: return "settings";
        case FrameKind::Boards: return "boards";
        case FrameKind::Lists: return "lists";
        case FrameKind::ElementConfig: return "element configuration";
        case FrameKind::ElementMethod: return "element method";
        case FrameKind::ThermostatConfig: return "thermostat configuration";
        case FrameKind::ThermostatMethod: return "thermostat method";
        case FrameKind::Regulator: return "regulator";
        case FrameKind::Errors: return "errors";
        case FrameKind::EndMarker: return "end marker";
        case FrameKind::Stage: return "stage";
        case FrameKind::Other: return "other";
    }
    return "other";
}

// Binding to port 0 lets the system choose a free port, which Port() then reports. When the socket
// or the bind fails, fd_ stays -1 and every call after that fails.
UdpClient::UdpClient() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(0);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

UdpClient::~UdpClient() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

uint16_t UdpClient::Port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // 0 means there is no port to report.
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

bool UdpClient::SendTo(uint16_t port, const Bytes& bytes) {
    const sockaddr_in address = Loopback(port);
    // A datagram sent only in part counts as failed.
    return fd_ >= 0 && ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                                sizeof address) == static_cast<ssize_t>(bytes.size());
}

// fromPort is set only when a datagram came. The 64 KiB buffer holds any UDP datagram, and the
// non-blocking read after poll never waits.
std::optional<Bytes> UdpClient::Receive(uint16_t& fromPort, int timeoutMillis) {
    if (fd_ < 0 || !WaitReadable(fd_, timeoutMillis)) {
        return std::nullopt;
    }
    Bytes buffer(65536);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &length);
    if (n < 0) {
        return std::nullopt;
    }
    buffer.resize(static_cast<size_t>(n));
    fromPort = ntohs(from.sin_port);
    return buffer;
}

StreamClient StreamClient::ConnectTcp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The first failing step's errno is kept. A failed connect still returns a client, with fd -1
    // and connectError_ set, so the caller can tell why.
    int error = fd < 0 ? errno : 0;
    const sockaddr_in address = Loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        ::close(fd);
        fd = -1;
    }
    // Each request goes out at once, not after the unit's (timer-delayed) acknowledgement of the one before:
    // a stepped test's unit then gets it in the step it was sent.
    const int on = 1;
    if (fd >= 0) {
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    StreamClient client(fd, true);
    client.connectError_ = error;
    return client;
}

// The moved-from client gives up its descriptor, so only one destructor closes it. Any partly
// decoded frame and the queued bodies move with it.
StreamClient::StreamClient(StreamClient&& other) noexcept
    : fd_(other.fd_),
      owned_(other.owned_),
      connectError_(other.connectError_),
      ended_(other.ended_),
      decoder_(other.decoder_),
      pending_(std::move(other.pending_)) {
    other.fd_ = -1;
    other.owned_ = false;
}

StreamClient::~StreamClient() {
    if (owned_ && fd_ >= 0) {
        ::close(fd_);
    }
}

// Loops until every byte is out. MSG_NOSIGNAL turns a closed peer into a false return instead of
// SIGPIPE, and a descriptor that is not a socket falls back to write(). An empty buffer succeeds
// whenever there is a descriptor.
bool StreamClient::SendBytes(const Bytes& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (w <= 0) {
                return false;
            }
            done += static_cast<size_t>(w);
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

// Returns how many bytes from `from` went out, 0 when none could yet (timeout, would-block, or
// nothing left to send), and nullopt on a hard error or with no descriptor. The caller adds the
// count to `from` and calls again.
std::optional<size_t> StreamClient::SendSome(const Bytes& bytes, size_t from, int timeoutMillis) {
    if (fd_ < 0) {
        return std::nullopt;
    }
    pollfd entry{fd_, POLLOUT, 0};
    if (from >= bytes.size() || ::poll(&entry, 1, timeoutMillis) <= 0) {
        return 0;
    }
    // Both a TCP connection and a simulated serial port's far end are sockets.
    const ssize_t n = ::send(fd_, bytes.data() + from, bytes.size() - from, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return 0;
        }
        return std::nullopt;
    }
    return static_cast<size_t>(n);
}

// Returns the oldest queued body, reading more only when the queue is empty. A timeout gives
// nullopt with ended_ unchanged, while an end of stream or read error gives nullopt with ended_
// set.
std::optional<Bytes> StreamClient::ReceiveBody(int timeoutMillis) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (pending_.empty()) {
        // A timeout of 0 (or one that ran out) still takes what has already arrived.
        const auto left = std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                   .count());
        if (fd_ < 0 || !WaitReadable(fd_, static_cast<int>(left))) {
            return std::nullopt;
        }
        uint8_t buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            ended_ = true;
            return std::nullopt;
        }
        Take(buffer, static_cast<size_t>(n));
    }
    Bytes body = std::move(pending_.front());
    pending_.erase(pending_.begin());
    return body;
}

// Bodies are queued in the order they arrived, after any that are already waiting.
void StreamClient::Take(const uint8_t* bytes, size_t n) {
    decoder_.Feed(bytes, n);
    for (Bytes& body : decoder_.TakeBodies()) {
        pending_.push_back(std::move(body));
    }
}

// Reads whatever has already arrived without waiting. ended_ records an end of stream or a hard
// error and, once set, stays set.
void StreamClient::Drain() {
    uint8_t buffer[4096];
    while (fd_ >= 0 && WaitReadable(fd_, 0)) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            ended_ = ended_ || n == 0 || (errno != EAGAIN && errno != EINTR);
            return;
        }
        Take(buffer, static_cast<size_t>(n));
    }
}

// Bodies that fail to parse, or that lack the wanted entry, are discarded on the way and cannot be
// received later. The whole matching frame is returned.
std::optional<std::vector<Entry>> StreamClient::ReceiveUntil(const std::string& device, const std::string& param,
                                                             int timeoutMillis) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (true) {
        // A timeout of 0 (or one that ran out) still looks through what has already arrived.
        const auto left = std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                   .count());
        const std::optional<Bytes> body = ReceiveBody(static_cast<int>(left));
        if (!body) {
            return std::nullopt;
        }
        std::optional<std::vector<Entry>> entries = ParseEntries(*body);
        if (entries && FindEntry(*entries, device, param) != nullptr) {
            return entries;
        }
    }
}

}  // namespace pcclient
