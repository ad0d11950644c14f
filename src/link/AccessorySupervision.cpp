// The supervision of the link's ports every 100 ms: accessories' series and analyses, frames sent again or
// given up, silent accessories and valves dropped, and the network's state.
#include <unistd.h>

#include <mutex>

#include "accessories/ExtDev.h"
#include "services/NetworkSetup.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/MultiPosValve.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "services/LinkLocks.h"
#include "services/Log.h"

namespace {

constexpr uint8_t kWaitActivityCode = 5;
constexpr uint8_t kWaitValveIdCount = 10;

// Commands an accessory is sent when its channel's series or analysis changes.
constexpr uint8_t kCommandSeriesEnd = 0;
constexpr uint8_t kCommandSeriesStart = 1;
constexpr uint8_t kCommandAnalysisStart = 2;
constexpr uint8_t kCommandAnalysisEnd = 3;

// A wait counted in passes of 100 ms: a command or data frame is sent again on every pass and dropped after
// the 11th; a method or configuration is sent again every tenth pass and given up after the 51st.
constexpr uint8_t kResendEvery = 10;
constexpr uint8_t kCommandGiveUp = 10;
constexpr uint8_t kMethodGiveUp = 50;

// Silence in seconds before an accessory or a valve leaves.
constexpr uint8_t kAccessorySilenceLimit = 21;
constexpr uint8_t kValveWithIdSilenceLimit = 41;
// Passes without a TCP PC between two checks of eth0.
constexpr uint8_t kEth0CheckPasses = 100;

constexpr uint8_t kWaitModeAccessory = 0;
constexpr uint8_t kWaitModeSerialValve = 1;

bool IsLiquidSampler(const CExtDev& device) {
    return device.GetSubType() == EXT_DEV_AS || device.GetSubType() == EXT_DEV_ASD;
}

// Samplers and the thermal desorber get data frames from the PC through the instrument.
bool SendsDataFrames(const CExtDev& device) {
    return IsLiquidSampler(device) || device.GetSubType() == EXT_DEV_TDS;
}

// The series flag the accessory's channel (or every channel, for one held by all) shows now.
uint8_t SeriesOf(CChromatograph& chrom, const CExtDev& device) {
    const int16_t start = chrom.GetElementStartNumber(device.GetUniqueNumber());
    if (start == chrom.GetNoChannelNumber()) {
        return 0;
    }
    if (start == chrom.GetAllChannelsNumber()) {
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            if (chrom.GetChannel(i).GetSeries() != 0) {
                return 1;
            }
        }
        return 0;
    }
    if (start < 0 || start > 0xFF) {
        return 0;
    }
    const CChannel* channel = chrom.GetChannelByStartNumber(static_cast<uint8_t>(start));
    return channel != nullptr && channel->GetSeries() != 0 ? 1 : 0;
}

}  // namespace

