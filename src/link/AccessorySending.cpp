// What the link sends to accessories: channel states, commands and configurations, queued per port and
// acknowledged.
#include <mutex>

#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/HydroSensor.h"
#include "instrument/Panel.h"
#include "link/AccessoryFrames.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "services/Log.h"
#include "services/LinkLocks.h"

namespace {

constexpr uint8_t kChannelStateFrameType = 1;
constexpr uint8_t kCommandFrameType = 2;
constexpr uint8_t kBonConfigFrameType = 3;
constexpr uint8_t kHydroConfigFrameType = 5;
constexpr uint8_t kPeriferyActivityCode = 4;
constexpr uint8_t kSecondsPerMinute = 60;

// What an accessory is told of its channel's stage (index: the stage as the panel shows it).
constexpr uint8_t kChannelStateCodes[] = {
    0,  // 0 off
    1,  // 1 preparation
    8,  // 2 waiting for a start
    2,  // 3 a flame ignites
    3,  // 4 ready
    1,  // 5
    6,  // 6 blowing
    1,  // 7 economy
    7,  // 8 cooling
    5,  // 9 analysis
};
constexpr uint8_t kOtherStageCode = 1;
constexpr uint8_t kDesorberPBPreparingCode = 1;
// A programme desorber whose channel runs programmes waits for the prelaunch.
constexpr uint8_t kDesorberPBPrelaunchCode = 10;

// Writes the low 8 bits of the value at Length and moves Length on by one, so 0x1234 adds 0x34 and
// -1 adds 0xFF.
void PutFrameByte(PeripheralCadr& cadr, int64_t value) {
    cadr.Data[cadr.Length++] = static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFFu);
}

// Low byte first; a wider value keeps its low 16 bits (through 64 bits, negatives included).
void PutFrameLe16(PeripheralCadr& cadr, int64_t value) {
    // For example, 300 adds 0x2C and then 0x01, and -2 adds 0xFE and then 0xFF.
    PutFrameByte(cadr, value);
    PutFrameByte(cadr, static_cast<int64_t>(static_cast<uint64_t>(value) >> 8));
}

// Yields 1 only when there is a channel, the instrument's work mode is 0 and the channel reports
// not ready; a null channel always gives 0.
uint8_t NotReadyOf(CChromatograph& chrom, const CChannel* channel) {
    return channel != nullptr && chrom.GetWorkMode() == 0 && channel->IsReady() == 0 ? 1 : 0;
}

}  // namespace

// Stages past the table fall back to kOtherStageCode: stage 3 gives 2, while stage 12 gives 1.
uint8_t ChannelStateCode(uint8_t stage) {
    return stage < sizeof kChannelStateCodes ? kChannelStateCodes[stage] : kOtherStageCode;
}

// Resets the cadr and columnT, then writes the type byte and the state. Every path returns true,
// so a state frame is always queued for a device that exists.
bool BuildChannelStateFrame(CChromatograph& chrom, CExtDev& device, PeripheralCadr& cadr, int32_t& columnT) {
    cadr.Length = 0;
    columnT = 0;
    PutFrameByte(cadr, kChannelStateFrameType);
    const int16_t start = chrom.GetElementStartNumber(device.GetUniqueNumber());
    const bool allChannels = start == chrom.GetAllChannelsNumber();
    // For a sampler held by all channels, the frame is 1 + 2 × channel-count bytes: a state code
    // and a not-ready flag per channel.
    if (allChannels && device.GetSubType() == EXT_DEV_ASD) {
        // The sampler of every channel hears of each of them, in channel order.
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            CChannel& channel = chrom.GetChannel(i);
            PutFrameByte(cadr, ChannelStateCode(channel.GetDisplayStage()));
            PutFrameByte(cadr, NotReadyOf(chrom, &channel));
        }
        return true;
    }
    CChannel* channel = nullptr;
    if (allChannels) {
        // Any other kind held by all channels reports channel 0, or the off code when there are no
        // channels.
        channel = chrom.GetChannelsCount() > 0 ? &chrom.GetChannel(0) : nullptr;
    } else if (start != chrom.GetNoChannelNumber()) {
        // Only the start number's low byte picks the channel.
        channel = chrom.GetChannelByStartNumber(static_cast<uint8_t>(start & 0xFF));
    }
    uint8_t code = ChannelStateCode(channel != nullptr ? channel->GetDisplayStage() : uint8_t{STAGE_OFF});
    // The swap happens only when the preparing code came from a channel that has programmes and
    // has not yet been prelaunched. Stages 1, 5, 7 and any unlisted stage all give that code.
    if (device.GetSubType() == EXT_DEV_DES && code == kDesorberPBPreparingCode && channel != nullptr &&
        channel->HasPrograms() && channel->IsPrelaunched() == 0) {
        code = kDesorberPBPrelaunchCode;
    }
    PutFrameByte(cadr, code);
    if (device.GetSubType() == EXT_DEV_CND) {
        const int32_t reading = chrom.GetColumnTemp(0);
        // The reading is divided by 1000 and truncated: 45678 becomes 45. A zero or negative
        // reading becomes 0.
        columnT = reading > 0 ? reading / 1000 : 0;
        // Unlike PutFrameLe16, the conditioner's temperature goes high byte first. Its frame is
        // the type, the state and two temperature bytes, with no not-ready flag.
        PutFrameByte(cadr, static_cast<int64_t>(static_cast<uint64_t>(columnT) >> 8));
        PutFrameByte(cadr, columnT);
        return true;
    }
    PutFrameByte(cadr, NotReadyOf(chrom, channel));
    return true;
}

