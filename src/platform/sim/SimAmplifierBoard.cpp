// The simulated amplifier board: its commands, source states, and the samples of a baseline with peaks.
#include "platform/sim/SimAmplifierBoard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

namespace platform::sim {

namespace {

// Command codes this board handles itself; SimBoard::Command takes reset, programming mode and the
// record requests before they reach OnCommand, and any other code is only recorded.
constexpr uint8_t kCmdVersion = 2;
constexpr uint8_t kCmdAnalysisFlag = 8;
constexpr uint8_t kCmdSourceState = 9;
constexpr uint8_t kCmdFrequency = 15;

// Item types that open the items of a data reply. A sample item instead starts with kCompactFlag
// OR'd with its 7-bit sequence, so its top bit sets it apart from these.
constexpr uint8_t kMsgVersion = 1;
constexpr uint8_t kMsgSourceStatus = 10;
constexpr uint8_t kCompactFlag = 0x80;

// kMaxReply bounds a data reply body, whose length travels in one byte; kMaxSent bounds the
// history that SentSamples returns.
constexpr size_t kMaxReply = 255;
constexpr size_t kMaxSent = 8192;
constexpr double kFullScale = 16777200.0;
// Turns the per-hour drift into a slope over clock microseconds.
constexpr double kMicrosPerHour = 3.6e9;

// How the board's converter turns its input into a code: the inverse of the unit's conversion per kind.
enum class Scale : uint8_t { Ionisation, Photometric, ElectronCapture, ThermalConductivity, Adc, Linear, Aad };

}  // namespace

// What a board of a kind and subtype is: its converter, its flame or bridge, its version text, and the source
// it reports (supply reading, second reading and the source identification code).
struct SimAmplifierModel {
    uint8_t kind;
    int subType;  // -1: any
    Scale scale;
    bool flame;
    bool bridge;
    bool supplyFollowsState;  // the supply is set by the source state (tenths of a volt)
    const char* version;
    // Sent as 16-bit values, least significant byte first, in the source status item; source is
    // replaced by 0 while SetNoValidSource is on.
    uint16_t supply;
    uint16_t second;
    uint16_t source;
};

namespace {

using Model = SimAmplifierModel;

// The version texts put the firmware number where each board family puts it.
// clang-format off
const Model kModels[] = {
    {1,  0, Scale::Ionisation,          true,  false, false, "Amplifier FID v2.11.305",     43690, 0, 22700},
    {1,  1, Scale::Photometric,         true,  false, false, "Amplifier FPD v2.11.305",     40960, 0, 19500},
    {1,  2, Scale::ElectronCapture,     false, false, false, "Amplifier ECD v2.11.305",         0, 0,     0},
    {1,  3, Scale::ThermalConductivity, false, true,  false, "Amplifier TCD v2.11.305",         0, 0,     0},
    {1,  4, Scale::Adc,                 false, false, false, "ADC v1.02.044",                   0, 0,     0},
    {1,  5, Scale::Linear,              false, false, true,  "Amplifier HID v2.11.305",         0, 0, 27000},
    {1,  6, Scale::ThermalConductivity, false, true,  false, "Amplifier CCD v2.11.305",         0, 0,     0},
    {1,  7, Scale::Linear,              false, false, false, "Amplifier PDD v2.11.305",         0, 0,     0},
    {1,  8, Scale::Aad,                 false, false, false, "AADamplifier v1.00.012",          0, 0,     0},
    {1, -1, Scale::Linear,              false, false, false, "Amplifier DET v2.11.305",         0, 0,     0},
    {5,  1, Scale::ThermalConductivity, false, true,  false, "TCD amplifier DTP v1.04.020",     0, 0,     0},
    {5, -1, Scale::ThermalConductivity, false, true,  false, "TCD amplifier PD v1.04.020",      0, 0,     0},
    {6, -1, Scale::ThermalConductivity, false, true,  false, "CCD amplifier v1.04.020",         0, 0,     0},
};
// clang-format on

const Model& ModelOf(uint8_t kind, uint8_t subType) {
    // Rows are tried in table order and the first match wins, so a kind's exact-subtype rows must
    // come before its -1 row. Example: kind 5 subtype 1 gives the DTP row, while kind 5 subtype 3
    // falls to the PD row.
    for (const Model& model : kModels) {
        if (model.kind == kind && (model.subType < 0 || model.subType == subType)) {
            return model;
        }
    }
    // Any other kind samples like a plain linear input.
    return kModels[9];
}

// Samples per second by frequency code.
// clang-format off
constexpr uint32_t kRates[] = {
    10,   // 0
    25,   // 1
    50,   // 2
    100,  // 3
    200,  // 4
    300,  // 5
    5,    // 6
};
// clang-format on

void PutLittle16(uint8_t* p, uint16_t v) {
    // Least significant byte first.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// flameOutput_ and noise_ read options_, which is declared before them and so is already built.
// model_ refers into the static table, so it stays valid for the board's life.
SimAmplifierBoard::SimAmplifierBoard(SimBoardRecord record, uint8_t address, Clock& clock,
                                     SimAmplifierOptions options)
    : SimBoard(std::move(record), address),
      clock_(clock),
      options_(std::move(options)),
      model_(ModelOf(Record().kind, Record().subType)),
      flameOutput_(options_.flameOutput),
      powerOn_(clock.Now()),
      noise_(options_.seed) {
    // Sampling and the status period both count from power-on, so the first data read already
    // carries a status item.
    rateStart_ = powerOn_;
    nextStatus_ = powerOn_;
}

void SimAmplifierBoard::ConnectIgnition(const SimIgnitionOutputs* outputs, int output) {
    std::lock_guard<std::mutex> lock(mutex_);
    ignition_ = outputs;
    flameOutput_ = output;
}

int SimAmplifierBoard::FlameOutput() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flameOutput_;
}

bool SimAmplifierBoard::IsFlameBoard() const { return model_.flame; }
bool SimAmplifierBoard::IsThermalConductivityBoard() const { return model_.bridge; }

void SimAmplifierBoard::LoseNextReply() {
    std::lock_guard<std::mutex> lock(mutex_);
    loseNext_ = true;
}

void SimAmplifierBoard::SetNoValidSource(bool none) {
    std::lock_guard<std::mutex> lock(mutex_);
    noValidSource_ = none;
}

// Advance runs first so that samples due before now keep the flame as it was. putOutAt_ then makes
// Advance ignore an ignition that came on at or before this moment.
void SimAmplifierBoard::PutOutFlame() {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = clock_.Now();
    Advance(now);
    lit_ = false;
    ignitionSeen_ = false;
    putOut_ = true;
    putOutAt_ = now;
}

// As in PutOutFlame, the samples already due are taken before the gas state changes.
void SimAmplifierBoard::SetFlameGasOff(bool off) {
    std::lock_guard<std::mutex> lock(mutex_);
    Advance(clock_.Now());
    flameGasOff_ = off;
    if (off) {
        lit_ = false;
        ignitionSeen_ = false;
    }
}

void SimAmplifierBoard::SetUnbalanced(bool unbalanced) {
    std::lock_guard<std::mutex> lock(mutex_);
    unbalanced_ = unbalanced;
}

void SimAmplifierBoard::SetOverheat(bool overheat) {
    std::lock_guard<std::mutex> lock(mutex_);
    overheat_ = overheat;
}

bool SimAmplifierBoard::FlameLit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lit_;
}

uint8_t SimAmplifierBoard::AnalysisFlag() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return analysis_;
}

