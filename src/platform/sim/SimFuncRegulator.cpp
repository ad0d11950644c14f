// The simulated functional-regulator board: its version and configuration, set points and readings.
#include "platform/sim/SimFuncRegulator.h"

#include <cmath>
#include <cstring>

#include "platform/sim/SimGasModule.h"

namespace platform::sim {

namespace {

constexpr uint8_t kCmdGasType = 4;
constexpr uint8_t kCmdPressureMode = 7;
constexpr uint8_t kAtmChannel = 3;
constexpr uint8_t kNibbleFlow = 0;
constexpr uint8_t kNibblePressure = 1;
constexpr uint8_t kNibbleAtm = 2;
// Each (nibble, channel) pair gets its own sequence byte: nibble 0 uses indices 0-2, nibble 1 uses
// 3-5 and nibble 2 uses 6. For example, the pressure of channel 2 counts in sequence_[5].
constexpr uint8_t kIndexBase[] = {0, 3, 6, 9};
constexpr const char* kVersionText = "FR 1.12";

// Rounds value × scale to the nearest whole code and clamps it to the 24-bit range 0..0xFFFFFF.
// Zero, negative and NaN values all give 0, because they fail `code > 0.0`. Example: 1.2345 at
// scale 1000 gives 1234.5, which rounds to 1235.
uint32_t Scaled(double value, double scale) {
    const double code = value * scale;
    if (!(code > 0.0)) {
        return 0;
    }
    return code >= 0xFFFFFF ? 0xFFFFFF : static_cast<uint32_t>(std::lround(code));
}

}  // namespace

// Each line is built from uniqueNumber × 4 + channel, so every board and channel pair gets its own
// value. A fault whose line is kMaxChannels or above is ignored. lastStep_ starts at construction,
// so the first data read steps the lines from this moment.
SimFuncRegulator::SimFuncRegulator(SimBoardRecord record, uint8_t address, Clock& clock,
                                   SimFuncRegulatorSetup setup)
    : SimBoard(std::move(record), address), clock_(clock), setup_(setup), lastStep_(clock.Now()) {
    for (uint8_t c = 0; c < kMaxChannels; ++c) {
        lines_[c] = PneumaticLine(Record().uniqueNumber * 4u + c);
    }
    if (setup_.fault.kind != PneumaticFault::Kind::None && setup_.fault.line < kMaxChannels) {
        setup_.fault.ApplyTo(lines_[setup_.fault.line]);
    }
}

// A channel out of range falls back to channel 0. Channel 2 of an injector board (subtype 0) can
// be reached here, but it is never stepped or reported.
PneumaticLine& SimFuncRegulator::Line(uint8_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_[channel < kMaxChannels ? channel : 0];
}

uint8_t SimFuncRegulator::PressureMode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pressureMode_;
}

uint8_t SimFuncRegulator::GasType() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return gasType_;
}

int16_t SimFuncRegulator::CalibrationCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calibration_;
}

uint32_t SimFuncRegulator::ReportedAtmCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return atmCode_;
}

std::vector<std::vector<uint8_t>> SimFuncRegulator::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void SimFuncRegulator::SetSequenceStart(uint8_t start) {
    std::lock_guard<std::mutex> lock(mutex_);
    sequence_.fill(start);
}

// Drops any identity not yet sent and queues VERSION then CONFIG with payload {0, position}. The
// following data reads deliver these ahead of the measurements.
void SimFuncRegulator::OnReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_.clear();
    identity_.push_back(VersionMessage(FirmwareVersion(kVersionText).c_str()));
    std::vector<uint8_t> config;
    AppendMessage(config, kSimGasMsgConfig, {0, setup_.position});
    identity_.push_back(config);
}

// Every command is recorded with its arguments, even one without arguments. Only commands 7 and 4
// change state. Any nonzero mode argument becomes 1 (pressure).
void SimFuncRegulator::OnCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> command{code};
    command.insert(command.end(), args, args + length);
    KeepRecord(commands_, std::move(command));
    if (length == 0) {
        return;
    }
    if (code == kCmdPressureMode) {
        pressureMode_ = args[0] != 0 ? 1 : 0;
    } else if (code == kCmdGasType) {
        gasType_ = args[0];
    }
}

// The body is a run of length-first messages: body[p] = n, followed by n message bytes. Parsing
// stops at a zero length or at a message that would run past the body. Example: {5, 7, 1, 0x10,
// 0x27, 0} sets channel 1 to code 0x2710 = 10000, which means 100.0. On channel 0 of an injector
// in flow mode the same code means 10.0.
void SimFuncRegulator::OnDataWrite(const uint8_t* body, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t p = 0;
    while (p < length) {
        const size_t n = body[p];
        if (n == 0 || p + n + 1 > length) {
            break;
        }
        const uint8_t* message = body + p + 1;
        if (n >= 5 && message[0] == kSimGasMsgSetPoint) {
            const uint32_t code = message[2] | message[3] << 8 | message[4] << 16;
            const uint8_t c = message[1];
            // Channel 3 is not a line: its code is only kept for ReportedAtmCode. Other channels
            // at or above ChannelCount() are ignored.
            if (c == kAtmChannel) {
                atmCode_ = code;
            } else if (c < ChannelCount()) {
                lines_[c].SetTarget(code / ((c == 0 && Channel0InFlow()) ? 1000.0 : 100.0));
            }
        } else if (n >= 3 && message[0] == kSimGasMsgCalibration) {
            // Two bytes, low byte first, read as a signed value.
            calibration_ = static_cast<int16_t>(message[1] | message[2] << 8);
        }
        p += n + 1;
    }
}

// The slot byte is nibble << 4 | channel. The uint8_t sequence wraps from 255 to 0.
void SimFuncRegulator::Measure(std::vector<uint8_t>& out, uint8_t nibble, uint8_t channel, uint32_t value) {
    const uint8_t index = static_cast<uint8_t>(kIndexBase[nibble] + channel);
    AppendMeasurementMessage(out, static_cast<uint8_t>(nibble << 4 | channel), sequence_[index]++, value);
}

// Every active line is stepped by the seconds since the previous read. Queued identity messages go
// first, whole ones only, and any that don't fit wait for a later read. The measurements then go
// in all together or not at all.
uint8_t SimFuncRegulator::OnDataRead(uint8_t* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = clock_.Now();
    const double seconds = SecondsBetween(lastStep_, now);
    lastStep_ = now;
    size_t used = TakeWholeMessages(identity_, body, 0);
    std::vector<uint8_t> out;
    for (uint8_t c = 0; c < ChannelCount(); ++c) {
        lines_[c].Step(seconds);
        const double reading = lines_[c].Reading();
        if (c == 0 && Channel0InFlow()) {
            // The flow goes first: the pressure message is the one that makes the unit regulate.
            Measure(out, kNibbleFlow, c, Scaled(reading, 1000.0));
            Measure(out, kNibblePressure, c, Scaled(reading * kKiloPascalPerFlow, 100.0));
        } else {
            Measure(out, kNibblePressure, c, Scaled(reading, 100.0));
        }
    }
    // The atmospheric pressure comes from the setup, always as nibble 2 channel 0 (sequence index
    // 6).
    Measure(out, kNibbleAtm, 0, AtmosphericCode(setup_.atmPressure));
    if (used + out.size() <= kSimGasMaxReply) {
        std::memcpy(body + used, out.data(), out.size());
        used += out.size();
    }
    return static_cast<uint8_t>(used);
}

}  // namespace platform::sim