namespace {

// The configuration payload of the two kinds that take one, built over the kind's own class.
class ConfigPayload final : public CElementVisitor {
public:
    // Both references must outlive the visitor. `built` turns true only when a Visit writes a
    // payload.
    ConfigPayload(CChromatograph& chrom, PeripheralCadr& cadr) : chrom(chrom), cadr(cadr) {}

    bool Built() const { return built; }

    void Visit(CBON& bon) override {
        // The limits only mean something to a BON that runs a programme in a channel.
        if (chrom.GetElementStartNumber(bon.GetUniqueNumber()) == chrom.GetNoChannelNumber() ||
            bon.GetMethod(METHOD_SLOT_WORK)->GetStepCount() <= 1) {
            return;
        }
        PutFrameByte(cadr, kBonConfigFrameType);
        // Each limit takes two bytes, low byte first, after the type byte.
        for (uint8_t i = 0; i < CBON::kLimitCount; ++i) {
            PutFrameLe16(cadr, bon.GetLimit(i));
        }
        built = true;
    }
    void Visit(CHydroSensor& sensor) override {
        PutFrameByte(cadr, kHydroConfigFrameType);
        constexpr uint8_t kByteValues = 3;
        for (uint8_t i = 0; i < CHydroSensor::kConfigValueCount; ++i) {
            // The first three values go as single bytes (only their low 8 bits), and the rest as
            // two bytes each, low byte first.
            if (i < kByteValues) {
                PutFrameByte(cadr, sensor.GetConfigValue(i));
            } else {
                PutFrameLe16(cadr, sensor.GetConfigValue(i));
            }
        }
        built = true;
    }

private:
    CChromatograph& chrom;
    PeripheralCadr& cadr;
    bool built = false;
};

// The conditioner's method carries the column set point: a changed one has the waiting thread send the method
// again. No other kind follows the column.
class ColumnFollower final : public CElementVisitor {
public:
    // Here columnT is only printed. The resend depends on the set point alone.
    ColumnFollower(CChromatograph& chrom, int32_t columnT) : chrom(chrom), columnT(columnT) {}

    void Visit(CConditioner& conditioner) override {
        platform::Con().Printf("HOLODILKA value = %d\n", columnT);
        const int32_t setPoint = chrom.GetColumnDesiredTemp(0);
        // The method is marked changed only when the set point differs from the one last seen, so
        // an unchanged set point never triggers a resend on later passes.
        if (conditioner.GetLastColumnSetPoint() != setPoint) {
            conditioner.SetLastColumnSetPoint(setPoint);
            conditioner.SetMethodChanged();
        }
    }

private:
    CChromatograph& chrom;
    int32_t columnT;
};

}  // namespace

// Returns whether a visit wrote a payload. When none was written, Length stays 0.
bool BuildConfigPayload(CChromatograph& chrom, CExtDev& device, PeripheralCadr& cadr) {
    cadr.Length = 0;
    ConfigPayload payload(chrom, cadr);
    device.Accept(payload);
    return payload.Built();
}

