// The simulated gas module: its slots, set-point and measurement codes, and its replies.
#include "platform/sim/SimGasModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::sim {

namespace {

constexpr uint8_t kCmdRequest = 13;
// OR'ed with the slot number to form the slot byte of a pressure measurement. A flow measurement
// uses the bare slot number.
constexpr uint8_t kPressureSlot = 0x10;
constexpr uint8_t kAtmSlot = 0x0D;
constexpr uint32_t kCodeMax = 0xFFFFFF;
constexpr const char* kGasVersionText = "GM 2.04";

// Full scale of the set-point converter: 505 units over 2^18 steps.
constexpr double kSetPointUnits = 505.0;
constexpr double kSetPointSteps = 262144.0;
// Units per measurement step.
constexpr double kPressureStep = 0.00762939453125;
constexpr double kFlowStep = 0.007774353027343749;
// Above the knee the controller's sensor reads half as steeply.
constexpr uint32_t kKnee = 62914;

// These kinds report a flow and a pressure; all others report a pressure only.
bool IsFlowKind(int kind) {
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7 || kind == 9 || kind == 10;
}

// The knee applies only to slots with flag 0 whose kind is not 2, 6 or 7.
bool HasKnee(int kind, uint8_t slotFlag) { return slotFlag == 0 && kind != 2 && kind != 6 && kind != 7; }

// Rounds to the nearest whole code and clamps it to 0..0xFFFFFF. Zero, negative and NaN give 0.
uint32_t ToCode(double steps) {
    if (!(steps > 0.0)) {
        return 0;
    }
    return steps >= kCodeMax ? kCodeMax : static_cast<uint32_t>(std::lround(steps));
}

// The sensor's raw code for a linear one: above the knee it rises half as fast.
uint32_t UnbendKnee(uint32_t linear, int kind, uint8_t slotFlag) {
    if (!HasKnee(kind, slotFlag) || linear <= kKnee) {
        return linear;
    }
    return (linear + kKnee) / 2;
}

// Low byte first; bits above the 24th are dropped.
void PutLittle24(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
}

}  // namespace

// The length byte counts the type byte plus the payload, not itself. A 5-byte payload therefore
// gives [6][type][5 bytes].
void AppendMessage(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& payload) {
    out.push_back(static_cast<uint8_t>(payload.size() + 1));
    out.push_back(type);
    out.insert(out.end(), payload.begin(), payload.end());
}

void AppendMeasurementMessage(std::vector<uint8_t>& out, uint8_t slotByte, uint8_t sequence, uint32_t value) {
    std::vector<uint8_t> payload{slotByte, sequence};
    PutLittle24(payload, value);
    AppendMessage(out, kSimGasMsgMeasurement, payload);
}

// The text goes in without its terminating null.
std::vector<uint8_t> VersionMessage(const char* text) {
    std::vector<uint8_t> message;
    AppendMessage(message, kSimGasMsgVersion, std::vector<uint8_t>(text, text + std::strlen(text)));
    return message;
}

// Stops at the first message that doesn't fit, even when a later one would. This keeps the queue's
// order, and the rest stays queued for the next reply.
size_t TakeWholeMessages(std::deque<std::vector<uint8_t>>& queue, uint8_t* body, size_t used) {
    while (!queue.empty() && used + queue.front().size() <= kSimGasMaxReply) {
        std::memcpy(body + used, queue.front().data(), queue.front().size());
        used += queue.front().size();
        queue.pop_front();
    }
    return used;
}

// A linear map clamped like every code. Example: 101.3 kPa gives about 54594; pressures below
// 10.555556 kPa give 0.
uint32_t AtmosphericCode(double kPa) { return ToCode((kPa - 10.555556) / 0.001662177); }