uint8_t SimAmplifierBoard::FrequencyCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frequency_;
}

uint32_t SimAmplifierBoard::SourceState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sourceState_;
}

// Codes 7 and up give 0, which stops Advance from sampling and makes OnCommand refuse the code.
uint32_t SimAmplifierBoard::SampleRate(uint8_t code) { return code < std::size(kRates) ? kRates[code] : 0; }

std::vector<std::vector<uint8_t>> SimAmplifierBoard::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::vector<SimSample> SimAmplifierBoard::SentSamples() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<SimSample>(sent_.begin(), sent_.end());
}

double SimAmplifierBoard::Noise() {
    // Box-Muller on the generator's raw words, so the sequence is the same on every standard library.
    const double u1 = (static_cast<double>(noise_()) + 1.0) / 4294967297.0;
    const double u2 = static_cast<double>(noise_()) / 4294967296.0;
    // A standard normal deviate scaled by options_.noise. A noise of 0 still uses two words, so
    // the generator stays in step.
    return options_.noise * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double SimAmplifierBoard::SignalAt(uint64_t t, bool lit) const {
    // Drift grows linearly from power-on. With the defaults (baseline 20, drift 0.5 per hour), a
    // sample two hours in reads 21 before peaks and noise are added.
    double value = options_.baseline + options_.drift * static_cast<double>(t - powerOn_) / kMicrosPerHour;
    // Peaks are timed from the latest 0-to-1 edge of the analysis flag; until the first edge only
    // the baseline shows.
    if (analysisSeen_ && t >= analysisStart_) {
        const double seconds = static_cast<double>(t - analysisStart_) / 1e6;
        for (const SimPeak& peak : options_.peaks) {
            // A width of 0 or less counts as 1 second. Example: with retention 60 and width 2, at
            // 62 s z is 1 and the peak adds about 0.61 times its height.
            const double z = (seconds - peak.retention) / (peak.width > 0.0 ? peak.width : 1.0);
            value += peak.height * std::exp(-0.5 * z * z);
        }
    }
    if (lit) {
        value += options_.flameSignal;
    }
    return value;
}

// The input code of the board's converter for a signal value: the unit's conversion run backwards.
uint32_t SimAmplifierBoard::Word(double value, uint8_t mark) const {
    // A negative signal gives code 0.
    const double v = std::max(0.0, value);
    double code = 0.0;
    switch (model_.scale) {
        case Scale::Ionisation:
            code = std::sqrt(v / 975000.0) * kFullScale;
            break;
        case Scale::Photometric:
            code = std::sqrt(v / 1000000.0) * kFullScale;
            break;
        case Scale::ElectronCapture:
            // Hard version 2 halves the code.
            code = v * 1677.72 / (Record().hardVersion == 2 ? 2.0 : 1.0);
            break;
        case Scale::ThermalConductivity:
            code = std::sqrt(v / 4000.0) * kFullScale / 5.0;
            break;
        case Scale::Adc: {
            // The polarity travels in the source state's high byte.
            const double half = 8388600.0;
            // With a zero high byte, 0 to 5000 spans the full scale. Otherwise the same span
            // starts at the half-scale code, so 0 gives 8388600.
            code = (sourceState_ >> 8 & 0xFF) == 0 ? v / 5000.0 * kFullScale : v / 5000.0 * half + half;
            break;
        }
        case Scale::Linear:
            code = v / 10000.0 * kFullScale;
            break;
        case Scale::Aad:
            code = v / ((sourceState_ >> 8 & 0xFF) == 0 ? 10000.0 : 1250.0) * kFullScale;
            break;
    }
    // The code is rounded to 16-count steps and capped at 20 bits, then placed in bits 4-23 with
    // the mark in bit 0. Example: code 1600 is 100 steps, giving word 1600 with mark 0 or 1601
    // with mark 1.
    const double steps = std::min(std::round(code / 16.0), 1048575.0);
    return static_cast<uint32_t>(steps) << 4 | (mark & 1u);
}

void SimAmplifierBoard::Advance(uint64_t now) {
    // An unknown frequency code, or a clock not yet past rateStart_, takes nothing.
    const uint32_t rate = SampleRate(frequency_);
    if (rate == 0 || now <= rateStart_) {
        return;
    }
    // Whether the ignition has been on: asked once per pass, the flame lights a second after it turned on.
    if (model_.flame && !lit_ && !flameGasOff_ && ignition_ != nullptr && flameOutput_ >= 0) {
        uint64_t since = 0;
        // After PutOutFlame, only an ignition turned on later than putOutAt_ counts; an output
        // still on from before leaves ignitionSeen_ false.
        if (ignition_->IgnitionOnSince(static_cast<uint8_t>(flameOutput_), since) && (!putOut_ || since > putOutAt_)) {
            ignitionSeen_ = true;
            ignitionSince_ = since;
        } else {
            ignitionSeen_ = false;
        }
    }
    // due is the total count owed since rateStart_, rounded down. Example: 2.5 s at 25 per second
    // owes 62; if 60 were taken, two new samples are made.
    const uint64_t due = (now - rateStart_) * rate / 1000000;
    if (due <= taken_) {
        return;
    }
    uint64_t count = due - taken_;
    if (count > kBufferSamples) {
        // Samples the buffer could never have held: they are lost, as the sequence will show.
        const uint64_t skipped = count - kBufferSamples;
        taken_ += skipped;
        // The sequence still advances over the skipped samples, modulo 128, so the host sees the
        // gap.
        sequence_ = static_cast<uint8_t>((sequence_ + skipped) & 0x7F);
        count = kBufferSamples;
    }
    for (uint64_t i = 0; i < count; ++i) {
        ++taken_;
        // Each sample is stamped with its slot on the rate grid, not with now. Example: the third
        // sample at 25 per second sits 120000 µs after rateStart_.
        const uint64_t t = rateStart_ + taken_ * 1000000 / rate;
        // The flame lights at the first sample at least kIgnitionDelayMicros after the ignition
        // came on; earlier samples stay unlit.
        if (ignitionSeen_ && !lit_ && t >= ignitionSince_ + kIgnitionDelayMicros) {
            lit_ = true;
        }
        SimSample sample;
        sample.sequence = sequence_;
        sample.time = t;
        sample.value = SignalAt(t, lit_) + Noise();
        // The analysis flag becomes the word's save mark in bit 0.
        sample.word = Word(sample.value, analysis_);
        buffer_.push_back(sample);
        // At most kBufferSamples wait; an overflow drops the oldest, leaving a sequence gap.
        if (buffer_.size() > kBufferSamples) {
            buffer_.pop_front();
        }
        sequence_ = static_cast<uint8_t>((sequence_ + 1) & 0x7F);
    }
}

void SimAmplifierBoard::RestartRate(uint64_t now) {
    // taken_ restarts with rateStart_ so the count owed starts fresh at the new rate.
    rateStart_ = now;
    taken_ = 0;
}

void SimAmplifierBoard::OnCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = clock_.Now();
    // Advance runs before the command acts, so samples due up to now use the old rate, flag and
    // source state.
    Advance(now);
    std::vector<uint8_t> command{code};
    command.insert(command.end(), args, args + length);
    KeepRecord(commands_, std::move(command));
    switch (code) {
        case kCmdVersion:
            versionPending_ = true;
            break;
        case kCmdAnalysisFlag:
            if (length >= 1) {
                const uint8_t flag = args[0] != 0 ? 1 : 0;
                // Only a 0-to-1 edge restarts the peak clock; a repeated 1 leaves the peaks where
                // they were.
                if (flag == 1 && analysis_ == 0) {
                    analysisSeen_ = true;
                    analysisStart_ = now;
                }
                analysis_ = flag;
            }
            break;
        case kCmdSourceState:
            // Two bytes are read high byte first; three or more are read low byte first, using
            // only the first three. A single byte leaves the state unchanged.
            if (length == 2) {
                sourceState_ = static_cast<uint32_t>(args[0]) << 8 | args[1];
            } else if (length >= 3) {
                sourceState_ = args[0] | static_cast<uint32_t>(args[1]) << 8 | static_cast<uint32_t>(args[2]) << 16;
            }
            break;
        case kCmdFrequency:
            // A code the board does not know leaves its rate alone.
            if (length >= 1 && SampleRate(args[0]) != 0 && args[0] != frequency_) {
                frequency_ = args[0];
                RestartRate(now);
            }
            break;
        default:
            break;
    }
}