void CExtPanel::WaitProc() {
    platform::Con().Printf("CExtPanel: WaitProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    waitPassCount = 0;
    platform::Periodic pace(*clock, kWaitPassMicros);
    while (pace.Wait(stop)) {
        try {
            WaitPass();
        } catch (...) {
            // The pass's lock guard has already let the main mutex go; the next pass keeps the pace.
            platform::Con().Print("WaitProc catch\n");
        }
    }
}

void CExtPanel::WaitPass() {
    bool checkEth0 = false;
    {
        auto model = LockMain(mainMutexRef);
        if (Panel == nullptr || Panel->GetChrom() == nullptr) {
            return;
        }
        if (Panel->GetLog() != nullptr) {
            Panel->GetLog()->SetThreadMark(kWaitActivityCode);
        }
        Panel->LogEvent("WaitProc");
        for (uint8_t port = 0; port < kPortCount; ++port) {
            WaitSeriesAndAnalysis(port);
        }
        for (uint8_t port = 0; port < kPortCount; ++port) {
            WaitSends(port);
            WaitSilence(port);
            WaitValvesWithIds(port);
        }
        if (waitPassCount > kEth0CheckPasses && IsSocketConnected(0) == 0 && IsSocketConnected(1) == 0) {
            checkEth0 = true;
            waitPassCount = 0;
        }
        waitPassCount = static_cast<uint8_t>(waitPassCount + 1);
        Panel->LogEvent("WaitProc Finished");
    }
    // What the pass queued goes out without the model, so a stalled line never holds it; the interface
    // requests of the eth0 check likewise.
    FlushPeripheralPorts();
    if (checkEth0) {
        CheckEth0(Panel->GetNetwork(), Panel->Addresses().Eth0CheckToggle());
    }
}

void CExtPanel::WaitSeriesAndAnalysis(uint8_t port) {
    CChromatograph& chrom = *Panel->GetChrom();
    CExtDev* device = IsAccessoryPort(port) ? chrom.GetExtDevByPortNumber(port) : nullptr;
    if (device == nullptr) {
        return;
    }
    if (device->IsConnected() != 0) {
        const uint8_t series = SeriesOf(chrom, *device);
        if (series != device->GetSeriesState()) {
            AddCommand(port, series != 0 ? kCommandSeriesStart : kCommandSeriesEnd);
            device->SetSeriesState(series);
        }
        if (IsLiquidSampler(*device) && device->IsForcedStop()) {
            AddCommand(port, kCommandSeriesEnd);
            device->SetSeriesState(0);
            device->ClearForcedStop();
        }
    }
    const uint8_t analysing = chrom.GetElementStage(device->GetUniqueNumber()) == STAGE_ANALYSIS ? 1 : 0;
    if (analysing != device->GetAnalysisState()) {
        AddCommand(port, analysing != 0 ? kCommandAnalysisStart : kCommandAnalysisEnd);
        device->SetAnalysisState(analysing);
    }
}

void CExtPanel::WaitSends(uint8_t port) {
    if (!IsAccessoryPort(port)) {
        return;
    }
    CChromatograph& chrom = *Panel->GetChrom();
    CExtDev* device = chrom.GetExtDevByPortNumber(port);
    if (device != nullptr) {
        if (device->IsMethodChanged()) {
            SendMetodica(port);
            device->ClearMethodChanged();
        }
        if (device->IsConfigChanged()) {
            SendConfig(port);
            device->ClearConfigChanged();
        }
    }
    if (HasCommands(port)) {
        SendCommandFrame(port);
    }
    auto& waits = ackWait[port];
    if (waits[kAckMethod] != 0) {
        CountAckWait(port, kAckMethod);
        if (waits[kAckMethod] % kResendEvery == 0) {
            SendMetodica(port);
        }
    }
    if (waits[kAckConfig] != 0) {
        CountAckWait(port, kAckConfig);
        if (waits[kAckConfig] % kResendEvery == 0) {
            SendConfig(port);
        }
    }
    if (device != nullptr && SendsDataFrames(*device) && device->GetDataToSendCount() != 0) {
        const ClockThread* time = Panel->GetGlobalTime();
        platform::Con().Printf("%2.2u:%2.2u.%2.2u Send DataCadr\n", time != nullptr ? time->GetMinutesOfHour() : 0u,
                               time != nullptr ? time->GetSecondsOfMinute() : 0u,
                               time != nullptr ? time->GetTenths() : 0u);
        PeripheralCadr frame{};
        device->PeekDataToSend(frame);
        QueuePeripheralFrame(port, frame);
        CountAckWait(port, kAckData);
    }
    if (waits[kAckCommand] > kCommandGiveUp) {
        platform::Con().Print("RemoveFirstCommand\n");
        waits[kAckCommand] = 0;
        RemoveFirstCommand(port);
    }
    if (waits[kAckData] > kCommandGiveUp) {
        platform::Con().Print("RemoveFirstDataCadr\n");
        waits[kAckData] = 0;
        RemoveFirstDataCadr(port);
    }
    // Giving up only reports: a new change of the method or configuration starts the sends again.
    if (waits[kAckMethod] > kMethodGiveUp) {
        platform::Con().Print("Method did't acknowledged\n");
        waits[kAckMethod] = 0;
    }
    if (waits[kAckConfig] > kMethodGiveUp) {
        platform::Con().Print("Config did't acknowledged\n");
        waits[kAckConfig] = 0;
    }
}

void CExtPanel::WaitSilence(uint8_t port) {
    if (portDevType[port] == kNoDevice || noStateSec[port] <= kAccessorySilenceLimit) {
        return;
    }
    platform::Con().Print("DeviceCadres don't received(((\n");
    noStateSec[port] = 0;
    const uint8_t mode = port < kSerialPortCount ? Panel->Ports().GetComPortMode(port) : kWaitModeAccessory;
    if (mode == kWaitModeSerialValve) {
        platform::Con().Print("RemoveTap\n");
        if (CMultiPosValve* valve = Panel->GetChrom()->GetMultiPosValveByPort(port)) {
            RemovePortValve(valve);
        } else {
            // Nothing to take out of the model: the port only forgets what it held.
            SetPortDevType(port, kNoDevice);
        }
    } else if (mode == kWaitModeAccessory) {
        std::lock_guard device(*deviceMutex);
        RemoveDevice(port);
    }
}

void CExtPanel::WaitValvesWithIds(uint8_t port) {
    if (!IsSerialPort(port)) {
        return;
    }
    CChromatograph& chrom = *Panel->GetChrom();
    for (uint8_t id = 0; id < kWaitValveIdCount; ++id) {
        CMultiPosValve* valve = chrom.GetMultiPosValveByPortAndID(port, id);
        if (valve == nullptr) {
            continue;
        }
        const uint8_t current = valve->GetCurrentPosition();
        if (chrom.GetElementStage(valve->GetUniqueNumber()) != 0 && current != valve->GetHWPosition()) {
            const ClockThread* time = Panel->GetGlobalTime();
            platform::Con().Printf("tempVV->GetCurrentPosition() time %u %u tempVV->GetHWPosition() %u\n",
                                   time != nullptr ? time->GetTime() : 0u, current, valve->GetHWPosition());
            PeripheralCadr move{};
            move.Length = 5;
            move.Data[0] = static_cast<uint8_t>('0' + id);
            move.Data[1] = 'G';
            move.Data[2] = 'O';
            move.Data[3] = current == 0 ? 'A' : 'B';
            move.Data[4] = '\r';
            QueuePortRaw(port, move);
            valve->SetHWPosition(current);
        }
        bool remove = false;
        if (valve->GetNewID() != valve->GetID()) {
            platform::Con().Printf("2 tempVV->GetID() %u tempVV->GetNewID() %u\n", valve->GetID(), valve->GetNewID());
            if (valve->GetNewID() < kWaitValveIdCount) {
                PeripheralCadr rename{};
                rename.Length = 5;
                rename.Data[0] = static_cast<uint8_t>('0' + id);
                rename.Data[1] = 'I';
                rename.Data[2] = 'D';
                rename.Data[3] = static_cast<uint8_t>('0' + valve->GetNewID());
                rename.Data[4] = '\r';
                QueuePortRaw(port, rename);
                remove = true;
            }
        }
        if (valve->GetSilenceSeconds() > kValveWithIdSilenceLimit) {
            platform::Con().Print("DeviceCadres don't received 2pos vv(((\n");
            valve->SetSilenceSeconds(0);
            remove = true;
        }
        if (remove) {
            platform::Con().Printf("RemoveTap %d\n", id);
            // The valve is back as soon as it answers again, under its new ID if it took one.
            RemovePortValve(valve);
        }
    }
}