SimGasModule::SimGasModule(SimBoardRecord record, uint8_t address, Clock& clock, SimGasModuleSetup setup)
    : SimBoard(std::move(record), address), clock_(clock), setup_(setup), lastStep_(clock.Now()) {
    for (uint8_t s = 0; s < kSlotCount; ++s) {
        lines_[s] = PneumaticLine(Record().uniqueNumber * 8u + s);
    }
    if (setup_.fault.kind != PneumaticFault::Kind::None && setup_.fault.line < kSlotCount) {
        setup_.fault.ApplyTo(lines_[setup_.fault.line]);
    }
}

// Codes at or below kCodeOffset mean 0. The factors for kind 6 (× 2.5), a set slot flag (× 2) and
// kinds 2 and 7 (× 2.1) multiply together. Example: code 2595 + 26214 for kind 3, flag 0 gives
// 26214 × 505 / 262144 ≈ 50.50.
double SimGasModule::ValueOfSetPoint(uint32_t code, int kind, uint8_t slotFlag) {
    if (code <= kCodeOffset) {
        return 0.0;
    }
    double steps = code - kCodeOffset;
    if (kind == 6) {
        steps = steps * 25.0 / 10.0;
    }
    if (slotFlag != 0) {
        steps *= 2.0;
    }
    if (kind == 2 || kind == 7) {
        steps *= 2.1;
    }
    return steps * kSetPointUnits / kSetPointSteps;
}

// Kinds 6 and 7 and a set flag widen the step. Example, kind 3, flag 0: 50 kPa is 6553.6 steps,
// giving code 6554, below the knee. 600 kPa is 78643 steps, which bends to (78643 + 62914) / 2 =
// 70778.
uint32_t SimGasModule::PressureCode(double kPa, int kind, uint8_t slotFlag) {
    double perStep = kPressureStep;
    if (slotFlag != 0) {
        perStep *= 2.0;
    }
    if (kind == 6 || kind == 7) {
        perStep *= 2.5;
    }
    return UnbendKnee(ToCode(kPa / perStep), kind, slotFlag);
}

// Kinds 9 and 10 use their own offset linear maps and never pass through the knee. Kinds 2 and 7
// step 2.1 times coarser. All other kinds divide by kFlowStep and then bend at the knee.
uint32_t SimGasModule::FlowCode(double flow, int kind, uint8_t slotFlag) {
    if (kind == 9) {
        return ToCode((flow + 12.927628) * 2534.6883128 / 5.0);
    }
    if (kind == 10) {
        return ToCode((flow - 3.47790169) * 793.301175 / 5.0);
    }
    double perStep = kFlowStep;
    if (kind == 2 || kind == 7) {
        perStep *= 2.1;
    }
    return UnbendKnee(ToCode(flow / perStep), kind, slotFlag);
}

// A slot out of range falls back to slot 0.
PneumaticLine& SimGasModule::Line(uint8_t slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_[slot < kSlotCount ? slot : 0];
}

// The raw 24-bit code last written, not the value it stands for; 0 for a slot out of range or one
// never written.
uint32_t SimGasModule::LastSetPointCode(uint8_t slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slot < kSlotCount ? setPoints_[slot] : 0;
}

std::vector<std::vector<uint8_t>> SimGasModule::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

int SimGasModule::DataWriteCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataWrites_;
}

// Only empties the queue. Unlike the regulator board, identity is queued only on request command
// 13.
void SimGasModule::OnReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_.clear();
}

