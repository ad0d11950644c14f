// The reading thread of the link: the only reader of the seven ports. It switches port 2 between accessory use
// and the PC line by its modem lines, keeps the valve ports in step with their mode and routes every read.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "model/ElementNames.h"
#include "services/Log.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "services/LinkLocks.h"
#include "link/ModemLines.h"
#include "link/ValveAnswers.h"
#include "model/Chromatograph.h"
#include "model/MultiPosValve.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/Sockets.h"
#include "model/LangStringNumbers.h"

namespace {

constexpr uint8_t kReadActivityCode = 6;
constexpr uint8_t kSerialValvePhysBase = 210;
// Valves with IDs answer with one ID digit.
constexpr uint8_t kValveIdCount = 10;

// COM port modes of ports 0-3.
constexpr uint8_t kModeAccessory = 0;
constexpr uint8_t kModeSerialValve = 1;
constexpr uint8_t kModeValvesWithIds = 2;

// What the reading thread does with an accessory frame before its handler sees it.
enum class FrameStep : uint8_t { None, ClearNoState, ClearNoParam, Print };
struct FrameRoute {
    uint8_t type;
    FrameStep before;
};
constexpr FrameRoute kFrameRoutes[] = {
    {0, FrameStep::None},          // acknowledgement
    {1, FrameStep::None},          // command from the accessory
    {2, FrameStep::ClearNoState},  // ident and state
    {3, FrameStep::ClearNoParam},  // parameters
    {4, FrameStep::Print},         // configuration
    {5, FrameStep::None},          // data
};
static_assert(std::size(kFrameRoutes) == ExtReadRoutes::kFrameTypes);

}  // namespace

