// The sending side of the simulated accessory: what it announces, its parameter frames and the samplers'
// series, by the profile of its type code.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/ByteOrder.h"
#include "platform/sim/SimAccessory.h"

namespace platform::sim {

namespace {

using Behaviour = SimAccessoryBehaviour;

constexpr SimAccessoryProfile kSimAccessoryProfiles[] = {
    {0, "AS", Behaviour::LiquidSampler},
    {10, nullptr, Behaviour::LiquidSampler},
    {1, "GAS", Behaviour::GasSampler},
    {14, "TDS", Behaviour::Desorber},
    {21, nullptr, Behaviour::DesorberAuto},
    {19, "DES", Behaviour::DesorberPB},
    {20, "HS", Behaviour::HydroSensor},
};

// The unit's ports 0-3 by their device nodes.
constexpr const char* kSimAccessoryDevices[] = {"/dev/ttyS3", "/dev/ttyS4", "/dev/ttyS2", "/dev/ttyGS1"};

constexpr uint8_t kSimAccIdentFrame = 2;
constexpr uint8_t kSimAccCommandFrame = 1;
constexpr uint8_t kSimAccParamFrame = 3;
constexpr uint8_t kSimAccConfigFrame = 4;
constexpr uint8_t kSimAccDataFrame = 5;
constexpr uint8_t kSimAccUnitChannelState = 1;
constexpr uint8_t kSimAccUnitCommand = 2;
constexpr uint8_t kSimAccUnitMethod = 3;
constexpr uint8_t kSimAccCommandStart = 0;
constexpr uint8_t kSimAccMethodRequest = 1;
constexpr uint8_t kSimAccEnd = 2;
constexpr uint8_t kSimAccChannelReady = 3;
constexpr uint8_t kSimAccHydroAlarm = 1;
// What the unit tells a sampler of its channel.
constexpr uint8_t kSimAccSeriesOff = 0;
constexpr uint8_t kSimAccSeriesOn = 1;
constexpr uint8_t kSimAccAnalysisStarted = 2;
constexpr uint8_t kSimAccAnalysisEnded = 3;
// Where the samplers' method frames hold what a series needs: the liquid sampler's vials, rinse time and
// injections per vial (one byte each); the gas sampler's injections and sampling time (high byte first).
constexpr size_t kSimAccLiquidMethodLength = 16;
constexpr size_t kSimAccLiquidFirstVial = 1;
constexpr size_t kSimAccLiquidLastVial = 2;
constexpr size_t kSimAccLiquidRinseTime = 6;
constexpr size_t kSimAccLiquidInjections = 9;
constexpr size_t kSimAccGasMethodLength = 9;
constexpr size_t kSimAccGasInjections = 1;
constexpr size_t kSimAccGasSamplingTime = 5;
// The gas sampler's tap warms or cools by a degree a second; the programme desorber is ready after this.
constexpr int32_t kSimAccTapStepTenths = 10;
constexpr uint32_t kSimAccWarmUpSeconds = 5;
constexpr uint32_t kSimAccDesorberDataSeconds = 10;

void PutLe16(std::vector<uint8_t>& frame, uint32_t value) {
    frame.push_back(static_cast<uint8_t>(value & 0xFF));
    frame.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutBe16(std::vector<uint8_t>& frame, uint32_t value) {
    frame.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    frame.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutLe32(std::vector<uint8_t>& frame, uint32_t value) {
    PutLe16(frame, value & 0xFFFF);
    PutLe16(frame, value >> 16);
}

}  // namespace

const SimAccessoryProfile* FindSimAccessoryProfile(uint8_t code) {
    for (const SimAccessoryProfile& profile : kSimAccessoryProfiles) {
        if (profile.code == code) {
            return &profile;
        }
    }
    return nullptr;
}

const SimAccessoryProfile* FindSimAccessoryProfile(std::string_view name) {
    for (const SimAccessoryProfile& profile : kSimAccessoryProfiles) {
        if (profile.name != nullptr && name == profile.name) {
            return &profile;
        }
    }
    return nullptr;
}

const char* SimAccessoryDevice(unsigned port) {
    return port < std::size(kSimAccessoryDevices) ? kSimAccessoryDevices[port] : nullptr;
}

void SimAccessory::SetTypeCode(uint8_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new code is a new accessory on the line: it starts from its own defaults.
    sending_ = Sending{};
    sending_.code = code;
    sending_.profile = FindSimAccessoryProfile(code);
    sending_.nextAnnounce = clock_.Now();
}

uint8_t SimAccessory::TypeCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sending_.code;
}

void SimAccessory::SetErrorCode(uint8_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    sending_.errorCode = code;
}

void SimAccessory::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    sending_.silent = silent;
}

void SimAccessory::SetAlarm(bool alarm) {
    std::lock_guard<std::mutex> lock(mutex_);
    sending_.alarm = alarm;
}

void SimAccessory::RequestMethod(uint8_t major, uint8_t minor, uint8_t build, uint8_t revision) {
    std::lock_guard<std::mutex> lock(mutex_);
    QueueSend({kSimAccCommandFrame, kSimAccMethodRequest, major, minor, build, revision});
}

void SimAccessory::StartSeries(uint8_t injections) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (injections > 0) {
        BeginSeries(injections);
    } else {
        sending_.series = Sending::Series::Idle;
    }
}

