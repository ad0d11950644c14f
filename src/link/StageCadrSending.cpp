// The PC sending thread's pass: per connected PC either the programming progress, the upload
// acknowledgements, or the full upload and the periodic traffic.
#include <unistd.h>

#include <mutex>
#include <vector>

#include "services/Log.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "link/ExtPanel.h"
#include "services/LinkLocks.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/Sockets.h"
#include "protocol/LinkFrames.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

constexpr uint8_t kSendingActivityCode = 3;
constexpr uint32_t kPassReport = 1000;
constexpr uint8_t kUploadParts = 5;

// What one row of the full upload runs over.
enum class UploadEach : uint8_t {
    Once,
    Channel,
    Tap,
    Clapan,
    Detector,
    Vaporizer,
    SingleTherm,
    GasIndicator,
    Injector,
    InPort,
    ExtDev,
    SamplerOrDesorber,  // accessories of kind "AS" or "TDS"
    Thermostat,
    Regulator,
};

// One row of the full upload: per item the first builder's frame, then the second's (configuration, then
// method), each sent on its own.
struct UploadRow {
    uint8_t part;
    UploadEach each;
    CompBuilder first;
    CompBuilder second;  // Count: none
    uint8_t verbose;
};

constexpr CompBuilder kNone = CompBuilder::Count;

constexpr UploadRow kUploadRows[] = {
    {1, UploadEach::Once, CompBuilder::Ident, kNone, 0},
    {1, UploadEach::Channel, CompBuilder::ChannelConfig, CompBuilder::ChannelMethod, 0},
    {1, UploadEach::Once, CompBuilder::Settings, kNone, 0},
    {1, UploadEach::Once, CompBuilder::Boards, kNone, 0},
    {1, UploadEach::Once, CompBuilder::Lists, kNone, 1},
    {1, UploadEach::Tap, CompBuilder::ElementConfig, CompBuilder::ElementMethod, 0},
    {1, UploadEach::Clapan, CompBuilder::ElementConfig, CompBuilder::ElementMethod, 0},
    {1, UploadEach::Detector, CompBuilder::ElementConfig, CompBuilder::ElementMethod, 0},
    {1, UploadEach::Vaporizer, CompBuilder::ElementConfig, CompBuilder::ElementMethod, 0},
    {1, UploadEach::SingleTherm, CompBuilder::ElementConfig, CompBuilder::ElementMethod, 0},
    {1, UploadEach::GasIndicator, CompBuilder::ElementConfig, CompBuilder::ElementMethod, 0},
    {2, UploadEach::Injector, CompBuilder::InjectorConfig, CompBuilder::InjectorMethod, 0},
    {3, UploadEach::InPort, CompBuilder::InPortConfig, CompBuilder::InPortMethod, 0},
    {3, UploadEach::ExtDev, CompBuilder::ExtDevConfig, CompBuilder::ExtDevMethod, 0},
    {3, UploadEach::SamplerOrDesorber, CompBuilder::ExtDevStatus, kNone, 0},
    {4, UploadEach::Thermostat, CompBuilder::ThermostatConfig, CompBuilder::ThermostatMethod, 0},
    {5, UploadEach::Regulator, CompBuilder::RegulatorConfig, CompBuilder::RegulatorMethod, 0},
    {5, UploadEach::Once, CompBuilder::Errors, kNone, 0},
    {5, UploadEach::Once, CompBuilder::ConfigEnd, kNone, 0},
};

template <typename Count, typename Get>
void Collect(std::vector<CElement*>& out, Count count, Get get) {
    for (uint16_t i = 0; i < count; ++i) {
        out.push_back(get(i));
    }
}

