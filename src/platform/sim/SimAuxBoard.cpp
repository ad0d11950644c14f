// The simulated auxiliary board: its version answer and the measurement it reports.
#include "platform/sim/SimAuxBoard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::sim {

namespace {

// The version request and its reply item have the same codes as on the amplifier board.
constexpr uint8_t kAuxCmdVersion = 2;
constexpr uint8_t kAuxMsgVersion = 1;
constexpr uint8_t kMsgMeasurement = 3;
constexpr size_t kAuxMaxReply = 255;

// The sensor's scale and the correction the unit applies below its top of range.
constexpr double kUnitsPerCount = 1.6929e-05;
constexpr double kCorrectedRange = 250.0;
constexpr double kCorrectionPercent = 7.0;

// The board reports kind 8 whatever record it is given.
SimBoardRecord AuxRecord(SimBoardRecord record) {
    record.kind = SimAuxBoard::kKind;
    return record;
}

}  // namespace

SimAuxBoard::SimAuxBoard(SimBoardRecord record, uint8_t address, SimAuxOptions options)
    : SimBoard(AuxRecord(std::move(record)), address), version_(std::move(options.version)), tto_(options.tto) {}

void SimAuxBoard::SetTTO(double value) {
    std::lock_guard<std::mutex> lock(mutex_);
    tto_ = value;
}

uint32_t SimAuxBoard::RawFor(double tto) {
    // Zero, negative and NaN quantities give a raw reading of 0.
    if (!(tto > 0.0)) {
        return 0;
    }
    // Below the top of range the unit adds 7 % of the distance to it: v + (250 - v) * 0.07 = tto.
    double v = tto;
    if (tto < kCorrectedRange) {
        // Solves v + (250 - v) * 0.07 = tto for v, that is v = (tto - 17.5) / 0.93. Example: tto
        // 100 gives about 88.71, and 88.71 + 161.29 * 0.07 is 100.
        v = (tto - kCorrectedRange * kCorrectionPercent / 100.0) / (1.0 - kCorrectionPercent / 100.0);
    }
    // The result is divided by the units per count, rounded, and clamped to the 32-bit range.
    return static_cast<uint32_t>(std::clamp(std::round(std::max(v, 0.0) / kUnitsPerCount), 0.0, 4294967295.0));
}

std::vector<std::vector<uint8_t>> SimAuxBoard::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void SimAuxBoard::OnCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> command{code};
    command.insert(command.end(), args, args + length);
    KeepRecord(commands_, std::move(command));
    if (code == kAuxCmdVersion) {
        versionPending_ = true;
    }
}

uint8_t SimAuxBoard::OnDataRead(uint8_t* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    if (versionPending_) {
        const std::string version = FirmwareVersion(version_);
        // The text leaves 8 bytes for the measurement item that follows it in the same reply.
        const size_t length = std::min(version.size(), kAuxMaxReply - 2 - 8);
        body[n++] = kAuxMsgVersion;
        body[n++] = static_cast<uint8_t>(length);
        std::memcpy(body + n, version.data(), length);
        n += length;
        versionPending_ = false;
    }
    // Every read carries one measurement of the current tto_; the sequence advances by one, modulo
    // 128, with each read.
    const uint32_t raw = RawFor(tto_);
    const uint8_t measurement[] = {kMsgMeasurement,        6, 0, sequence_, static_cast<uint8_t>(raw),
                                   static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw >> 16),
                                   static_cast<uint8_t>(raw >> 24)};
    std::memcpy(body + n, measurement, sizeof measurement);
    n += sizeof measurement;
    sequence_ = static_cast<uint8_t>((sequence_ + 1) & 0x7F);
    return static_cast<uint8_t>(n);
}

// Reset keeps the measured quantity and the command record.
void SimAuxBoard::OnReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    versionPending_ = false;
    sequence_ = 0;
}

}  // namespace platform::sim
