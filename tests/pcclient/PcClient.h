#pragma once

// A PC program's side of the unit's link, written for the tests from the frame format alone: it shares no
// code with the unit, so a fault in the unit's codec cannot hide behind the same fault here. Frames travel
// over loopback UDP and TCP and over the far end of a simulated serial port (any descriptor).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcclient {

using Bytes = std::vector<uint8_t>;

// The frame check sequence of PPP links over a body: register 0xFFFF, reflected polynomial 0x8408, sent
// complemented.
uint16_t Fcs16(const uint8_t* bytes, size_t n);

// 0xC0, the stuffed body, the stuffed complemented FCS (low byte first), 0xC1.
Bytes EncodeFrame(const Bytes& body);

// Cuts a byte stream into frame bodies, checking each frame's FCS; bytes outside frames are skipped.
class FrameDecoder {
public:
    void Feed(const uint8_t* bytes, size_t n);
    // The bodies (without FCS) of the good frames found so far, oldest first; they are handed out once.
    std::vector<Bytes> TakeBodies();
    // Frames dropped for a bad FCS, a bad escape or a missing end.
    int BadFrames() const { return bad_; }

private:
    Bytes current_;
    bool inFrame_ = false;
    bool escape_ = false;
    int bad_ = 0;
    std::vector<Bytes> bodies_;
};

// One text entry of a frame body.
struct Entry {
    std::string device;
    int number = 0;
    std::string param;
    char type = 's';
    std::vector<std::string> values;
};

// The entries of a body; empty when the body does not parse to its end. A "b" entry holds its bytes as one
// value, an "F" entry one 4-byte value per word.
std::optional<std::vector<Entry>> ParseEntries(const Bytes& body);
// The wire form of entries, for the PC's requests; a "b" entry sends its first value as its bytes.
Bytes EncodeEntries(const std::vector<Entry>& entries);
Bytes ToBytes(const std::string& text);

// The entries of a datagram that holds one good frame; nothing for anything else.
std::optional<std::vector<Entry>> DecodeDatagram(const Bytes& datagram);

// The first entry with that device name and parameter, or null.
const Entry* FindEntry(const std::vector<Entry>& entries, const std::string& device, const std::string& param);

// What is wrong with a discovery answer; empty when nothing is. It holds "C" "SerialNumber=", "C" "IPAddr="
// beginning with the unit's address and netmask, and "C" "Version" "v 03.21.17.754".
std::string InfoFrameFault(const std::vector<Entry>& entries, const std::string& address, const std::string& netmask);

// A value of an entry read by its type letter: "i" a whole number, "f" a decimal number, "F" the float whose
// 32-bit pattern the 4 bytes hold, most significant first. Nothing when the value is not of that form or the
// entry is of another type.
std::optional<long long> IntValue(const Entry& entry, size_t k);
std::optional<double> RealValue(const Entry& entry, size_t k);
// What of an entry does not read by its type letter ("s" and "b" read as they are); empty when all of it does.
std::string EntryFault(const Entry& entry);

// The kinds of frame a PC program tells apart, by the entries they hold.
enum class FrameKind {
    Identification,    // "C" "Version", the build date, the boards' versions
    ChannelConfig,     // "H" entries ending in "="
    ChannelMethod,     // "H" entries ending in "~"
    Settings,          // "C" "SerialNumber=" and the other settings
    Boards,            // the boards' settings ("PM", "GM", "AMP", "FR", "AUX")
    Lists,             // "N" lists ("RD#", "LM#", ...)
    ElementConfig,     // begins with "CC"
    ElementMethod,     // begins with "CM"
    ThermostatConfig,  // "T" "EqualNumber=" or a heated element's "THR...=" entries
    ThermostatMethod,  // "CountIsoTherm~", plain or under "THR"
    Regulator,         // begins with a "G" or "R" entry, or only "GCA", "GCB", "GCC" entries of the elements served
    Errors,            // only "Error..." entries
    EndMarker,         // "N" "CF"
    Stage,             // "H" "Stage"
    Other,
};
FrameKind KindOfFrame(const std::vector<Entry>& entries);
const char* FrameKindName(FrameKind kind);

// A UDP socket on 127.0.0.1 with an ephemeral port.
class UdpClient {
public:
    UdpClient();
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    uint16_t Port() const;
    bool SendTo(uint16_t port, const Bytes& bytes);
    // One datagram and the port it came from; nothing when none came within `timeoutMillis`.
    std::optional<Bytes> Receive(uint16_t& fromPort, int timeoutMillis);

private:
    int fd_ = -1;
};

// Frames over one stream descriptor: a TCP connection to 127.0.0.1 or the far end of a serial port.
class StreamClient {
public:
    // Connects to the unit's TCP port on 127.0.0.1; Connected() tells whether that worked, ConnectError() why
    // not (the error number).
    static StreamClient ConnectTcp(uint16_t port);
    // Uses a descriptor the caller keeps open (a simulated serial port's far end).
    explicit StreamClient(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
    StreamClient(StreamClient&& other) noexcept;
    StreamClient& operator=(StreamClient&&) = delete;
    StreamClient(const StreamClient&) = delete;
    ~StreamClient();

    bool Connected() const { return fd_ >= 0; }
    int ConnectError() const { return connectError_; }
    // The far end closed the stream (or it failed): nothing more will come.
    bool Ended() const { return ended_; }
    bool SendBytes(const Bytes& bytes);
    bool SendEntries(const std::vector<Entry>& entries) { return SendBytes(EncodeFrame(EncodeEntries(entries))); }
    // Sends from `bytes[from]` what the far end takes within `timeoutMillis`, never waiting longer: the
    // number of bytes sent, or nothing when the stream failed.
    std::optional<size_t> SendSome(const Bytes& bytes, size_t from, int timeoutMillis);
    // The next good frame body; nothing when none came within `timeoutMillis` or the stream ended. With 0 it
    // takes only what has already arrived, without waiting.
    std::optional<Bytes> ReceiveBody(int timeoutMillis);
    // Takes in what has arrived, without waiting: the unit's writes never stall on this end while a test
    // waits on another one.
    void Drain();
    // Bodies until one holds an entry with that device and parameter; that body's entries, or nothing.
    std::optional<std::vector<Entry>> ReceiveUntil(const std::string& device, const std::string& param,
                                                   int timeoutMillis);
    const FrameDecoder& Decoder() const { return decoder_; }

private:
    void Take(const uint8_t* bytes, size_t n);

    int fd_ = -1;
    bool owned_ = false;
    int connectError_ = 0;
    bool ended_ = false;
    FrameDecoder decoder_;
    std::vector<Bytes> pending_;
};

}  // namespace pcclient