std::vector<CElement*> ItemsOf(CChromatograph& chrom, UploadEach each) {
    std::vector<CElement*> items;
    switch (each) {
        case UploadEach::Once:
            items.push_back(nullptr);
            break;
        case UploadEach::Channel:
            Collect(items, chrom.GetChannelsCount(), [&](uint16_t i) { return &chrom.GetChannel(i); });
            break;
        case UploadEach::Tap:
            Collect(items, chrom.GetTapsCount(), [&](uint16_t i) { return chrom.GetTap(i); });
            break;
        case UploadEach::Clapan:
            Collect(items, chrom.GetClapansCount(), [&](uint16_t i) { return chrom.GetClapan(i); });
            break;
        case UploadEach::Detector:
            Collect(items, chrom.GetDetectorsCount(), [&](uint16_t i) { return chrom.GetDetector(i); });
            break;
        case UploadEach::Vaporizer:
            Collect(items, chrom.GetVaporizersCount(), [&](uint16_t i) { return chrom.GetVaporizer(i); });
            break;
        case UploadEach::SingleTherm:
            Collect(items, chrom.GetSingleThermsCount(), [&](uint16_t i) { return chrom.GetSingleTherm(i); });
            break;
        case UploadEach::GasIndicator:
            Collect(items, chrom.GetGasIndicatorsCount(), [&](uint16_t i) { return chrom.GetGasIndicator(i); });
            break;
        case UploadEach::Injector:
            Collect(items, chrom.GetInjectorsCount(), [&](uint16_t i) { return chrom.GetInjector(i); });
            break;
        case UploadEach::InPort:
            Collect(items, chrom.GetInPortsCount(), [&](uint16_t i) { return chrom.GetInPort(i); });
            break;
        case UploadEach::ExtDev:
        case UploadEach::SamplerOrDesorber:
            for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
                CExtDev* device = chrom.GetExtDev(i);
                const uint16_t kind = device->GetSubType();
                if (each == UploadEach::ExtDev || kind == EXT_DEV_AS || kind == EXT_DEV_TDS) {
                    items.push_back(device);
                }
            }
            break;
        case UploadEach::Thermostat:
            Collect(items, chrom.GetThermostatsCount(), [&](uint16_t i) { return chrom.GetThermostat(i); });
            break;
        case UploadEach::Regulator:
            Collect(items, chrom.GetRegulatorsCount(), [&](uint16_t i) { return chrom.GetRegulator(i); });
            break;
    }
    return items;
}

}  // namespace

bool CExtPanel::SendAllData(uint8_t port, TextCadrTable& table, uint8_t part) {
    if (port >= kPortCount || Panel == nullptr || Panel->GetChrom() == nullptr || compNumber[port] < 0) {
        return false;
    }
    const uint8_t n = static_cast<uint8_t>(compNumber[port]);
    CompBuildContext context{*Panel, table, n, static_cast<uint8_t>(n + 1), 0, nullptr, 0, 0};
    for (const UploadRow& row : kUploadRows) {
        if (row.part != part) {
            continue;
        }
        for (CElement* item : ItemsOf(*Panel->GetChrom(), row.each)) {
            context.element = item;
            for (CompBuilder builder : {row.first, row.second}) {
                if (builder == kNone) {
                    continue;
                }
                compBuilders.Run(builder, context);
                if (!SendAndClear(port, table, row.verbose)) {
                    return false;
                }
            }
        }
    }
    return true;
}

void CExtPanel::CollectProgramProgressCadr(uint8_t port) {
    if (port >= kPortCount || compNumber[port] < 0) {
        return;
    }
    CollectSppCadr(*Panel, *compCadrs, GetPortCompSlot(port));
    SendAndClear(port, *compCadrs);
}