std::vector<std::vector<uint8_t>> SimAccessory::SentFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

void SimAccessory::QueueSend(std::vector<uint8_t> payload) { toSend_.push_back(std::move(payload)); }

bool SimAccessory::IsSampler() const {
    return sending_.profile != nullptr && (sending_.profile->behaviour == Behaviour::LiquidSampler ||
                                           sending_.profile->behaviour == Behaviour::GasSampler);
}

void SimAccessory::FollowUnitFrame(const std::vector<uint8_t>& payload) {
    if (payload.empty() || sending_.profile == nullptr) {
        return;
    }
    if (payload[0] == kSimAccUnitMethod) {
        FollowMethod(payload);
    }
    if (payload[0] == kSimAccUnitCommand && payload.size() >= 2 && IsSampler()) {
        FollowCommand(payload[1]);
    }
    if (payload[0] == kSimAccUnitChannelState && payload.size() >= 2) {
        sending_.channelState = payload[1];
        // Ready, and not held back by anything of the channel.
        sending_.channelReady = payload[1] == kSimAccChannelReady && (payload.size() < 3 || payload[2] == 0);
    }
}

void SimAccessory::FollowMethod(const std::vector<uint8_t>& payload) {
    Sending& s = sending_;
    switch (s.profile->behaviour) {
        case Behaviour::GasSampler:
            if (payload.size() >= 5) {
                // The tap temperature in tenths, high byte first.
                s.tapTarget = GetBigEndian16(&payload[3]);
            }
            if (payload.size() >= kSimAccGasMethodLength) {
                s.methodInjections = GetBigEndian16(&payload[kSimAccGasInjections]);
                s.methodPrepareMicros = uint64_t{GetBigEndian16(&payload[kSimAccGasSamplingTime])} * 1000000;
            }
            break;
        case Behaviour::LiquidSampler:
            if (payload.size() >= kSimAccLiquidMethodLength) {
                // Each vial from the first to the last gets the method's injections.
                const uint8_t first = payload[kSimAccLiquidFirstVial];
                const uint8_t last = payload[kSimAccLiquidLastVial];
                const uint32_t vials = last >= first ? uint32_t{last} - first + 1 : 1;
                s.methodInjections = vials * payload[kSimAccLiquidInjections];
                s.methodPrepareMicros = uint64_t{payload[kSimAccLiquidRinseTime]} * 1000000;
            }
            break;
        default:
            break;
    }
}

void SimAccessory::FollowCommand(uint8_t command) {
    using Series = Sending::Series;
    Sending& s = sending_;
    switch (command) {
        case kSimAccSeriesOn:
            // Told again while its series runs (a repeated frame), it goes on with it.
            if (s.series == Series::Idle) {
                // A series is at least one injection, also for a method that names none.
                BeginSeries(std::max<uint32_t>(s.methodInjections, 1));
            }
            break;
        case kSimAccSeriesOff:
            s.series = Series::Idle;
            s.injectionsLeft = 0;
            break;
        case kSimAccAnalysisStarted:
            if (s.series == Series::WaitAnalysis) {
                s.series = Series::InAnalysis;
            }
            break;
        case kSimAccAnalysisEnded:
            if (s.series == Series::InAnalysis) {
                EndInjection();
            }
            break;
        default:
            break;
    }
}

void SimAccessory::BeginSeries(uint32_t injections) {
    sending_.injectionsLeft = injections;
    sending_.injectionNumber = 0;
    Prepare();
}

void SimAccessory::Prepare() {
    const bool liquid = sending_.profile != nullptr && sending_.profile->behaviour == Behaviour::LiquidSampler;
    sending_.series = Sending::Series::Preparing;
    sending_.preparedAt =
        clock_.Now() + (liquid ? kLiquidPrepareMicros : kGasPrepareMicros) + sending_.methodPrepareMicros;
}

void SimAccessory::EndInjection() {
    Sending& s = sending_;
    if (s.profile != nullptr && s.profile->behaviour == Behaviour::LiquidSampler) {
        // What the sampler measured of this injection.
        QueueSend({kSimAccDataFrame, s.injectionNumber, 0x12, 0x34});
    }
    ++s.injectionNumber;
    s.injectionsLeft = s.injectionsLeft > 0 ? s.injectionsLeft - 1 : 0;
    if (s.injectionsLeft > 0) {
        // The next start waits for the channel to show itself ready again after this analysis.
        s.channelReady = false;
        Prepare();
    } else {
        QueueSend({kSimAccCommandFrame, kSimAccEnd, 0});
        s.series = Sending::Series::Idle;
    }
}

