// The link object's set-up and ports: start, stop, serial settings, writes, connections and the sending
// threads.
#include "link/ExtPanel.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "instrument/Panel.h"
#include "link/AccessoryHandlers.h"
#include "link/ModemLines.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/Platform.h"
#include "platform/Sockets.h"
#include "protocol/CompProtocolHandler.h"

// Indexed by port number 0-3, so entry 2 is the device that port 2 (kRsPort) opens. Reordering the
// list changes which device each port opens, and OpenSerial, ReopenPort and the console lines all
// read it.
const char* const CExtPanel::kPortNames[kSerialPortCount] = {
    "/dev/ttyS3",
    "/dev/ttyS4",
    "/dev/ttyS2",
    "/dev/ttyGS1",
};

namespace {
// The PC sending thread's period: one StageCadrSendingPass every 100 ms while the link runs.
constexpr uint64_t kStageCadrPassMicros = 100000;
}  // namespace

CExtPanel::CExtPanel()
    : rxFrames(kRxFrameSlots), readBuffer(kReadBufferSize), rxCadrs(kPeripheralCadrs) {
    // Port 2 starts as an accessory line (flRsDevice 1), so IsCompPort(2) stays false and
    // ConfigPort gives it 9600 baud until the flag is cleared.
    flRsDevice = 1;
    flRsConnected = 0;
    flRsReConnect = 1;
    deviceMutex = std::make_unique<platform::Mutex>(platform::Mutex::Rank::Other, "deviceMutex");
    outboxMutex = std::make_unique<platform::Mutex>(platform::Mutex::Rank::Other, "outboxMutex");
    flushMutex = std::make_unique<platform::Mutex>(platform::Mutex::Rank::Other, "flushMutex");
    compCadrs = std::make_unique<TextCadrTable>();
    infoCadrs = std::make_unique<TextCadrTable>();
    for (auto& carry : compCarry) {
        carry = std::make_unique<CompCarry>();
    }
    // -1 marks a port as closed. Stop skips it, WritePort refuses any negative descriptor, and
    // ports 4-6 keep -1 until a client or device takes them.
    fdtty.fill(-1);
    for (uint8_t port = 0; port < kPortCount; ++port) {
        portDevType[port] = kNoDevice;
        rxCarry[port].Reset();
        noStateSec[port] = 0;
        noParamSec[port] = 0;
        lastSec[port] = 0;
        ackWait[port] = {};
        // -1 marks a port that holds no PC connection number.
        compNumber[port] = -1;
        // One lock is made for each of the seven ports, so any index that has passed a port <
        // kPortCount check can be locked.
        portMutex.push_back(std::make_unique<platform::Mutex>(platform::Mutex::Rank::Other, "portMutex"));
    }
    flSTGthread = 0;
    flPeriferyThread = 0;
    flWaitthread = 0;
    socketConnected[0] = 0;
    socketConnected[1] = 0;
    sendAllEther = {};
    usbConnected = 0;
    justSentAll.fill(1);
}

// Stop returns at once when the clock is unset, so destroying an unwired or already stopped link
// does nothing.
CExtPanel::~CExtPanel() { Stop(); }

void CExtPanel::SetPlatform(platform::Platform& platform) {
    serialPorts = &platform.GetSerialPorts();
    sockets = &platform.GetSockets();
    clock = &platform.GetClock();
    threads = &platform.GetThreads();
}

void CExtPanel::SetDictionaries(const NameDictionary& names, const ParamDictionary& params) {
    compCadrs->SetDictionaries(names, params);
    infoCadrs->SetDictionaries(names, params);
}