// The parts of the full upload in order; with `releaseBetween` the model is let go between two parts, so
// the instrument's loops run during a long upload. False when the link stopped meanwhile.
bool CExtPanel::SendUploadParts(uint8_t port, std::unique_lock<platform::Mutex>& model, bool releaseBetween) {
    bool whole = true;
    for (uint8_t part = 1; part <= kUploadParts; ++part) {
        if (part > 1 && releaseBetween && model.owns_lock()) {
            model.unlock();
            FlushCompPorts();  // the parts so far go out while the model is free
            model.lock();
        }
        if (stop.IsSet()) {
            return false;
        }
        whole = SendAllData(port, *compCadrs, part) && whole;
    }
    // A PC that asks for everything as it connects, or while its upload goes, has it now: served again after
    // the end marker, the whole upload would come twice. An upload with a part cut short leaves the request.
    if (whole && compNumber[port] >= 0 &&
        Panel->Connections().TakeReSendRequest(static_cast<uint8_t>(compNumber[port]))) {
        platform::Con().Printf("CExtPanel: the re-send PC connection %d asked for is the upload just sent\n",
                               compNumber[port]);
    }
    return true;
}

void CExtPanel::StageCadrSendingPass() {
    {
        auto model = LockMain(mainMutexRef);
        if (Panel == nullptr) {
            return;
        }
        if (Panel->GetLog() != nullptr) {
            Panel->GetLog()->SetThreadMark(kSendingActivityCode);
        }
        Panel->LogEvent("StageCadrSendingProc RUN");
        SuperviseUpload();
        for (uint8_t port = 0; port < kPortCount && !stop.IsSet(); ++port) {
            if (IsCompConnected(port) && compNumber[port] >= 0) {
                ServeCompPort(port, model);
            }
        }
        Panel->LogEvent("StageCadrSendingProc Finished");
    }
    // The pass's frames are written once the model is free: a PC that reads slowly, or not at all, never
    // holds up the bus cycle.
    FlushCompPorts();
}

void CExtPanel::SuperviseUpload() {
    if (Panel->Transfer().IsReceiving() == 0) {
        uploadWatched = false;
        return;
    }
    const uint64_t now = clock->Now();
    const uint32_t progress = Panel->Transfer().GetUploadProgress();
    if (!uploadWatched || progress != uploadProgressSeen) {
        uploadWatched = true;
        uploadProgressSeen = progress;
        uploadProgressAt = now;
        return;
    }
    if (now - uploadProgressAt < kUploadQuietLimitMicros) {
        return;
    }
    const unsigned connection = Panel->Transfer().GetUploadConnection();
    if (Panel->Transfer().BreakUpload()) {
        platform::Con().Printf("CExtPanel: the upload from PC connection %u has had no part for %llu s, broken off\n",
                               connection, static_cast<unsigned long long>((now - uploadProgressAt) / 1000000));
    }
    uploadWatched = false;
}

bool CExtPanel::CompPortTakesMore(uint8_t port) {
    CompOutput* output = GetCompOutput(port);
    if (output == nullptr) {
        return true;
    }
    size_t pending = 0;
    int error = 0;
    uint64_t stalled = 0;
    {
        std::lock_guard lock(*portMutex[port]);
        pending = output->Pending();
        error = output->Error();
        stalled = output->StalledFor(clock->Now());
    }
    if (IsSocketPort(port)) {
        if (error != 0) {
            platform::Con().Printf("CExtPanel: the PC on %u is gone (write error %d), closed\n", port, error);
            CloseSocket(port, true);
            return false;
        }
        if (stalled >= kCompFullLimitMicros) {
            platform::Con().Printf("CExtPanel: the PC on %u has taken nothing for %llu s, closed\n", port,
                                   static_cast<unsigned long long>(stalled / 1000000));
            CloseSocket(port, true);
            return false;
        }
    }
    // A PC still taking the frames of an earlier pass is passed by: new frames would only queue up behind them.
    return pending == 0;
}