// Runs under the mutex taken by OnCommand. It queues VERSION, then CONFIG (24-bit code and flag
// for each of the six slots, then the sensor byte: 25 bytes), then a NAME {slot, 0, text} per
// occupied slot. Each request appends a full set without clearing the queue.
void SimGasModule::QueueIdentity() {
    identity_.push_back(VersionMessage(FirmwareVersion(kGasVersionText).c_str()));
    std::vector<uint8_t> config;
    for (const SimGasSlot& slot : setup_.slots) {
        PutLittle24(config, slot.code);
        config.push_back(slot.flag);
    }
    config.push_back(setup_.atmSensor ? 1 : 0);
    std::vector<uint8_t> message;
    AppendMessage(message, kSimGasMsgConfig, config);
    identity_.push_back(message);
    for (uint8_t s = 0; s < kSlotCount; ++s) {
        if (setup_.slots[s].kind < 0) {
            continue;
        }
        const std::string text = IsFlowKind(setup_.slots[s].kind) ? "FLOW" : "PRESS";
        std::vector<uint8_t> payload{s, 0};
        payload.insert(payload.end(), text.begin(), text.end());
        std::vector<uint8_t> name;
        AppendMessage(name, kSimGasMsgName, payload);
        identity_.push_back(name);
    }
}

void SimGasModule::OnCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> command{code};
    command.insert(command.end(), args, args + length);
    KeepRecord(commands_, std::move(command));
    if (code == kCmdRequest) {
        QueueIdentity();
    }
}

// Every data write is counted, even one that holds no valid message. A set point is converted with
// the kind and flag of its own slot.
void SimGasModule::OnDataWrite(const uint8_t* body, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++dataWrites_;
    size_t p = 0;
    while (p < length) {
        const size_t n = body[p];
        if (n == 0 || p + n + 1 > length) {
            break;
        }
        const uint8_t* message = body + p + 1;
        if (n >= 5 && message[0] == kSimGasMsgSetPoint && message[1] < kSlotCount) {
            const uint8_t s = message[1];
            setPoints_[s] = message[2] | message[3] << 8 | message[4] << 16;
            lines_[s].SetTarget(ValueOfSetPoint(setPoints_[s], setup_.slots[s].kind, setup_.slots[s].flag));
        }
        p += n + 1;
    }
}

// Steps all six lines, empty slots included, by the time since the last step. The caller holds the
// mutex.
void SimGasModule::Advance() {
    const uint64_t now = clock_.Now();
    const double seconds = SecondsBetween(lastStep_, now);
    lastStep_ = now;
    for (PneumaticLine& line : lines_) {
        line.Step(seconds);
    }
}

// The low five bits pick the counter: pressure of slot 2 (0x12) uses 18, flow of slot 2 uses 2,
// and atmospheric (0x0D) uses 13. Each measurement therefore keeps its own sequence.
void SimGasModule::AppendMeasurement(std::vector<uint8_t>& out, uint8_t slotByte, uint32_t value) {
    const uint8_t index = static_cast<uint8_t>((slotByte & 0x1F) % sequence_.size());
    AppendMeasurementMessage(out, slotByte, sequence_[index]++, value);
}

uint8_t SimGasModule::OnDataRead(uint8_t* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    Advance();
    size_t used = TakeWholeMessages(identity_, body, 0);
    std::vector<uint8_t> out;
    for (uint8_t s = 0; s < kSlotCount; ++s) {
        const SimGasSlot& slot = setup_.slots[s];
        if (slot.kind < 0) {
            continue;
        }
        const double reading = lines_[s].Reading();
        // The flow goes first: the pressure message is the one that makes the unit regulate.
        if (IsFlowKind(slot.kind)) {
            AppendMeasurement(out, s, FlowCode(reading, slot.kind, slot.flag));
            AppendMeasurement(out, kPressureSlot | s, PressureCode(reading * kKiloPascalPerFlow, slot.kind, slot.flag));
        } else {
            AppendMeasurement(out, kPressureSlot | s, PressureCode(reading, slot.kind, slot.flag));
        }
    }
    if (setup_.atmSensor) {
        AppendMeasurement(out, kAtmSlot, AtmosphericCode(setup_.atmPressure));
    }
    // As on the regulator board, the measurements go in all together or not at all, behind the
    // identity messages.
    if (used + out.size() <= kSimGasMaxReply) {
        std::memcpy(body + used, out.data(), out.size());
        used += out.size();
    }
    return static_cast<uint8_t>(used);
}

}  // namespace platform::sim