// The order matters: the handlers and routes are bound first, then the ports are opened, then the
// sockets are bound, then the threads start. Without a platform it returns before any thread
// starts. The two sending threads are not started here; StartSendingThreads starts them when a
// connection is prepared.
void CExtPanel::Init(CPanel* panel, platform::Mutex* mainMutex) {
    // Said here rather than in the constructor: the link is a global object, and nothing may print before
    // `main` runs (the host program's --help would show it).
    for (uint8_t port = 0; port < kPortCount; ++port) {
        platform::Con().Printf("3 CExtPanel::CExtPanel %u %u\n", port, portDevType[port]);
    }
    Panel = panel;
    mainMutexRef = mainMutex;
    // A handler set earlier through SetCompHandler is kept; the protocol handler is bound only
    // when none exists and a panel is given.
    if (!compHandler && panel != nullptr) {
        compHandler = CompProtocolHandler(*panel, compCadrs->DevNames(), compCadrs->Params());
    }
    BindAccessoryRoutes(readRoutes);
    // The default only fills the slot that BindAccessoryRoutes left empty.
    if (!readRoutes.firmwareAnswers) {
        readRoutes.firmwareAnswers = [](CExtPanel& link, const uint8_t* bytes, size_t n) {
            link.ExtDevProgrammingAnswers(bytes, n);
        };
    }
    if (serialPorts == nullptr) {
        platform::Con().Print("ERROR: CExtPanel::Init: no platform\n");
        return;
    }
    for (uint8_t port = 0; port < kSerialPortCount; ++port) {
        fdtty[port] = OpenSerial(port);
        // A port that fails to open keeps its negative descriptor, so every write to it answers
        // false until ReopenPort succeeds.
        if (fdtty[port] < 0) {
            platform::Con().Printf("Port %s is't opened!\n", kPortNames[port]);
        } else {
            platform::Con().Printf("Port %s is opened!\n", kPortNames[port]);
            ConfigPort(port);
        }
    }
    platform::Con().Print("Setting DTR\n");
    SetDtr(*serialPorts, fdtty[kRsPort], 1);

    BroadCastSocket = sockets->BindUdp(kBroadCastPort);
    // errno is saved straight after the bind, before any console output can change it.
    broadCastBindError = BroadCastSocket < 0 ? errno : 0;
    if (BroadCastSocket < 0) {
        platform::Con().Printf("bind() BroadCastSocket failed: %d\n", broadCastBindError);
    }
    // A port that cannot be bound now is tried again by the listen thread.
    listenSocket = sockets->BindTcp(kListenPort);
    if (listenSocket < 0) {
        platform::Con().Printf("bind() failed: %d\n", errno);
    }

    if (threads->Start(thReadThread, "ExtReadThreadProc", platform::Scheduling{}, [this] { ExtReadThreadProc(); })) {
        platform::Con().Print("ReadThread created!!!\n");
    } else {
        platform::Con().Print("ReadThread not created(((\n");
    }
    if (threads->Start(thListenProc, "ListenThreadProc", platform::Scheduling{}, [this] { ListenThreadProc(); })) {
        platform::Con().Print("ListenProc created!!!\n");
    } else {
        platform::Con().Print("ListenProc not created(((\n");
    }
    if (threads->Start(thBroadCastProc, "BroadCastThreadProc", platform::Scheduling{},
                       [this] { BroadCastThreadProc(); })) {
        platform::Con().Print("BroadCastProc created!!!\n");
    } else {
        platform::Con().Print("BroadCastProc not created(((\n");
    }
    // Only this thread records its start, which IsWaitThreadStarted reports. A failed start of the
    // other threads is only printed.
    if (threads->Start(thWaitProc, "WaitProc", platform::Scheduling{}, [this] { WaitProc(); })) {
        platform::Con().Print("WaitProcThread created!!!\n");
        flWaitthread = 1;
    } else {
        platform::Con().Print("WaitProcThread not created(((\n");
    }
    for (uint8_t port = 0; port < kPortCount; ++port) {
        platform::Con().Printf("9 CExtPanel::CExtPanel %u %u\n", port, portDevType[port]);
    }
}

// Requesting the stop first lets every thread's paced loop and every stall wait return. Only after
// that can they be joined without hanging.
void CExtPanel::Stop() {
    if (clock == nullptr) {
        return;
    }
    clock->RequestStop(stop);
    // Only a link whose sending thread ran has frames to finish: one driven by hand (a bench, a test) has no
    // PC behind its ports, and its clock may never move.
    const bool sent = thStageCadr.Joinable();
    // A thread that never started is not joinable and is skipped, so the sending threads can be
    // listed even when no PC ever connected.
    for (platform::Thread* thread : {&thReadThread, &thListenProc, &thBroadCastProc, &thWaitProc, &thStageCadr,
                                     &thPerifery}) {
        if (thread->Joinable()) {
            thread->Join();
        }
    }
    // The last frames are written only after every thread has ended, so nothing else writes to the
    // PC ports at the same time.
    if (sent) {
        SendLastFrames();
    }
    for (uint8_t port = 0; port < kPortCount; ++port) {
        if (fdtty[port] == -1) {
            continue;
        }
        // Ports 4 and 5 are sockets. Every other open port, including port 6, is closed through
        // the serial ports.
        if (IsSocketPort(port)) {
            sockets->Close(fdtty[port]);
        } else {
            serialPorts->Close(fdtty[port]);
        }
        fdtty[port] = -1;
    }
    if (sockets != nullptr) {
        sockets->Close(listenSocket);
        sockets->Close(BroadCastSocket);
        listenSocket = -1;
        BroadCastSocket = -1;
    }
    // The platform may end before this object (a global on the instrument); afterwards nothing of it is touched.
    serialPorts = nullptr;
    sockets = nullptr;
    clock = nullptr;
    threads = nullptr;
}