// Wraps the cadr with BuildPeripheralFrame and appends it to the port's FIFO outbox. A bad port,
// an empty frame or a full outbox drops it; only the full case is logged, naming the cadr's type
// byte.
void CExtPanel::QueuePeripheralFrame(uint8_t port, const PeripheralCadr& cadr) {
    if (port >= kSerialPortCount) {
        return;
    }
    PeripheralFrame frame;
    BuildPeripheralFrame(frame, cadr.Data, cadr.Length);
    if (frame.Count() == 0) {
        return;
    }
    // The outbox lock covers only the size check and the append, so queuing never waits on a port
    // write.
    std::lock_guard lock(*outboxMutex);
    if (peripheralOutbox[port].size() >= kPeripheralOutboxFrames) {
        platform::Con().Printf("ERROR: CExtPanel: port %u takes no frames, frame of type %u dropped\n", port,
                               cadr.Data[0]);
        return;
    }
    peripheralOutbox[port].emplace_back(frame.Data, frame.Data + frame.Count());
}

// Queues bytes as given, without BuildPeripheralFrame. It uses the same per-port cap as framed
// sends.
void CExtPanel::QueuePortRaw(uint8_t port, const uint8_t* bytes, size_t n) {
    if (port >= kSerialPortCount || n == 0) {
        return;
    }
    std::lock_guard lock(*outboxMutex);
    if (peripheralOutbox[port].size() >= kPeripheralOutboxFrames) {
        platform::Con().Printf("ERROR: CExtPanel: port %u takes no bytes, %u dropped\n", port, static_cast<unsigned>(n));
        return;
    }
    peripheralOutbox[port].emplace_back(bytes, bytes + n);
}

size_t CExtPanel::GetQueuedPeripheralFrames(uint8_t port) const {
    if (port >= kSerialPortCount) {
        return 0;
    }
    std::lock_guard lock(*outboxMutex);
    return peripheralOutbox[port].size();
}

// flushMutex keeps two flushing threads from interleaving one port's frames. The outbox lock is
// taken only to pop each entry, so WritePort runs without it and senders can keep queuing
// meanwhile.
void CExtPanel::FlushPeripheralPorts() {
    std::lock_guard flushing(*flushMutex);
    for (uint8_t port = 0; port < kSerialPortCount; ++port) {
        for (;;) {
            std::vector<uint8_t> bytes;
            {
                std::lock_guard lock(*outboxMutex);
                if (peripheralOutbox[port].empty()) {
                    break;
                }
                // Each entry is moved out, so the outbox never copies the bytes a second time.
                bytes = std::move(peripheralOutbox[port].front());
                peripheralOutbox[port].pop_front();
            }
            // A port that fails (closed, or taking nothing) loses the frame; the waits for an
            // acknowledgement have it sent again.
            WritePort(port, bytes.data(), bytes.size());
        }
    }
}

// The count wraps modulo 256: 255 plus 1 gives 0. A bad port or kind is ignored.
void CExtPanel::CountAckWait(uint8_t port, uint8_t kind) {
    if (port < kPortCount && kind < ackWait[port].size()) {
        ackWait[port][kind] = static_cast<uint8_t>((ackWait[port][kind] + 1u) & 0xFFu);
    }
}

void CExtPanel::AddCommand(uint8_t port, uint8_t command) {
    if (port < kPortCount) {
        // The command queue has no cap, unlike the outbox.
        cmdQueue[port].push_back(command);
    }
}

// Sends the front command but does not remove it. Each call therefore resends the same command
// until RemoveFirstCommand pops it. The cadr is two bytes: type 2 and the command.
void CExtPanel::SendCommandFrame(uint8_t port) {
    if (!HasCommands(port)) {
        return;
    }
    const uint8_t command = cmdQueue[port].front();
    platform::Con().Printf("Send Kadr Command %d\n", command);
    PeripheralCadr cadr{};
    PutFrameByte(cadr, kCommandFrameType);
    PutFrameByte(cadr, command);
    QueuePeripheralFrame(port, cadr);
    CountAckWait(port, kAckCommand);
}

void CExtPanel::RemoveFirstCommand(uint8_t port) {
    if (!HasCommands(port)) {
        platform::Con().Printf("ERROR: CExtPanel::RemoveFirstCommand %u\n", port);
        return;
    }
    cmdQueue[port].pop_front();
}

// Only samplers (AS, ASD) and the thermal desorber keep data cadrs, so other kinds pop nothing.
void CExtPanel::RemoveFirstDataCadr(uint8_t port) {
    CChromatograph* chrom = Panel != nullptr ? Panel->GetChrom() : nullptr;
    CExtDev* device = chrom != nullptr ? chrom->GetExtDevByPortNumber(port) : nullptr;
    if (device == nullptr) {
        return;
    }
    const uint16_t kind = device->GetSubType();
    if (kind == EXT_DEV_AS || kind == EXT_DEV_TDS || kind == EXT_DEV_ASD) {
        device->PopDataToSend();
    }
}