uint8_t SimAmplifierBoard::OnDataRead(uint8_t* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = clock_.Now();
    Advance(now);
    size_t n = 0;
    // Reply order is the version item, then the status item, then samples, each only if it fits.
    if (versionPending_) {
        const std::string text = FirmwareVersion(options_.version.empty() ? model_.version : options_.version);
        // The text is cut so that its type and length bytes still fit in kMaxReply.
        const size_t length = std::min(text.size(), kMaxReply - 2);
        body[n++] = kMsgVersion;
        body[n++] = static_cast<uint8_t>(length);
        std::memcpy(body + n, text.data(), length);
        n += length;
        versionPending_ = false;
    }
    // A status item takes 9 bytes: type, length 7, a zero byte and three 16-bit values.
    if (now >= nextStatus_ && n + 9 <= kMaxReply) {
        uint16_t supply = model_.supply;
        if (model_.supplyFollowsState) {
            // The low 16 bits of the state, in tenths of a volt, scaled by 65536/750 and capped.
            // Example: state 3000 is 300 V, giving 26214.
            supply = static_cast<uint16_t>(std::min(65535.0, (sourceState_ & 0xFFFF) / 10.0 * 65536.0 / 750.0));
        }
        body[n++] = kMsgSourceStatus;
        body[n++] = 7;
        body[n++] = 0;
        PutLittle16(body + n, supply);
        PutLittle16(body + n + 2, model_.second);
        PutLittle16(body + n + 4, noValidSource_ ? 0 : model_.source);
        n += 6;
        nextStatus_ = now + kStatusPeriodMicros;
    }
    // Samples go out oldest first, 4 bytes each, while room remains; the rest wait for the next
    // read. Sent samples move to sent_ even when this reply is then lost.
    while (!buffer_.empty() && n + 4 <= kMaxReply) {
        const SimSample& sample = buffer_.front();
        body[n++] = static_cast<uint8_t>(kCompactFlag | sample.sequence);
        body[n++] = static_cast<uint8_t>(sample.word);
        body[n++] = static_cast<uint8_t>(sample.word >> 8);
        body[n++] = static_cast<uint8_t>(sample.word >> 16);
        sent_.push_back(sample);
        if (sent_.size() > kMaxSent) {
            sent_.pop_front();
        }
        buffer_.pop_front();
    }
    // A loss set by LoseNextReply applies to this reply; ReplyLost reports it once and clears it.
    lost_ = loseNext_;
    loseNext_ = false;
    return static_cast<uint8_t>(n);
}

bool SimAmplifierBoard::ReplyLost() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool lost = lost_;
    lost_ = false;
    return lost;
}

uint8_t SimAmplifierBoard::SpecificStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A board without a bridge reports 0.
    if (!model_.bridge) {
        return 0;
    }
    // Bit 0 the bridge supply, bits 1-2 the balance (2: out of balance), bit 5 the filament overheat.
    return static_cast<uint8_t>(0x01 | (unbalanced_ ? 0x04 : 0) | (overheat_ ? 0x20 : 0));
}

// Pending samples are dropped, and samples owed but not yet taken are dropped too, because the
// rate restarts at now with code 1. Flame state, analysisSeen_ and the command and sent histories
// are kept.
void SimAmplifierBoard::OnReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = clock_.Now();
    buffer_.clear();
    sequence_ = 0;
    frequency_ = 1;
    RestartRate(now);
    analysis_ = 0;
    sourceState_ = 0;
    versionPending_ = false;
}

}  // namespace platform::sim