int CExtPanel::OpenSerial(uint8_t port) { return serialPorts->Open(kPortNames[port]); }

// Every port defaults to 9600 baud without RTS/CTS. Port 2 used as the PC line gets 115200 with
// RTS/CTS. Port 0 gets 19200 while firmware is loaded into its accessory at baud rate option 1.
// Example: port 2 with flRsDevice 1 stays at 9600.
void CExtPanel::ConfigPort(uint8_t port) {
    platform::Con().Printf("ConfigPort %u\n", port);
    if (port >= kSerialPortCount) {
        return;
    }
    platform::SerialSettings settings;
    settings.baud = 9600;
    settings.rtsCts = false;
    if (port == kRsPort && flRsDevice == 0) {
        settings.baud = 115200;
        settings.rtsCts = true;
    }
    if (port == 0 && Panel != nullptr && Panel->Ports().GetExtDevProgramming(0) != 0 &&
        Panel->Ports().GetProgBaudRate() == 1) {
        settings.baud = 19200;
        platform::Con().Printf("ConfigPort Adv %d\n", 14);
    }
    // The settings are stored under the port lock, so a write in progress finishes before the line
    // changes. ReopenPort reapplies exactly these settings.
    std::lock_guard lock(*portMutex[port]);
    portTermios[port] = settings;
    ApplyPortSettings(port);
}

void CExtPanel::ApplyPortSettings(uint8_t port) { serialPorts->Configure(fdtty[port], portTermios[port]); }

// The close and the reopen both happen under the port lock, so a writer waiting on it sees only
// the new descriptor. The settings last stored by ConfigPort are applied again without being
// recomputed.
void CExtPanel::ReopenPort(uint8_t port) {
    if (port >= kSerialPortCount || serialPorts == nullptr) {
        return;
    }
    std::lock_guard lock(*portMutex[port]);
    if (fdtty[port] != -1) {
        serialPorts->Close(fdtty[port]);
    }
    fdtty[port] = OpenSerial(port);
    if (fdtty[port] < 0) {
        platform::Con().Printf("Port %s is't opened!\n", kPortNames[port]);
        return;
    }
    platform::Con().Printf("Port %s is reopened!\n", kPortNames[port]);
    ApplyPortSettings(port);
}

// The payload is framed before it is written. WritePortRaw sends the payload's bytes as they are.
bool CExtPanel::SendPeripheralFrame(uint8_t port, PeripheralCadr cadr) {
    PeripheralFrame frame;
    BuildPeripheralFrame(frame, cadr.Data, cadr.Length);
    return WritePort(port, frame.Data, frame.Count());
}

bool CExtPanel::WritePortRaw(uint8_t port, PeripheralCadr cadr) { return WritePort(port, cadr.Data, cadr.Length); }

// The port lock is held for the whole loop, so frames from two senders never interleave. A short
// write resumes from `done`. Example: for n = 300, a write taking 200 then one taking 100 answers
// true. A stall longer than kWriteStallMillis, or a stop, answers false with part of the bytes
// already sent.
bool CExtPanel::WritePort(uint8_t port, const uint8_t* bytes, size_t n) {
    if (port >= kPortCount || serialPorts == nullptr) {
        return false;
    }
    std::lock_guard lock(*portMutex[port]);
    const int fd = fdtty[port];
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < n) {
        ssize_t written = IsSocketPort(port) ? sockets->Write(fd, bytes + done, n - done)
                                             : serialPorts->Write(fd, bytes + done, n - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        // Zero bytes written, or a would-block or interrupted write, means the port is full for
        // now rather than failed.
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        // The port is full: go on once it takes more; a port that takes nothing for a while has failed.
        pollfd entry{fd, POLLOUT, 0};
        if (sockets->Wait(&entry, 1, kWriteStallMillis, stop) != platform::WaitResult::Ready) {
            return false;
        }
    }
    return true;
}