void CExtPanel::SendConfig(uint8_t port) {
    platform::Con().Print("RUN: SendConfig\n");
    CChromatograph* chrom = Panel != nullptr ? Panel->GetChrom() : nullptr;
    // The port is checked against kPortCount before it is used to index the acknowledgement
    // counters.
    CExtDev* device = chrom != nullptr && port < kPortCount ? chrom->GetExtDevByPortNumber(port) : nullptr;
    if (device == nullptr) {
        platform::Con().Print("FINISHED: SendConfig\n");
        return;
    }
    PeripheralCadr cadr{};
    if (BuildConfigPayload(*chrom, *device, cadr)) {
        QueuePeripheralFrame(port, cadr);
    }
    CountAckWait(port, kAckConfig);
    platform::Con().Print("FINISHED: SendConfig\n");
}

// Queues the state frame, lets a conditioner follow the column set point, then advances the port's
// silence counters by the seconds since the last call.
void CExtPanel::SendChannelState(uint8_t port) {
    CChromatograph* chrom = Panel->GetChrom();
    CExtDev* device = chrom != nullptr ? chrom->GetExtDevByPortNumber(port) : nullptr;
    if (device == nullptr) {
        return;
    }
    PeripheralCadr cadr{};
    int32_t columnT = 0;
    if (BuildChannelStateFrame(*chrom, *device, cadr, columnT)) {
        QueuePeripheralFrame(port, cadr);
    }
    ColumnFollower follower(*chrom, columnT);
    device->Accept(follower);
    // The watchdogs count seconds, not passes: a pass every 100 ms while firmware loads adds no more.
    ClockThread* time = Panel->GetGlobalTime();
    const uint8_t now = static_cast<uint8_t>(time != nullptr ? time->GetSecondsOfMinute() : 0);
    const uint8_t last = lastSec[port];
    // The elapsed time wraps across the minute: with last 58 and now 3 it is 3 + 60 - 58 = 5.
    // Within the same second it is 0, so frequent passes add nothing.
    const uint8_t elapsed = static_cast<uint8_t>(now >= last ? now - last : now + kSecondsPerMinute - last);
    // Both counters wrap at 256 seconds.
    noStateSec[port] = static_cast<uint8_t>((noStateSec[port] + elapsed) & 0xFF);
    noParamSec[port] = static_cast<uint8_t>((noParamSec[port] + elapsed) & 0xFF);
    lastSec[port] = now;
}

// Walks the ports under the main lock, then flushes the outboxes and restores the loader port's
// speed after releasing it. Returns the pause before the next pass.
uint64_t CExtPanel::StageCadrPeriferySendingPass() {
    uint64_t period = kPeriferyPassMicros;
    {
        auto model = LockMain(mainMutexRef);
        if (Panel == nullptr) {
            return period;
        }
        if (Panel->GetLog() != nullptr) {
            Panel->GetLog()->SetThreadMark(kPeriferyActivityCode);
        }
        Panel->LogEvent("StageCadrPeriferySendingProc");
        for (uint8_t port = 0; port < kSerialPortCount; ++port) {
            // Port 2 is an accessory's only while it is not the PC line.
            if (port == kRsPort && flRsDevice != 1) {
                continue;
            }
            // While firmware loads on port 0, that port runs a programming step instead of
            // receiving a channel state.
            const bool loading = port == 0 && Panel->Ports().GetExtDevProgramming(0) != 0;
            if (loading) {
                ExtDevProgrammingStep();
            }
            if (IsAccessoryPort(port) && !loading) {
                SendChannelState(port);
            }
            if (IsSerialPort(port)) {
                PeriferyValvePoll(port);
            }
        }
        Panel->LogEvent("StageCadrPeriferySendingProc Finished");
        // Passes use kPeriferyPassMicros while no accessory programming state is set, and
        // kPeriferyLoadingPassMicros otherwise.
        period = Panel->Ports().GetExtDevProgState() == 0 ? kPeriferyPassMicros : kPeriferyLoadingPassMicros;
    }
    // The flush runs outside the main lock, so a slow line never holds the model.
    FlushPeripheralPorts();
    RestoreLoaderPortSpeed();
    return period;
}
