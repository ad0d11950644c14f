// The bus primitives: commands, acknowledgement polls, data reads and the boards' hardware records.
#include "bus/BusAccess.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "bus/Device.h"
#include "services/Log.h"
#include "platform/Console.h"

namespace {

// WaitAck makes 50 traced polls with a pause between them. The command acknowledge waits make 50
// untraced polls with no pause. Programming mode gets 5000 polls.
constexpr int kWaitAckPolls = 50;
constexpr int kCommandAckPolls = 50;
constexpr int kProgrammingAckPolls = 5000;
// The hardware record is laid out as: unique number (4 bytes), serial (8), type, subtype, hardware
// version (2), then the name (48) at offset 16. The static_assert in ReadHardInfo ties the name's
// end to the record size.
constexpr size_t kHardRecordSize = 64;
constexpr size_t kSerialLength = 8;
constexpr size_t kNameLength = 48;
constexpr size_t kIdentLength = 40;

// This numbers the trace lines. It advances only when a line is actually written, because Trace
// returns early when there is no bus log file.
std::atomic<uint32_t> traceCounter{0};

void Trace(const BusCadr& cadr, int result, CLog& log) {
    if (log.GetBusLogFile() == nullptr) {
        return;
    }
    log.AddBusEvent(BuildBusTraceLine(cadr, result, traceCounter.load()));
    traceCounter.fetch_add(1);
}

// A one-byte command is written untraced, with no acknowledge wait first. Its callers poll for the
// acknowledge themselves.
int WriteCommand(platform::BusDevice& bus, uint8_t address, uint8_t code) {
    BusCadr cadr;
    cadr.Address = kBusCommandWrite | (address & kBusAddressMask);
    cadr.Length = 1;
    cadr.Body[0] = code;
    return BusWriteUntraced(bus, cadr);
}

bool IsAcknowledge(int result, const BusCadr& reply) {
    // An acknowledge needs a successful poll whose reply carries exactly two bytes with the busy
    // bit clear. Any other length, even with a successful result, is not one.
    return result == 0 && reply.Length == 2 && (reply.Body[0] & kBusStatusBusy) == 0;
}

// Untraced polls without pause until the board acknowledges; `status` gets the acknowledging status byte.
bool PollForAck(platform::BusDevice& bus, uint8_t address, int polls, uint8_t& status) {
    BusCadr reply;
    for (int i = 0; i < polls; ++i) {
        if (IsAcknowledge(PollStatus(bus, address, reply), reply)) {
            // The caller gets the acknowledging status byte, for example to test the programming
            // bit.
            status = reply.Body[0];
            return true;
        }
    }
    return false;
}

int ReadData(platform::BusDevice& bus, uint8_t address, BusCadr& reply) {
    reply.Address = kBusDataRead | (address & kBusAddressMask);
    return BusReadUntraced(bus, reply);
}

// A text field of the record: up to its first zero byte, at most `width` characters.
std::string TextField(const uint8_t* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0) {
        ++n;
    }
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// The frame is Address, Length, then Length body bytes. Length must not exceed BusCadr::kBodySize.
int BusWriteUntraced(platform::BusDevice& bus, const BusCadr& cadr) {
    platform::BusFrame frame;
    frame.bytes[0] = cadr.Address;
    frame.bytes[1] = cadr.Length;
    std::memcpy(frame.bytes + 2, cadr.Body, cadr.Length);
    return bus.Write(frame);
}

// The reply's bytes past its Length are cleared, so nothing stale from an earlier exchange is ever read.
int BusReadUntraced(platform::BusDevice& bus, BusCadr& cadr) {
    platform::BusFrame frame;
    // Only the address byte is set before the read, telling the device what kind of read this is.
    // The reply's own address byte replaces it afterwards.
    frame.bytes[0] = cadr.Address;
    const int r = bus.Read(frame);
    cadr.Address = frame.bytes[0];
    cadr.Length = frame.bytes[1];
    std::memcpy(cadr.Body, frame.bytes + 2, cadr.Length);
    std::memset(cadr.Body + cadr.Length, 0, BusCadr::kBodySize - cadr.Length);
    // The checksum byte sits directly after the body, at frame offset 2 + Length.
    cadr.CS = frame.bytes[2 + cadr.Length];
    return r;
}

// Bytes are written in unpadded hex. For example, address 0x41, length 1, body 0x05, CS 0x9a,
// result 0 and counter 3 give "41 1 5 9a -ok 3". A failure shows as "-error(ff) " before the
// counter.
std::string BuildBusTraceLine(const BusCadr& cadr, int result, uint32_t counter) {
    std::string line;
    char piece[32];
    auto add = [&](uint8_t byte) {
        std::snprintf(piece, sizeof piece, "%x ", byte);
        line += piece;
    };
    add(cadr.Address);
    add(cadr.Length);
    for (size_t i = 0; i < cadr.Length; ++i) {
        add(cadr.Body[i]);
    }
    add(cadr.CS);
    if (result == 0) {
        line += "-ok ";
    } else {
        std::snprintf(piece, sizeof piece, "-error(%x) ", static_cast<unsigned>(result));
        line += piece;
    }
    std::snprintf(piece, sizeof piece, "%x", counter);
    line += piece;
    return line;
}

uint32_t GetBusTraceCounter() { return traceCounter.load(); }
void ResetBusTraceCounter() { traceCounter.store(0); }

int BusWrite(platform::BusDevice& bus, const BusCadr& cadr, CLog& log) {
    const int r = BusWriteUntraced(bus, cadr);
    Trace(cadr, r, log);
    return r;
}

int BusRead(platform::BusDevice& bus, BusCadr& cadr, CLog& log) {
    const int r = BusReadUntraced(bus, cadr);
    Trace(cadr, r, log);
    return r;
}

int PollStatus(platform::BusDevice& bus, uint8_t address, BusCadr& reply) {
    reply.Address = kBusStatusPoll | (address & kBusAddressMask);
    return BusReadUntraced(bus, reply);
}

// This answers the poll's result code narrowed to a byte, not the board's status byte.
uint8_t PollStatus(platform::BusDevice& bus, uint8_t address) {
    BusCadr reply;
    return static_cast<uint8_t>(PollStatus(bus, address, reply));
}

bool ReadStatus(platform::BusDevice& bus, uint8_t address, uint8_t status[2]) {
    BusCadr reply;
    // A failed poll brings no reply, whatever its frame holds.
    if (PollStatus(bus, address, reply) != 0 || reply.Length < 2) {
        return false;
    }
    status[0] = reply.Body[0];
    status[1] = reply.Body[1];
    return true;
}

bool WaitAck(platform::BusDevice& bus, uint8_t address, CLog& log) {
    BusCadr reply;
    return WaitAck(bus, address, log, reply);
}

// Each poll is traced and followed by a pause. After the last failed poll, the final reply's first
// bytes go to the console. The caller's reply keeps that last frame.
bool WaitAck(platform::BusDevice& bus, uint8_t address, CLog& log, BusCadr& reply) {
    for (int i = 0; i < kWaitAckPolls; ++i) {
        reply.Address = kBusStatusPoll | (address & kBusAddressMask);
        if (IsAcknowledge(BusRead(bus, reply, log), reply)) {
            return true;
        }
        bus.Pause(kBusPollPauseMicros);
    }
    platform::Con().Print("Acknowledge don't received(((\n");
    platform::Con().Printf("Cadr = %x %x %x %x\n", reply.Address, reply.Length, reply.Body[0], reply.Body[1]);
    return false;
}

// With no acknowledge, nothing is written and kBusCommandNotSent is answered. Otherwise the
// write's result is answered and the trailing status poll's result is ignored.
int SendBoardCommand(platform::BusDevice& bus, uint8_t address, CLog& log, uint8_t code, const uint8_t* args,
                     uint8_t count) {
    if (!WaitAck(bus, address, log)) {
        return kBusCommandNotSent;
    }
    BusCadr cadr;
    cadr.Address = kBusCommandWrite | (address & kBusAddressMask);
    // The body is the code followed by the arguments. For example, code 15 with the single
    // argument 6 gives Length 2 and body {15, 6}.
    cadr.Length = static_cast<uint8_t>(1 + count);
    cadr.Body[0] = code;
    if (count > 0) {
        std::memcpy(cadr.Body + 1, args, count);
    }
    const int r = BusWrite(bus, cadr, log);
    PollStatus(bus, address);
    return r;
}

// The acknowledge is waited for after the reset write. Neither the write's nor the wait's result
// is passed back.
void ResetBoard(platform::BusDevice& bus, uint8_t address, CLog& log) {
    BusCadr cadr;
    cadr.Address = kBusCommandWrite | (address & kBusAddressMask);
    cadr.Length = 1;
    cadr.Body[0] = kBusCmdReset;
    BusWrite(bus, cadr, log);
    WaitAck(bus, address, log);
}

// The answer is the programming bit of the acknowledge, not whether the record was read. No
// acknowledge answers false. A missing record still answers the programming bit, and the device's
// fields stay unset.
bool ReadHardInfo(platform::BusDevice& bus, uint8_t address, CDevice& device) {
    platform::Console& con = platform::Con();
    WriteCommand(bus, address, kBusCmdHardInfo);
    uint8_t status = 0;
    if (!PollForAck(bus, address, kCommandAckPolls, status)) {
        con.Print("Acknowledge don't received(((\n");
        return false;
    }
    const bool programming = (status & kBusStatusProgramming) != 0;
    if (programming) {
        con.Print("DEVICE PROGRAMMING MODE\n");
    }
    BusCadr reply;
    if (ReadData(bus, address, reply) != 0) {
        // No record came: the device keeps its defaults rather than an empty identity.
        con.Print("ERROR: ReadHardInfo: no reply\n");
        PollStatus(bus, address);
        return programming;
    }
    // A record cut short reads as zeros past its Length (BusReadUntraced cleared them).
    const uint8_t* record = reply.Body;
    const uint32_t unique = GetLittleEndian32(record);
    const uint8_t* serial = record + 4;
    const uint8_t type = record[12];
    const uint8_t subType = record[13];
    // The hardware version is little-endian in bytes 14 and 15.
    const uint16_t hardVersion = static_cast<uint16_t>(record[14] | record[15] << 8);
    const uint8_t* name = record + 16;
    static_assert(16 + kNameLength == kHardRecordSize);

    con.Print("ST HARD INFO:\n");
    con.Printf("unique_number = %x\n", unique);
    // The text fields are padded with zero bytes, which are no part of the text.
    con.Print("serial_number = ");
    for (char c : TextField(serial, kSerialLength)) {
        con.Printf("(%c)", c);
    }
    con.Printf("\ndevice_type = %x\n", type);
    con.Printf("device_subtype = %x\n", subType);
    con.Printf("hard_version = %x\n", hardVersion);
    con.Print("device_name = " + TextField(name, kNameLength) + "\n");

    // The device's identity is set only after a full reply, from the same zero-trimmed fields the
    // console shows.
    device.SetSerialNumber(TextField(serial, kSerialLength));
    device.SetBoardUniqueNumber(unique);
    device.SetName(TextField(name, kNameLength));
    device.SetType(type);
    device.SetSubType(subType);
    device.SetHardVersion(hardVersion);
    PollStatus(bus, address);
    return programming;
}

void ReadLoaderInfo(platform::BusDevice& bus, uint8_t address) {
    platform::Console& con = platform::Con();
    WriteCommand(bus, address, kBusCmdLoaderInfo);
    // The board gets a fixed pause after the loader command before the acknowledge polls start.
    bus.Pause(kBusLoaderPauseMicros);
    uint8_t status = 0;
    if (!PollForAck(bus, address, kCommandAckPolls, status)) {
        con.Print("Acknowledge don't received(((\n");
        return;
    }
    BusCadr reply;
    if (ReadData(bus, address, reply) != 0) {
        con.Print("ERROR: ReadLoaderInfo: no reply\n");
        PollStatus(bus, address);
        return;
    }
    con.Printf("Loader (msg[1] = %d) = ", reply.Length);
    con.Printf(" %x", reply.Address);
    con.Printf(" %x", reply.Length);
    for (size_t i = 0; i < reply.Length; ++i) {
        con.Printf(" %x", reply.Body[i]);
    }
    con.Print("\n");
    con.Print("ST LOADER INFO:\n");
    con.Printf("flash_size = %x\n", GetLittleEndian32(reply.Body));
    con.Printf("eeprom_size = %x\n", GetLittleEndian32(reply.Body + 4));
    // The ident is whatever follows byte 8, capped at 40. For example, Length 20 gives 12 bytes,
    // Length 60 gives 40, and Length 6 gives none.
    const size_t identLength = reply.Length > 8 ? std::min<size_t>(reply.Length - 8u, kIdentLength) : 0;
    con.Print("ident_string = " + TextField(reply.Body + 8, identLength) + "\n");
    PollStatus(bus, address);
}

// Success means only that the board acknowledged within 5000 untraced polls. The programming bit
// in its status is reported but not required.
bool EnterProgrammingMode(platform::BusDevice& bus, uint8_t address) {
    WriteCommand(bus, address, kBusCmdProgrammingMode);
    uint8_t status = 0;
    if (!PollForAck(bus, address, kProgrammingAckPolls, status)) {
        platform::Con().Print("Acknowledge don't received(((\n");
        return false;
    }
    if ((status & kBusStatusProgramming) != 0) {
        platform::Con().Print("DEVICE PROGRAMMING MODE\n");
    }
    return true;
}