bool CExtPanel::IsCompConnected(uint8_t port) const {
    // Port 6 follows usbConnected. Ports 4 and 5 map to socket flags 0 and 1. Port 2 counts only
    // while it is the PC line and connected.
    if (port == USB_ACCESSORY_PORT) {
        return usbConnected != 0;
    }
    if (IsSocketPort(port)) {
        return socketConnected[port - kFirstSocketPort] != 0;
    }
    return port == kRsPort && flRsDevice == 0 && flRsConnected != 0;
}

bool CExtPanel::IsCompPort(uint8_t port) const { return (port == kRsPort && flRsDevice == 0) || IsSocketPort(port); }

bool CExtPanel::IsAccessoryPort(uint8_t port) const {
    const uint8_t type = GetPortDevType(port);
    // Any device type other than none or the two valve kinds counts as an accessory. An
    // out-of-range port reads as kNoDevice, so it answers false.
    return type != kNoDevice && type != kSerialValveDevice && type != kValvesWithIdsDevice;
}

const std::string& CExtPanel::GetClientAddress(uint8_t connection) const {
    static const std::string none;
    // A connection number of 3 or more gets a shared static string that is never assigned.
    return connection < clientAddress.size() ? clientAddress[connection] : none;
}

CompCarry* CExtPanel::GetCompCarry(uint8_t port) {
    // Port 2 maps to slot 0, and ports 4 and 5 map to slots 1 and 2 (port - 3). GetCompOutput uses
    // the same slots, so a port's carry and output stay paired.
    if (port == kRsPort) {
        return compCarry[0].get();
    }
    return IsSocketPort(port) ? compCarry[port - 3].get() : nullptr;
}

CompOutput* CExtPanel::GetCompOutput(uint8_t port) {
    if (port == kRsPort) {
        return &compOutput[0];
    }
    return IsSocketPort(port) ? &compOutput[port - 3] : nullptr;
}

void CExtPanel::StartSendingThreads() {
    if (threads == nullptr) {
        return;
    }
    // Each thread has its own flag, so a failed start is tried again alone at the next connection.
    if (flSTGthread == 0) {
        if (threads->Start(thStageCadr, "StageCadrSendingProc", platform::Scheduling{},
                           [this] { StageCadrSendingProc(); })) {
            platform::Con().Print("StageCadrSendingThread created!!!\n");
            flSTGthread = 1;
        } else {
            platform::Con().Print("StageCadrSendingThread not created(((\n");
        }
    }
    if (flPeriferyThread == 0) {
        if (threads->Start(thPerifery, "StageCadrPeriferySendingProc", platform::Scheduling{},
                           [this] { StageCadrPeriferySendingProc(); })) {
            platform::Con().Print("StageCadrPeriferySendingProc created!!!\n");
            flPeriferyThread = 1;
        } else {
            platform::Con().Print("StageCadrPeriferySendingProc not created(((\n");
        }
    }
}

void CExtPanel::StageCadrSendingProc() {
    platform::Con().Printf("CExtPanel: StageCadrSendingProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    platform::Periodic pace(*clock, kStageCadrPassMicros);
    // The loop ends once a stop is requested. An exception from a pass is printed and the next
    // deadline runs as usual.
    while (pace.Wait(stop)) {
        try {
            StageCadrSendingPass();
        } catch (...) {
            // The pass's lock guard has already let the main mutex go.
            platform::Con().Print("StageCadrSendingProc catch\n");
        }
    }
}

void CExtPanel::StageCadrPeriferySendingProc() {
    platform::Con().Printf("CExtPanel: StageCadrPeriferySendingProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    // The valve and firmware-loading state is reset before the first pass, each time the thread
    // starts.
    ResetPeriferySendingState();
    platform::Periodic pace(*clock, kPeriferyPassMicros);
    while (pace.Wait(stop)) {
        try {
            // A firmware load quickens the pace from the next deadline on; the deadlines stay absolute.
            pace.SetPeriod(StageCadrPeriferySendingPass());
        } catch (...) {
            // The pass's lock guard has already let the main mutex go; the next pass keeps the pace.
            platform::Con().Print("StageCadrPeriferySendingProc catch\n");
        }
    }
}