void CExtPanel::ExtReadThreadProc() {
    platform::Con().Printf("CExtPanel: ExtReadThreadProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    platform::Con().Print("Hello from ReadThread\n");
    while (ExtReadPass()) {
    }
}

bool CExtPanel::ExtReadPass(int waitMillis) {
    try {
        ExtReadSteps(waitMillis);
    } catch (...) {
        // The pass's guards have already let the main mutex, deviceMutex and the port locks go.
        platform::Con().Print("ExtReadThreadProc catch and unlock\n");
        platform::Con().Print("ExtReadThreadProc catch end\n");
    }
    return !stop.IsSet();
}

void CExtPanel::ExtReadSteps(int waitMillis) {
    Panel->LogEvent("ExtRead 1");
    std::array<pollfd, kPortCount> entries{};
    {
        auto lock = LockMain(mainMutexRef);
        for (uint8_t port = 0; port < kPortCount; ++port) {
            entries[port] = pollfd{fdtty[port], POLLIN, 0};
        }
        const bool dsr = GetDsr(*serialPorts, fdtty[kRsPort]);
        const bool cd = GetCd(*serialPorts, fdtty[kRsPort]);
        SwitchRsMode(dsr, cd);
    }

    Panel->LogEvent("ExtRead 2");
    const platform::WaitResult waited = sockets->Wait(entries.data(), entries.size(), waitMillis, stop);
    if (waited == platform::WaitResult::Stopped) {
        return;
    }
    if (waited == platform::WaitResult::Failed) {
        platform::Con().Print("ERROR: poll\n");
    }
    for (uint8_t port = 0; port < kPortCount; ++port) {
        if (IsSerialPort(port)) {
            auto lock = LockMain(mainMutexRef);
            ValveHousekeeping(port);
        }
        const short events = waited == platform::WaitResult::Ready ? entries[port].revents : 0;
        if ((events & POLLERR) != 0) {
            const int error = errno;
            if (IsSocketPort(port)) {
                // The PC sending thread reads the flag under the main mutex.
                auto lock = LockMain(mainMutexRef);
                platform::Con().Printf("Error: POLLERR(%d) = %d\n", port, error);
                SetSendAllEther(port - kFirstSocketPort, 0);
            } else {
                platform::Con().Printf("Error: POLLERR(%d) = %d\n", port, error);
            }
            if (port < kSerialPortCount) {
                ReopenPort(port);
            }
        }
        if ((events & POLLIN) != 0) {
            ReadPort(port);
        }
    }
    // What the handlers queued for accessories (a method after a detection) goes out now, without the model.
    FlushPeripheralPorts();
    Panel->LogEvent("ExtRead 6");
}

void CExtPanel::SwitchRsMode(bool dsr, bool cd) {
    if (flRsDevice == 0 && cd) {
        flRsDevice = 1;
        // The line is an accessory's now: the serial PC is gone with its connection number.
        SetRsConnected(0);
        platform::Con().Print("Setting DTR\n");
        {
            std::lock_guard portLock(*portMutex[kRsPort]);
            SetDtr(*serialPorts, fdtty[kRsPort], 1);
        }
        ConfigPort(kRsPort);
    } else if (flRsDevice == 1 && dsr) {
        flRsDevice = 0;
        SetRsConnected(1);
        SetCompNumber(kRsPort);
        SetRSReConnect(GetPortCompNumber(kRsPort), 1);
        platform::Con().Print("Clear DTR\n");
        {
            std::lock_guard deviceLock(*deviceMutex);
            RemoveDevice(kRsPort);
        }
        {
            std::lock_guard portLock(*portMutex[kRsPort]);
            SetDtr(*serialPorts, fdtty[kRsPort], 0);
        }
        ConfigPort(kRsPort);
        PrepareConnection(kRsPort);
    }
    if (flRsDevice != 0) {
        return;
    }
    if (!dsr) {
        SetRsConnected(0);
    } else if (flRsConnected == 0) {
        SetRsConnected(1);
        SetCompNumber(kRsPort);
        SetRSReConnect(GetPortCompNumber(kRsPort), 1);
    }
}

void CExtPanel::RemoveDevice(uint8_t port) {
    if (readRoutes.removeDevice) {
        readRoutes.removeDevice(*this, port);
    }
}

void CExtPanel::ValveHousekeeping(uint8_t port) {
    CChromatograph* chrom = Panel->GetChrom();
    const uint8_t mode = Panel->Ports().GetComPortMode(port);
    const bool senderMissing = flSTGthread == 0 || flWaitthread == 0;
    if (mode == kModeSerialValve && senderMissing) {
        PrepareConnection(port);
    }
    if (mode != kModeSerialValve && chrom != nullptr) {
        if (CMultiPosValve* valve = chrom->GetMultiPosValveByPort(port)) {
            platform::Con().Print("RemoveTap\n");
            RemovePortValve(valve);
        }
    }
    if (mode == kModeValvesWithIds && senderMissing) {
        PrepareConnection(port);
    }
    if (mode != kModeValvesWithIds && chrom != nullptr) {
        for (uint8_t id = 0; id < kValveIdCount; ++id) {
            if (CMultiPosValve* valve = chrom->GetMultiPosValveByPortAndID(port, id)) {
                platform::Con().Printf("RemoveTap ii = %d\n", id);
                RemovePortValve(valve);
            }
        }
    }
}

void CExtPanel::RemovePortValve(CMultiPosValve* valve) {
    const uint8_t port = valve->GetValveIndex();
    Panel->AddToRemoveList(Panel->GetChrom()->RemoveTap(valve));
    Panel->Methods().SetRefreshNewMethod();
    SetPortDevType(port, kNoDevice);
}

void CExtPanel::CreateSerialValve(uint8_t port) {
    CChromatograph* chrom = Panel->GetChrom();
    if (chrom == nullptr) {
        return;
    }
    auto* valve = new CMultiPosValve();
    valve->SetValveIndex(port);
    valve->SetVirtualType(TAP_MPV_SERIAL);
    valve->SetVirtualNumber(Panel->GetFirstFreeVirtualTapNumber(TAP_MPV_SERIAL));
    valve->SetPhysicalNumber(static_cast<uint8_t>(port + kSerialValvePhysBase));
    valve->SetType(TYPE_TAP);
    const std::string name = NumberedName(kLangSerialValve, port + 1u);
    valve->SetName(name);
    valve->SetPanelName(name);
    valve->SetExist();
    chrom->AddTap(valve);
    Panel->Methods().SetRefreshNewMethod();
    SetPortDevType(port, kSerialValveDevice);
    SetNoStateSec(port, 0);
    // Nothing is sent here: the accessory sending thread polls the valve, starting with its version.
    valve->SetLastCommand("VR");
}

void CExtPanel::ReadPort(uint8_t port) {
    // Taken before the read, so a TCP client closed meanwhile by the listen thread is not read.
    auto lock = LockMain(mainMutexRef);
    if (Panel->GetLog() != nullptr) {
        Panel->GetLog()->SetThreadMark(kReadActivityCode);
    }
    const int fd = fdtty[port];
    if (fd < 0) {
        return;
    }
    const size_t size = IsCompPort(port) ? kReadBufferSize : kPeripheralReadSize;
    errno = 0;
    const ssize_t n = IsSocketPort(port) ? sockets->Read(fd, readBuffer.data(), size)
                                         : serialPorts->Read(fd, readBuffer.data(), size);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;  // the bytes the wait saw were taken already: nothing failed
    }
    if (n < 0) {
        const int error = errno;
        platform::Con().Printf("ExtReadThreadProc: read errno = %d str = %s\n", error, std::strerror(error));
        if (port < kSerialPortCount) {
            ReopenPort(port);
        }
    }
    if (n > 0 && Panel->Status().IsWorkEnabled() != 0) {
        RoutePortBytes(port, readBuffer.data(), static_cast<size_t>(n));
    }
    // Bytes read while a board or the flash is programmed are dropped.
    if (n <= 0 && IsSocketPort(port) && IsSocketConnected(port - kFirstSocketPort) != 0) {
        const int error = errno;
        platform::Con().Printf("close (count_byte <= 0) %d\n", static_cast<int>(n));
        platform::Con().Printf("errno = %d str = %s\n", error, std::strerror(error));
        CloseSocket(port);
    }
}