void CExtPanel::ServeCompPort(uint8_t port, std::unique_lock<platform::Mutex>& model) {
    if (!CompPortTakesMore(port)) {
        return;
    }
    if (Panel->Status().IsWorkEnabled() == 0) {
        platform::Con().Print("StageCadrSendingProc CollectProgramProgressCadr\n");
        CollectProgramProgressCadr(port);
        return;
    }
    if (Panel->Transfer().IsReceiving() != 0) {
        SendUploadAck(port);
        return;
    }
    uint8_t n = static_cast<uint8_t>(compNumber[port]);
    const bool socket = IsSocketPort(port);
    const uint8_t client = socket ? static_cast<uint8_t>(port - kFirstSocketPort) : 0;
    if (port == kRsPort && flRsDevice == 0 && flRsReConnect != 0) {
        platform::Con().Print("CExtPanel:SendAllData RS\n");
        Panel->Connections().Changes().Clear(static_cast<uint8_t>(n + 1));
        SendUploadParts(port, model, false);
        SetRSReConnect(n, 0);
    }
    if (socket && sendAllEther[client] != 0 && !SendUploadToNewClient(port, model, client, n)) {
        return;
    }
    if (!IsCompConnected(port)) {
        return;
    }
    SendPeriodicTraffic(port, model, n);
}

void CExtPanel::SendUploadAck(uint8_t port) {
    // The acknowledgement paces the uploading PC; another PC taking it would leave the uploader waiting.
    if (static_cast<uint8_t>(compNumber[port]) != Panel->Transfer().GetUploadConnection()) {
        return;
    }
    platform::Con().Printf("tempExtPanel->GetPanel()->IsAckToSend() = %d\n", Panel->Transfer().IsAckToSend());
    if (Panel->Transfer().IsAckToSend() != 0) {
        platform::Con().Print("Comp_read IsAckToSend\n");
        CollectAckCadr(*compCadrs);
        // One "Ack" per received part: sent again on every pass it would acknowledge parts not yet read.
        if (SendAndClear(port, *compCadrs)) {
            Panel->Transfer().ClearAckToSend();
        }
    }
}

bool CExtPanel::SendUploadToNewClient(uint8_t port, std::unique_lock<platform::Mutex>& model, uint8_t client,
                                      uint8_t& connection) {
    platform::Con().Print("CExtPanel:SendAllData ETHER\n");
    platform::Con().Printf("tempExtPanel->fdtty[crNum] %d\n", fdtty[port]);
    // The PC opens its reading side after the connection; the model is free meanwhile.
    if (model.owns_lock()) {
        model.unlock();
    }
    const bool slept = clock->SleepUntil(clock->Now() + kEtherUploadDelayMicros, stop);
    if (mainMutexRef != nullptr) {
        model.lock();
    }
    if (!slept) {
        return false;
    }
    platform::Con().Print("tempExtPanel after sleep \n");
    if (!IsCompConnected(port) || compNumber[port] < 0) {
        return false;  // the client left during the pause
    }
    // Another client may have taken the port meanwhile, with a number of its own.
    connection = static_cast<uint8_t>(compNumber[port]);
    Panel->Connections().Changes().Clear(static_cast<uint8_t>(connection + 1));
    if (!SendUploadParts(port, model, true)) {
        return false;
    }
    sendAllEther[client] = 0;
    justSentAll[client] = 1;
    return true;
}

void CExtPanel::SendPeriodicTraffic(uint8_t port, std::unique_lock<platform::Mutex>& model, uint8_t connection) {
    const bool socket = IsSocketPort(port);
    const uint8_t client = socket ? static_cast<uint8_t>(port - kFirstSocketPort) : 0;
    TextCadrTable& table = *compCadrs;
    SendCompCadrs(port, table, socket ? justSentAll[client] : 0);
    if (!IsCompConnected(port)) {
        return;  // closed by a failed write: each further send would wait out its retry pause for nothing
    }
    if (Panel->Connections().TakeReSendRequest(connection)) {
        SendUploadParts(port, model, true);
    }
    if (socket) {
        justSentAll[client] = 0;
    }
    if (Panel->Ports().GetExtDevProgramming(0) != 0) {
        CollectEpwCadr(*Panel, table, static_cast<uint8_t>(connection + 1));
        SendAndClear(port, table);
    }
    ++sendPassCount;
    if (sendPassCount % kPassReport == 0) {
        platform::Con().Printf("SendCompCadrs counter = %u\n", sendPassCount);
    }
}