void SimAccessory::AdvanceSeries() {
    using Series = Sending::Series;
    Sending& s = sending_;
    if (s.series == Series::Preparing && clock_.Now() >= s.preparedAt) {
        s.series = Series::WaitReady;
    }
    if (s.series == Series::WaitReady && s.channelReady) {
        QueueSend({kSimAccCommandFrame, kSimAccCommandStart, s.injectionNumber});
        s.series = Series::WaitAnalysis;
    }
}

std::vector<uint8_t> SimAccessory::ParamFrame() {
    std::vector<uint8_t> frame{kSimAccParamFrame};
    Sending& s = sending_;
    switch (s.profile->behaviour) {
        case Behaviour::LiquidSampler:
            frame.push_back(s.injectionNumber);
            frame.push_back(static_cast<uint8_t>(std::min<uint32_t>(s.injectionsLeft, 0xFF)));
            break;
        case Behaviour::GasSampler:
            if (s.tapTemp != s.tapTarget) {
                const int32_t step = std::min(kSimAccTapStepTenths, std::abs(s.tapTarget - s.tapTemp));
                s.tapTemp += s.tapTarget > s.tapTemp ? step : -step;
            }
            PutBe16(frame, static_cast<uint32_t>(s.tapTemp));
            PutBe16(frame, 1000);
            break;
        case Behaviour::Desorber: {
            // Six readings in tenths (the third may lie below zero), then the stage and the state flags.
            const uint32_t warm = std::min<uint32_t>(s.seconds * 10, 2000);
            const uint32_t readings[6] = {200 + warm, 250 + warm, static_cast<uint32_t>(-50 + int32_t(s.seconds)),
                                          1500, 300, 1200};
            for (uint32_t value : readings) {
                PutLe16(frame, value);
            }
            frame.push_back(static_cast<uint8_t>(s.seconds / 10 % 4));
            frame.push_back(s.seconds >= kSimAccWarmUpSeconds ? 0x01 : 0x00);
            break;
        }
        case Behaviour::DesorberAuto:
            // Padded byte by byte: GCC 12 at -O3 misreads resize's copy of a one-byte frame as out of bounds.
            while (frame.size() < 32) {
                frame.push_back(0);
            }
            PutLe16(frame, s.seconds >= kSimAccWarmUpSeconds ? 0x0001 : 0x0000);
            break;
        case Behaviour::DesorberPB: {
            // Mode 3, readings of its two streams, then its status: ready once warmed up.
            frame.push_back(3);
            frame.push_back(0);
            PutLe16(frame, 1500 + s.seconds);
            PutLe16(frame, static_cast<uint32_t>(-20));
            PutLe16(frame, 0);
            PutLe16(frame, 400);
            PutLe16(frame, 600);
            PutLe16(frame, 700);
            frame.push_back(s.seconds >= kSimAccWarmUpSeconds ? 0x01 : 0x00);
            break;
        }
        case Behaviour::HydroSensor:
            PutLe32(frame, s.alarm ? 40000 : 120);
            PutLe32(frame, 25);
            PutLe16(frame, 3);
            break;
    }
    return frame;
}

void SimAccessory::SendDue() {
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Sending& s = sending_;
        const uint64_t now = clock_.Now();
        AdvanceSeries();
        if (s.profile != nullptr && !s.silent && now >= s.nextAnnounce) {
            s.nextAnnounce = now + kAnnounceMicros;
            const bool hydro = s.profile->behaviour == Behaviour::HydroSensor;
            const uint8_t state = hydro && s.alarm ? kSimAccHydroAlarm : s.errorCode;
            toSend_.insert(toSend_.begin(), {kSimAccIdentFrame, s.code, state});
            toSend_.push_back(ParamFrame());
            if (hydro && !s.configSent) {
                // Its configuration once: three bytes, then four signed values, low byte first.
                std::vector<uint8_t> config{kSimAccConfigFrame, 1, 2, 0};
                for (uint32_t value : {100u, 200u, 0u, 1000u}) {
                    PutLe16(config, value);
                }
                toSend_.push_back(config);
                s.configSent = true;
            }
            const bool desorber = s.profile->behaviour == Behaviour::Desorber ||
                                  s.profile->behaviour == Behaviour::DesorberAuto;
            if (desorber && s.seconds > 0 && s.seconds % kSimAccDesorberDataSeconds == 0) {
                toSend_.push_back({kSimAccDataFrame, static_cast<uint8_t>(s.seconds / kSimAccDesorberDataSeconds)});
            }
            ++s.seconds;
        }
        if (s.silent) {
            toSend_.clear();
        }
        for (const auto& payload : toSend_) {
            const std::vector<uint8_t> frame = Encode(payload);
            out.insert(out.end(), frame.begin(), frame.end());
            sent_.push_back(payload);
        }
        toSend_.clear();
    }
    WriteOut(out);
}

}  // namespace platform::sim
