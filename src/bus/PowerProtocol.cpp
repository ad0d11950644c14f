// The conversation with the power board: the ready poll before every command, the command and data frames,
// the data read and the handling of every message the board reports.
#include <cstring>
#include <mutex>

#include "bus/BusAccess.h"
#include "bus/PowerModule.h"
#include "bus/ReplyParser.h"
#include "platform/Console.h"

namespace {

// ReadData makes one read plus up to 5 retries, six attempts at most.
constexpr int kReadRetries = 5;
// 50000 µs, a 50 ms pause after each tap group that went out.
constexpr uint64_t kTapConfigPauseMicros = 50000;

// The version digits d0 ? d2 d3 ? d5 d6 d7 start here; a shorter text, or one with a non-digit there,
// carries no version number.
constexpr size_t kVersionDigitsAt = 14;
// Eight positions from offset 14: the last digit read is at 21, so 22 characters are needed.
constexpr size_t kVersionMinLength = 22;
// A version number above this switches TempControl to frequency 120.
constexpr uint32_t kVersionFastStep = 105009;
constexpr uint8_t kFastFrequency = 120;

// Fault bits of the board status with the event each raises.
constexpr uint32_t kEventDoorOpened = 1502;
constexpr uint32_t kEventDoorClosed = 1503;
constexpr uint32_t kEventBackPanelFan = 1508;
constexpr uint32_t kEventOvenLockOut = 1509;
constexpr uint32_t kEventInt100Hz = 1510;
constexpr uint32_t kEventIntADC = 1511;

constexpr uint16_t kSensorSettingSelector = 15;
constexpr uint32_t kSensorSetting = 0xFF3F0003;
constexpr uint32_t kSensorSettingRange = 0xFF3FFF03;

constexpr ReplyOrigin kPowerReplyOrigin = {ReplyEncoding::LengthFirst, "CPowerModule: current = ",
                                           "CPowerModule::ParseData ExtraLength\n", 12, 0, true};

// 0x01020304 is written as 01 02 03 04.
void PutBig32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

void PrintMessage(const IntDataCadr& message) {
    platform::Console& con = platform::Con();
    con.Printf("t_IntDataCadr.Length = %d\n", message.Length);
    con.Print("t_IntDataCadr.Body = ");
    for (size_t i = 0; i < message.Length; ++i) {
        con.Printf("(%x)", message.Body[i]);
    }
    con.Print("\n");
}

// The six digit positions of a version text as one number; -1 when the text carries none.
int32_t VersionNumber(const std::string& text) {
    // Digits 1, 0, 5, 0, 0, 9 at positions 14, 16, 17, 19, 20 and 21 give 105009; positions 15 and
    // 18 are never looked at.
    if (text.size() < kVersionMinLength) {
        return -1;
    }
    static constexpr size_t kDigits[] = {0, 2, 3, 5, 6, 7};
    int32_t n = 0;
    for (size_t offset : kDigits) {
        const char c = text[kVersionDigitsAt + offset];
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

// The last poll frame is logged whether or not the board became ready.
bool CPowerModule::WaitPowerModuleReady() {
    BusCadr lastPoll;
    const bool ready = WaitAck(bus, GetAddress(), Log(), lastPoll);
    LogBoardFrame(lastPoll);
    return ready;
}

uint8_t CPowerModule::PollPowerStatus() {
    BusCadr reply;
    // The poll reply is logged whatever PollStatus returns.
    const int r = PollStatus(bus, GetAddress(), reply);
    LogBoardFrame(reply);
    return static_cast<uint8_t>(r);
}

// A busy board gets nothing, and false comes back. For SetValves the frame has Length 3 and body
// code 4, mask, positions. True means only that the frame was written, not that the board accepted
// it.
bool CPowerModule::SendCommand(uint8_t code, const uint8_t* args, uint8_t count) {
    if (!WaitPowerModuleReady()) {
        return false;
    }
    BusCadr frame;
    frame.Address = kBusCommandWrite | (GetAddress() & kBusAddressMask);
    frame.Length = static_cast<uint8_t>(1 + count);
    frame.Body[0] = code;
    // RequestVersion passes nullptr with count 0, so memcpy is skipped then.
    if (count > 0) {
        std::memcpy(frame.Body + 1, args, count);
    }
    BusWrite(bus, frame, Log());
    LogBoardFrame(frame);
    return true;
}

void CPowerModule::SendCommandWithStatus(uint8_t code, const uint8_t* args, uint8_t count) {
    if (SendCommand(code, args, count)) {
        PollPowerStatus();
    }
}

// A board that took the command answers the poll after it without a status word; a board that did not
// take it answers with its status word.
bool CPowerModule::SendCommandTaken(uint8_t code, const uint8_t* args, uint8_t count) {
    if (!SendCommand(code, args, count)) {
        return false;
    }
    uint8_t status[2] = {};
    // A status word coming back means the board did not take the command.
    const bool statusWord = ReadStatus(bus, GetAddress(), status);
    // The command frame is rebuilt and logged again after the status read, so the frame log shows
    // it both before and after that read.
    BusCadr frame;
    frame.Address = kBusCommandWrite | (GetAddress() & kBusAddressMask);
    frame.Length = static_cast<uint8_t>(1 + count);
    frame.Body[0] = code;
    std::memcpy(frame.Body + 1, args, count);
    LogBoardFrame(frame);
    return !statusWord;
}

void CPowerModule::RequestVersion() { SendCommandWithStatus(kCmdRequestVersion, nullptr, 0); }

void CPowerModule::RequestReport(uint8_t selector) { SendCommandWithStatus(kCmdRequestReport, &selector, 1); }

bool CPowerModule::SetValves(uint8_t mask, uint8_t positions) {
    const uint8_t args[] = {mask, positions};
    return SendCommandTaken(kCmdSetValves, args, sizeof args);
}

void CPowerModule::ConfigureHeather(uint16_t value, uint32_t value32) {
    // ConfigureHeather(4100, 0) sends 0x10, 0x04 followed by four zero bytes.
    uint8_t args[6] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    PutBig32(args + 2, value32);
    SendCommandWithStatus(kCmdConfigureHeather, args, sizeof args);
}

// The mode byte is field 1 + 16 x field 2, except that the two-way mode (field 1 = 2) is 0x21 + 16 x bit 0
// of field 2.
void CPowerModule::ConfigureTaps(uint8_t group) {
    if (group >= kTapGroups) {
        return;
    }
    const auto& g = TapGroups[group];
    // g[1] = 1 with g[2] = 1 gives 17; g[1] = 2 with g[2] = 3 gives 0x31. HandleTapConfig reads
    // 0x31 back as field 1 = 2, field 2 = 1.
    const uint8_t mode = g[1] == 2 ? static_cast<uint8_t>(0x21 + 16 * (g[2] & 1)) : static_cast<uint8_t>(g[1] + 16 * g[2]);
    // Bytes: group, mode, fields 3-6 as big-endian pairs in bytes 2-9, and field 7's low byte in
    // byte 10. These 11 bytes are sent whichever layout the board reported.
    uint8_t args[11] = {group, mode};
    for (int f = 3; f <= 6; ++f) {
        args[2 + 2 * (f - 3)] = static_cast<uint8_t>(g[f] >> 8);
        args[3 + 2 * (f - 3)] = static_cast<uint8_t>(g[f]);
    }
    args[10] = static_cast<uint8_t>(g[7]);
    if (!SendCommand(kCmdConfigureTaps, args, sizeof args)) {
        return;
    }
    // The status poll and the pause follow only a command that went out.
    PollPowerStatus();
    platform::Con().Print("ConfigureTaps: \n");
    platform::Con().Print("not a little usleep\n");
    bus.Pause(kTapConfigPauseMicros);
}

bool CPowerModule::IOTaps(uint8_t mask, uint8_t invertedPositions) {
    platform::Con().Printf("CPowerModule: IOTaps %d %d \n", mask, invertedPositions);
    const uint8_t args[] = {mask, invertedPositions};
    return SendCommandTaken(kCmdIOTaps, args, sizeof args);
}

void CPowerModule::SetIgnition(uint8_t mask, uint8_t values) {
    const uint8_t args[] = {mask, values};
    SendCommandWithStatus(kCmdSetIgnition, args, sizeof args);
}

void CPowerModule::SetRelay(uint8_t on) {
    // The first byte is always 255; any nonzero `on` sends 255, zero sends 0.
    const uint8_t args[] = {255, static_cast<uint8_t>(on != 0 ? 255 : 0)};
    SendCommandWithStatus(kCmdSetRelay, args, sizeof args);
}

void CPowerModule::SetFans(uint8_t mask, uint8_t values) {
    const uint8_t args[] = {mask, values};
    SendCommandWithStatus(kCmdSetFans, args, sizeof args);
}

void CPowerModule::ConfigureDoor(uint16_t steps, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint8_t args[] = {static_cast<uint8_t>(steps >> 8), static_cast<uint8_t>(steps), b1, b2, b3};
    SendCommandWithStatus(kCmdConfigureDoor, args, sizeof args);
}

void CPowerModule::SetBoardParameter(uint8_t selector, uint32_t value) {
    uint8_t args[5] = {selector};
    PutBig32(args + 1, value);
    SendCommandWithStatus(kCmdSetBoardParameter, args, sizeof args);
}

void CPowerModule::SetCoolingOutput(uint8_t value) { SendCommandWithStatus(kCmdSetCoolingOutput, &value, 1); }

void CPowerModule::SetFanLevel(uint8_t level) { SendCommandWithStatus(kCmdSetFanLevel, &level, 1); }

bool CPowerModule::SetCryoLevel(uint8_t channel, uint8_t level) {
    const uint8_t args[] = {channel, level};
    return SendCommandTaken(kCmdSetCryoLevel, args, sizeof args);
}

// Sent only on a change; the state is kept only when the command went out, so a busy board gets it again.
void CPowerModule::SetCryoSupply(uint8_t value) {
    if (value == CryoSupply) {
        return;
    }
    const uint8_t args[] = {0, value};
    if (SendCommand(kCmdSetCryoSupply, args, sizeof args)) {
        PollPowerStatus();
        // While the board stays busy, CryoSupply keeps its old value, and each later step retries.
        CryoSupply = value;
    }
}

void CPowerModule::SendSensorSetting() {
    // A nonzero SensorRange picks the range setting, and a nonzero SensorOption clears bit 0 of
    // whichever was chosen.
    uint32_t value = SensorRange != 0 ? kSensorSettingRange : kSensorSetting;
    if (SensorOption != 0) {
        value &= ~1u;
    }
    SetBoardParameter(kSensorSettingSelector, value);
}

void CPowerModule::RelayOff() { SetRelay(0); }

void CPowerModule::SendDataFrame8() {
    // A door record with the flap at 1300 steps, its whole travel.
    static constexpr uint8_t kDoorRecord[] = {3, 8, 5, 20};
    WriteDataRecords(kDoorRecord, sizeof kDoorRecord);
}

// Unlike a command, a data frame is written without the ready poll; Length is count, so at most
// 255 bytes go out.
void CPowerModule::WriteDataRecords(const uint8_t* records, uint8_t count) {
    BusCadr frame;
    frame.Address = kBusDataWrite | (GetAddress() & kBusAddressMask);
    frame.Length = count;
    std::memcpy(frame.Body, records, count);
    BusWrite(bus, frame, Log());
    LogBoardFrame(frame);
    PollPowerStatus();
}

int16_t CPowerModule::ReadData() {
    BusCadr reply;
    int r = 0;
    int retries = 0;
    for (;;) {
        // The address is rewritten before every attempt, so each retry addresses this board
        // whatever the last read left in reply.
        reply.Address = kBusDataRead | (GetAddress() & kBusAddressMask);
        r = BusRead(bus, reply, Log());
        LogBoardFrame(reply);
        // Every attempt is logged, including the failed ones.
        if (r == 0 || retries >= kReadRetries) {
            break;
        }
        ++retries;
    }
    // After the last failure, the final reply is dumped and -1 returned, with nothing parsed and
    // no status poll.
    if (r != 0) {
        platform::Console& con = platform::Con();
        con.Printf("CPowerModule: ReadData(%d): Reading error (ii = %d) %d...\n", GetAddress(), r, retries);
        con.Printf("%x %x ", reply.Address, reply.Length);
        for (size_t i = 0; i < reply.Length; ++i) {
            con.Printf("%x ", reply.Body[i]);
        }
        con.Printf("%x ", reply.CS);
        con.Print("\n");
        return -1;
    }
    ParseData(reply);
    PollPowerStatus();
    // A POWER CONFIG seen in this read leads to one request for the status report and one for the
    // tap groups, after the status poll.
    if (ConfigReported != 0) {
        ConfigReported = 0;
        RequestReport(kReportStatus);
        RequestReport(kReportTapGroups);
    }
    return 0;
}

void CPowerModule::ParseData(const BusCadr& reply) {
    ReplyOrigin origin = kPowerReplyOrigin;
    // Events raised while parsing carry this board's equal number.
    origin.eventNumber = GetEqualNumber();
    ParseBusReply(
        reply, origin, [this](const IntDataCadr& message) { DispatchPowerMessage(message); },
        [this](uint32_t source, uint32_t number, uint32_t code) { PostEvent(source, number, code); });
}

void CPowerModule::DispatchPowerMessage(const IntDataCadr& message) {
    platform::Console& con = platform::Con();
    // Message types not listed here are ignored.
    switch (message.Body[0]) {
        case kMsgVersion:
            con.Print("POWER VERSION\n");
            HandleVersion(message);
            break;
        case kMsgHeaterName:
            HandleHeaterName(message);
            break;
        case kMsgMeasurement:
            HandleMeasurement(message);
            break;
        case kMsgStatus:
            HandleStatus(message);
            break;
        case kMsgError:
            con.Print("POWER ERROR\n");
            PrintMessage(message);
            HandlePowerError(message);
            break;
        case kMsgConfig:
            con.Print("POWER CONFIG\n");
            // Without a model, a POWER CONFIG is only printed.
            if (CChromatograph* chrom = Chrom()) {
                ConfigurePowerElements(*chrom, message);
            }
            break;
        case kMsgTapConfig:
            con.Print("POWER TAP CONFIG\n");
            PrintMessage(message);
            HandleTapConfig(message);
            break;
        case kMsgBackPanel:
            HandleBackPanel(message);
            break;
        default:
            break;
    }
}

void CPowerModule::ClearPending(uint8_t bit) {
    // From 3, clearing kPendingVersion leaves 2, so the board is not yet configured; clearing a
    // bit already clear at 0 calls SetConfigured again.
    ConfigPending = static_cast<uint8_t>(ConfigPending & ~bit);
    if (ConfigPending == 0) {
        SetConfigured();
    }
}

void CPowerModule::HandleVersion(const IntDataCadr& message) {
    // The text is the body after the type byte, Length − 1 characters.
    const std::string text(reinterpret_cast<const char*>(message.Body + 1), message.Length - 1u);
    SetVersion(text);
    // A text without a version number gives −1 and never passes; the frequency is only ever raised
    // here, never lowered.
    if (VersionNumber(text) > static_cast<int32_t>(kVersionFastStep)) {
        TempControl.SetFrequency(kFastFrequency);
    }
    ClearPending(kPendingVersion);
}

// Readings of a series come with a counter: a repeated counter brings nothing new, a gap brings the reading
// once for every reading missed (three at most).
void CPowerModule::HandleMeasurement(const IntDataCadr& message) {
    const uint8_t* p = message.Body + 1;
    if (message.Length < 3) {
        return;
    }
    // The low five bits pick one of the 32 series counters.
    const uint8_t s = p[0] & 0x1F;
    uint32_t count = 1;
    const uint8_t last = SeriesCounter[s];
    // Only series below 16 that were seen before are checked, and 255 followed by 0 counts as in
    // order. With last 10, a counter of 11 gives 1, 10 gives 0, 13 gives 3, and 20 gives 10,
    // capped to 3.
    if (SeriesSeen[s] != 0 && s < kSeriesAnalogFirst && p[1] != static_cast<uint8_t>(last + 1) &&
        !(p[1] == 0 && last == 255)) {
        if (s == kColumnHeater) {
            platform::Con().Printf("ERROR(%d)(%d) = (%d) (%d) PM\n", GetAddress(), s, last, p[1]);
        }
        if (p[1] == last) {
            count = 0;
        } else if (last == 255) {
            // With last 255, a counter of 1 gives 2, since 0 was missed.
            count = p[1] + 1u;
        } else {
            // Wrapping is in uint8_t: last 250 and counter 2 give 8, capped to 3.
            count = static_cast<uint8_t>(p[1] - last);
        }
        if (count > 3) {
            count = 3;
        }
    }
    // The counter is stored even when count is 0, so the next reading is checked against it.
    SeriesSeen[s] = 1;
    SeriesCounter[s] = p[1];

    // The value needs Length 7 or more and is little-endian: bytes 00 00 04 00 give 262144, or 2.5
    // V on an analog series.
    if (message.Length > 6) {
        const uint32_t value = static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[3]) << 8 |
                               static_cast<uint32_t>(p[4]) << 16 | static_cast<uint32_t>(p[5]) << 24;
        // The whole p[0] is passed here, not just its low five bits.
        ApplyHeaterReading(p[0], value, count);
        // Series 16-23 reach queues 0-7 once per message; the counter check never applies to them,
        // so count is 1 there anyway.
        if (s >= kSeriesAnalogFirst && s < kSeriesAnalogFirst + kAnalogSeries) {
            PushAnalogValue(static_cast<uint8_t>(s - kSeriesAnalogFirst), value);
        }
    }
    if (s == kSeriesAmbient) {
        if (message.Length > 6) {
            float t = 0.0f;
            // The long form takes the same four bytes as a float in the processor's own byte
            // order.
            std::memcpy(&t, p + 2, sizeof t);
            StoreAmbientTemperature(t);
        } else if (message.Length == 6) {
            // p[3] = 21 and p[4] = 50 give 21.5, made −21.5 when p[2] is '-'.
            float t = static_cast<float>(p[3] + p[4] / 100.0);
            if (p[2] == '-') {
                t = -t;
            }
            StoreAmbientTemperature(t);
        }
    }
    if (s == kSeriesDump) {
        platform::Console& con = platform::Con();
        con.Print("PowerModule 27 = ");
        for (size_t i = 0; i < message.Length; ++i) {
            con.Printf("(%x)", message.Body[i]);
        }
        con.Print("\n");
    }
}

void CPowerModule::HandleStatus(const IntDataCadr& message) {
    // Body[1] picks tap states (0), valve states (1) or board status (2); other values are
    // ignored.
    if (message.Length < 2) {
        return;
    }
    switch (message.Body[1]) {
        case 0:
            HandleTapStates(message);
            break;
        case 1:
            HandleValveStates(message);
            break;
        case 2:
            HandleBoardStatus(message);
            break;
        default:
            break;
    }
}

void CPowerModule::HandleBoardStatus(const IntDataCadr& message) {
    // p[1] and p[2] are read.
    if (message.Length < 4) {
        return;
    }
    // p[0] is the status kind, so the door and fault bits sit in Body[2] and Body[3].
    const uint8_t* p = message.Body + 1;
    const uint8_t door = p[2] & 1;
    // The event is posted only on a change; DoorOpen starts at 0, so an open door in the first
    // report posts opened.
    if (door != DoorOpen) {
        PostBoardEvent(door != 0 ? kEventDoorOpened : kEventDoorClosed);
    }
    DoorOpen = door;
    TempControl.SetDoorOpen(door);
    // The fault bits are active-low and are read only when the hardware version is above 4;
    // otherwise they keep their last values.
    if (GetHardVersion() > 4) {
        UpdateFault(OvenLockOut, (p[2] & 0x08) == 0 ? 1 : 0, kEventOvenLockOut);
        UpdateFault(Int100HzFault, (p[1] & 0x20) == 0 ? 1 : 0, kEventInt100Hz);
        UpdateFault(IntADCFault, (p[1] & 0x40) == 0 ? 1 : 0, kEventIntADC);
    }
    // The relay feedback bits are read on every hardware version.
    RelayFeedback[0] = p[1] & 1;
    RelayFeedback[1] = (p[1] >> 1) & 1;
}

void CPowerModule::UpdateFault(uint8_t& fault, uint8_t now, uint32_t code) {
    // Only a change to 1 posts and resets the channel stages; a repeated 1 does nothing, and a
    // return to 0 is silent.
    if (now == 1 && fault != 1) {
        PostBoardEvent(code);
        ResetChannelStages();
    }
    fault = now;
}

// The board reports a group's configuration as it holds it; the long form also carries fields 6 and 7,
// whose sent copies stay as they were, so the next control step sends the group back.
void CPowerModule::HandleTapConfig(const IntDataCadr& message) {
    // Type, group, mode and three 16-bit fields need 9 bytes.
    if (message.Length <= 8) {
        return;
    }
    const uint8_t* p = message.Body + 1;
    const uint8_t g = p[0];
    if (g >= kTapGroups) {
        return;
    }
    // Bit 0 gives mode 0 or 1, and either bit pair 0x21 or 0x03 gives mode 2: 0x03 reads as mode 2
    // with field 2 = 0.
    uint16_t mode = p[1] & 1;
    if (((p[1] & 0x21) == 0x21) || ((p[1] & 0x03) == 0x03)) {
        mode = 2;
    }
    auto& group = TapGroups[g];
    group[1] = mode;
    group[2] = (p[1] >> 4) & 1;
    // Fields 3-5 are big-endian from p[2] to p[7]; field 0 is left untouched.
    for (int k = 0; k < 3; ++k) {
        group[3 + k] = static_cast<uint16_t>(p[2 + 2 * k] << 8 | p[3 + 2 * k]);
    }
    for (int f = 1; f <= 5; ++f) {
        SentTapGroups[g][f] = group[f];
    }
    // LongTapConfig is only ever set here, to 1, which turns k to 8 for SetTapConfig, GetTapConfig
    // and SendTapGroups from then on.
    if (message.Length > 11) {
        LongTapConfig = 1;
        group[6] = static_cast<uint16_t>(p[8] << 8 | p[9]);
        group[7] = p[10];
    }
}

void CPowerModule::HandleBackPanel(const IntDataCadr& message) {
    // p[0] and p[1] are read.
    if (message.Length < 3) {
        return;
    }
    // Little-endian: Body[1] is the low byte.
    const uint16_t value = static_cast<uint16_t>(message.Body[1] | message.Body[2] << 8);
    PushBackPanelValue(value);
    if (value == 0) {
        SetColumnPowerFlag(false);
        // PrevBackPanelValue starts at 1, so a 0 in the first report posts the fan event.
        if (PrevBackPanelValue != 0) {
            PostBoardEvent(kEventBackPanelFan);
        }
    } else {
        SetColumnPowerFlag(true);
    }
    PrevBackPanelValue = value;
}