void CExtPanel::RoutePortBytes(uint8_t port, const uint8_t* bytes, size_t n) {
    if (IsSocketPort(port) || (port == kRsPort && flRsDevice != 1)) {
        RouteCompBytes(port, bytes, n);
        return;
    }
    if (port >= kSerialPortCount) {
        return;
    }
    CChromatograph* chrom = Panel->GetChrom();
    const uint8_t mode = Panel->Ports().GetComPortMode(port);
    if (mode == kModeAccessory && port == 0 && Panel->Ports().GetExtDevProgramming(0) != 0) {
        if (readRoutes.firmwareAnswers) {
            readRoutes.firmwareAnswers(*this, bytes, n);
        }
    } else if (mode == kModeAccessory) {
        const int count = AssemblePeripheralFrames(rxCarry[port], bytes, n, rxCadrs.data());
        for (int i = 0; i < count; ++i) {
            ExtFrameProcessing(port, rxCadrs[i]);
        }
    } else if (mode == kModeSerialValve && chrom != nullptr) {
        if (chrom->GetMultiPosValveByPort(port) == nullptr) {
            CreateSerialValve(port);
        }
        const int count = SplitTextLines(rxCarry[port], bytes, n, rxCadrs.data());
        for (int i = 0; i < count; ++i) {
            ValveAnswerProcessing(*this, port, rxCadrs[i]);
        }
    } else if (mode == kModeValvesWithIds && chrom != nullptr) {
        const int count = SplitTextLines(rxCarry[port], bytes, n, rxCadrs.data());
        for (int i = 0; i < count; ++i) {
            ValveBusLineProcessing(*this, port, rxCadrs[i]);
        }
    }
    // Any other mode drops the bytes.
}

void CExtPanel::RouteCompBytes(uint8_t port, const uint8_t* bytes, size_t n) {
    const int count = ParseComputerCadr(*GetCompCarry(port), bytes, n, rxFrames.data());
    const uint16_t connection = GetPortCompSlot(port);
    for (int i = 0; i < count; ++i) {
        const CompDataChunk& frame = rxFrames[i];
        if (frame.Length <= 1 || !compHandler) {
            continue;
        }
        // The two FCS bytes stay behind: PC software may never have sent them right, so they are not checked.
        const std::string_view body(reinterpret_cast<const char*>(frame.Body), frame.Length - 2);
        ParseCompDataFrame(body, connection, compHandler);
    }
}

void CExtPanel::ExtFrameProcessing(uint8_t port, const PeripheralCadr& frame) {
    const uint8_t type = frame.Data[0];
    for (const FrameRoute& route : kFrameRoutes) {
        if (route.type != type) {
            continue;
        }
        switch (route.before) {
            case FrameStep::ClearNoState:
                SetNoStateSec(port, 0);
                break;
            case FrameStep::ClearNoParam:
                SetNoParamSec(port, 0);
                break;
            case FrameStep::Print:
                PrintCadr(frame);
                break;
            case FrameStep::None:
                break;
        }
        if (readRoutes.frameHandlers[type]) {
            readRoutes.frameHandlers[type](*this, port, frame);
        }
        return;
    }
    // Frames of any other type are dropped.
}
