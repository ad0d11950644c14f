// PC connections: connection numbers, the connected flags, the TCP accept step and the set-up of a new peer.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/Ipv4Text.h"
#include "bus/PowerModule.h"
#include "services/Log.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "link/ExtPanel.h"
#include "services/LinkLocks.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/Sockets.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {
// Manages the panel's PC links: the serial port and two TCP client sockets, each holding one of
// three connection numbers (0 to 2), and connected flags that feed the panel's single connected
// flag. ListenThreadProc binds the TCP port through StartListening, then repeats
// CreateClientSocket. That step handles reconnect requests and checks for a free slot under the
// main mutex, waits for a client without the lock, and passes it to TakeWaitingClient and
// TakeClientLocked. Those store the descriptor, give the client a connection number and reset
// per-connection state through PrepareConnection. CloseSocket and SetRsConnected undo this,
// breaking off any upload held by the number first; per-port mutexes guard descriptors and output
// queues shared with the sending threads.
constexpr uint64_t kAcceptRetryMicros = 1000000;
constexpr uint8_t kListenActivityCode = 1;
// The port discovery broadcasts its answers from (bound for each answer by Sockets::Broadcast).
constexpr uint16_t kDiscoveryAnswerPort = 2012;

// "127.0.0.1", or "every address" for a socket bound to all of them.
std::string ListenAddressText(uint32_t address) {
    return address == 0 ? std::string("every address") : FormatDottedQuad(address);
}
}  // namespace

// Returns the smallest number from 0 to 2 that no other port holds, or -1 for an out-of-range port
// or when all three are taken. The port's own number is ignored, so calling it again for a port
// never moves it to a higher number. Example: the other ports hold 0 and 2, so 0 is skipped and 1
// is returned.
int8_t CExtPanel::GetFirstFreeCompNumber(uint8_t port) const {
    if (port >= kPortCount) {
        return -1;
    }
    for (int8_t n = 0; n < 3; ++n) {
        bool held = false;
        for (uint8_t other = 0; other < kPortCount; ++other) {
            held = held || (other != port && compNumber[other] == n);
        }
        if (!held) {
            return n;
        }
    }
    return -1;
}

// When no number is free, the port keeps whatever it had before, which is -1 after
// ClearCompNumber.
void CExtPanel::SetCompNumber(uint8_t port) {
    const int8_t n = GetFirstFreeCompNumber(port);
    platform::Con().Printf("CExtPanel::SetCompNumber GetFirstFreeCompNumber = %d %d\n", port, n);
    if (n >= 0) {
        compNumber[port] = n;
    }
    platform::Con().Print("CExtPanel::SetCompNumber finished\n");
}

void CExtPanel::ClearCompNumber(uint8_t port) {
    if (port < kPortCount) {
        compNumber[port] = -1;
    }
}

// A port without a number (-1) reads back as 255 here.
uint8_t CExtPanel::GetPortCompNumber(uint8_t port) const {
    return port < kPortCount ? static_cast<uint8_t>(compNumber[port]) : 0;
}

// The slot is the number plus one, so 0 means the port holds no number; an out-of-range port gives
// 1.
uint8_t CExtPanel::GetPortCompSlot(uint8_t port) const {
    return port < kPortCount ? static_cast<uint8_t>(compNumber[port] + 1) : 1;
}

// The panel sees one flag, set while the serial PC or either socket client is connected.
void CExtPanel::UpdateCompConnected() {
    if (Panel != nullptr) {
        Panel->Connections().SetConnected(
            flRsConnected != 0 || socketConnected[0] != 0 || socketConnected[1] != 0 ? 1 : 0);
    }
}

// Client 0 or 1 maps to port client + kFirstSocketPort; a dropped client frees its connection
// number for the next PC.
void CExtPanel::SetSocketConnected(uint8_t client, uint8_t value) {
    if (client > 1) {
        return;
    }
    socketConnected[client] = value;
    if (value == 0) {
        ClearCompNumber(client + kFirstSocketPort);
    }
    UpdateCompConnected();
}

uint8_t CExtPanel::IsSocketConnected(uint8_t client) const { return client > 1 ? 0 : socketConnected[client].load(); }

// The upload is broken before the number is cleared, because BreakUploadOf finds the upload by
// compNumber[kRsPort].
void CExtPanel::SetRsConnected(uint8_t value) {
    flRsConnected = value;
    if (value == 0) {
        BreakUploadOf(compNumber[kRsPort], "its serial line dropped");
        ClearCompNumber(kRsPort);
        GetCompCarry(kRsPort)->Reset();
    }
    UpdateCompConnected();
}

// Does nothing unless the panel holds an upload that belongs to this connection number. A
// connection of -1, meaning no number, always returns here.
void CExtPanel::BreakUploadOf(int8_t connection, const char* why) {
    if (connection < 0 || Panel == nullptr || !Panel->Transfer().IsUploadHeld() ||
        Panel->Transfer().GetUploadConnection() != static_cast<uint8_t>(connection)) {
        return;
    }
    // An ended upload's image goes too: the next PC on this connection number must not use it, and the other
    // PCs may upload again.
    const bool open = Panel->Transfer().IsReceiving() != 0;
    if (!Panel->Transfer().BreakUpload()) {
        // A transfer reads the buffer now.
        Panel->Transfer().LetGoAtTransferEnd();
        platform::Con().Printf("CExtPanel: the %s of PC connection %d goes once the transfer ends: %s\n",
                               open ? "upload" : "image", connection, why);
        return;
    }
    if (open) {
        platform::Con().Printf("CExtPanel: the upload from PC connection %d is broken off: %s\n", connection, why);
    } else {
        platform::Con().Printf("CExtPanel: the image uploaded by PC connection %d is freed: %s\n", connection, why);
    }
}

void CExtPanel::SetRSReConnect(uint8_t connection, uint8_t value) {
    platform::Con().Printf("SetRSReConnect %u\n", value);
    flRsReConnect = value;
    // Data kept for the connection is cleared only when the flag is set and a chromatograph
    // exists.
    if (value != 0 && Panel != nullptr && Panel->GetChrom() != nullptr) {
        Panel->ClearConnectionData(connection);
    }
}

void CExtPanel::SetSendAllEther(uint8_t client, uint8_t value) {
    if (client <= 1) {
        sendAllEther[client] = value;
    }
}

uint8_t CExtPanel::GetSendAllEther(uint8_t client) const { return client <= 1 ? sendAllEther[client] : 0; }

// At most two PCs in total. Example: serial connected plus socket 0 gives 1 + 1 + 0 = 2, so no
// further client is taken.
bool CExtPanel::CanAcceptClient() const {
    return (flRsConnected != 0 ? 1 : 0) + (socketConnected[0] != 0 ? 1 : 0) + (socketConnected[1] != 0 ? 1 : 0) < 2;
}

bool CExtPanel::HasClientSlot() const {
    // Both the panel's own socket limit and the two-PC rule must allow another client.
    return Panel->Connections().GetCntOpenedSocks() < Panel->Connections().GetMaxCompConnections() && CanAcceptClient();
}

// Returns true once the TCP socket listens, or false when stop interrupts the wait between
// retries.
bool CExtPanel::StartListening() {
    platform::Con().Printf("CExtPanel: ListenThreadProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    bool said = false;
    while (true) {
        if (listenSocket < 0) {
            listenSocket = sockets->BindTcp(kListenPort);
        }
        if (listenSocket >= 0 && sockets->Listen(listenSocket) == 0) {
            PrintWhereListening(std::to_string(sockets->LocalPort(listenSocket)));
            return true;
        }
        // errno is saved at once, because the Close below can overwrite it before the message is
        // built.
        const int error = errno;
        // A socket that was bound but cannot listen (another one listens on the port) is bound afresh.
        sockets->Close(listenSocket);
        listenSocket = -1;
        // The failure is printed only on the first attempt, so retries every kListenRetryMicros do
        // not flood the console.
        if (!said) {
            const std::string tcp = std::to_string(sockets->PortFor(kListenPort)) + " cannot be bound (" +
                                    std::strerror(error) + "), tried again every " +
                                    std::to_string(kListenRetryMicros / 1000000) + " s";
            PrintWhereListening(tcp);
            said = true;
        }
        if (!clock->SleepUntil(clock->Now() + kListenRetryMicros, stop)) {
            return false;
        }
    }
}

void CExtPanel::PrintWhereListening(const std::string& tcp) {
    // BroadCastSocket is negative when its bind failed, and the bind error is shown in place of a
    // port.
    std::string discovery = std::to_string(sockets->LocalPort(BroadCastSocket));
    if (BroadCastSocket < 0) {
        discovery = std::to_string(sockets->PortFor(kBroadCastPort)) + " cannot be bound (" +
                    std::strerror(broadCastBindError) + ")";
    }
    const uint16_t answer = sockets->PortFor(kDiscoveryAnswerPort);
    // A port of 0 means Broadcast binds an ephemeral port for each answer.
    const std::string answers = answer == 0 ? std::string("a free UDP port") : "UDP port " + std::to_string(answer);
    // Without a TCP socket the address is the discovery socket's (both bind the same one).
    const int listening = listenSocket;
    const int bound = listening >= 0 ? listening : BroadCastSocket;
    const std::string address = bound >= 0 ? ListenAddressText(sockets->LocalAddress(bound)) : "no port";
    platform::Con().Printf("Link listening on %s: PC TCP port %s, discovery UDP port %s, answers from %s\n",
                           address.c_str(), tcp.c_str(), discovery.c_str(), answers.c_str());
}

void CExtPanel::ListenThreadProc() {
    if (!StartListening()) {
        return;
    }
    while (!stop.IsSet()) {
        // Starts as true, so after an exception the loop runs again without the one-second pause.
        bool taken = true;
        try {
            taken = CreateClientSocket();
        } catch (...) {
            // The step's lock guard has already let the main mutex go.
            platform::Con().Print("ListenThreadProc catch\n");
        }
        // A false step (no free slot, or a failed accept) waits kAcceptRetryMicros, one second,
        // before trying again; stop cuts the wait short and ends the thread.
        if (!taken && !clock->SleepUntil(clock->Now() + kAcceptRetryMicros, stop)) {
            break;
        }
    }
}

bool CExtPanel::CreateClientSocket() {
    {
        auto lock = LockMain(mainMutexRef);
        // A requested Ethernet reconnect drops both socket clients so that they connect again. The
        // request is cleared below whether or not any socket was open.
        if (Panel->Connections().GetCntOpenedSocks() != 0 && Panel->Addresses().IsEtherReConnect() != 0) {
            if (IsSocketConnected(0) != 0) {
                platform::Con().Print("CreateClientSocket close 1\n");
                CloseSocket(4);
            }
            if (IsSocketConnected(1) != 0) {
                platform::Con().Print("CreateClientSocket close 2\n");
                CloseSocket(5);
            }
        }
        Panel->Addresses().ClearEtherReConnect();
        if (!HasClientSlot()) {
            return false;  // a waiting client stays in the listen backlog
        }
    }
    // The wait runs outside the main mutex so the other threads are not blocked while no client
    // arrives. Any result other than Ready returns true, and the loop then checks stop again at
    // once.
    if (platform::WaitReadable(listenSocket, stop) != platform::WaitResult::Ready) {
        return true;
    }
    return TakeWaitingClient();
}

bool CExtPanel::TakeWaitingClient() {
    auto lock = LockMain(mainMutexRef);
    // The wait above went on without the lock: the serial PC may have taken the last slot meanwhile.
    if (!HasClientSlot()) {
        return false;
    }
    std::string address;
    const int descriptor = sockets->Accept(listenSocket, address);  // non-blocking
    // With a non-blocking accept, EAGAIN or EWOULDBLOCK means the pending client is already gone,
    // which is not treated as a failure.
    if (descriptor < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;  // the client gave up before it was taken
    }
    // A failed accept is still passed on, so the port's descriptor is set to -1 and the error is
    // logged; returning false then makes the caller pause.
    TakeClientLocked(descriptor, address);
    return descriptor >= 0;
}

// Entry point for a descriptor accepted elsewhere; TakeClientLocked expects the caller to hold the
// main mutex.
void CExtPanel::TakeClient(int descriptor, const std::string& address) {
    auto lock = LockMain(mainMutexRef);
    TakeClientLocked(descriptor, address);
}

void CExtPanel::TakeClientLocked(int descriptor, const std::string& address) {
    if (Panel->GetLog() != nullptr) {
        Panel->GetLog()->SetThreadMark(kListenActivityCode);
    }
    const uint8_t port = GetFreeSocketPort();
    {
        // The sending thread flushes the port under its own lock, without mainMutex.
        std::lock_guard portLock(*portMutex[port]);
        fdtty[port] = descriptor < 0 ? -1 : descriptor;
    }
    platform::Con().Printf("newttyNum = %d\n", port);
    platform::Con().Printf("newcltAddr.sin_addr.s_addr %s\n", address.c_str());
    if (descriptor < 0) {
        platform::Con().Printf("accept() failed: %d\n", errno);
        return;
    }
    platform::Con().Printf("accept() success: %d\n", descriptor);
    // A failure to set socket options is only logged, and the client is kept.
    if (sockets->SetClientOptions(descriptor) != 0) {
        platform::Con().Printf("CExtPanel: PC socket %d options: %s\n", descriptor, std::strerror(errno));
    }
    platform::Con().Printf("cntOpenedSocks = %u\n", Panel->Connections().GetCntOpenedSocks());
    const uint8_t client = port - kFirstSocketPort;
    // The connected flag is set before the number is assigned; SetSocketConnected clears the
    // number only when the value is 0.
    SetSocketConnected(client, 1);
    SetCompNumber(port);
    platform::Con().Printf("SetCompNumber end %d %d\n", port, 4);
    // Can be -1 when all three numbers are held, in which case the per-number steps below are
    // skipped and the client connection reads 0.
    const int8_t n = compNumber[port];
    SetSendAllEther(client, 1);
    if (n >= 0) {
        // clientAddress remembers the last PC seen on each number, so a PC reconnecting from the
        // same address keeps its data.
        if (address != clientAddress[n] && Panel->GetChrom() != nullptr) {
            // Another PC takes this number: what the elements kept for the last one is dropped.
            Panel->ClearConnectionData(static_cast<uint8_t>(n));
        }
        clientAddress[n] = address;
    }
    platform::Con().Print("Algorithm start\n");
    PrepareConnection(port);
    platform::Con().Print("Algorithm end\n");
    Panel->Connections().SetClientAddress(client, address);
    Panel->Connections().SetClientConnection(client, static_cast<uint8_t>(n + 1));
    platform::Con().Print("currIP\n");
    if (n >= 0) {
        Panel->Connections().SetWriteEnabled(static_cast<uint8_t>(n), 1);
        Panel->Connections().SetBrmFlag(static_cast<uint8_t>(n), 0);
        if (Panel->GetChrom() != nullptr) {
            Panel->GetChrom()->CopyMethod(static_cast<uint8_t>(n + 1), 0);
        }
    }
    Panel->Connections().SetCntOpenedSocks(static_cast<uint8_t>(Panel->Connections().GetCntOpenedSocks() + 1));
    platform::Con().Printf("cntOpenedSocks_ = %u\n", Panel->Connections().GetCntOpenedSocks());
    // The first open socket makes its connection the main user; n + 1 is 0 when no number was
    // given.
    if (Panel->Connections().GetCntOpenedSocks() == 1) {
        Panel->Connections().SetMainUser(static_cast<uint8_t>(n + 1));
    }
}

void CExtPanel::CloseSocket(uint8_t port, bool reset) {
    if (!IsSocketPort(port)) {
        return;
    }
    platform::Con().Printf("CloseSocket cntOpenedSocks = %u t_ttyNum %u fdtty[t_ttyNum] %d\n",
                           Panel->Connections().GetCntOpenedSocks(), port, fdtty[port]);
    portDevType[port] = kNoDevice;
    // Must run before SetSocketConnected below, which clears compNumber[port] that BreakUploadOf
    // looks up.
    BreakUploadOf(compNumber[port], "its connection closed");
    Panel->Connections().SetCntOpenedSocks(static_cast<uint8_t>(Panel->Connections().GetCntOpenedSocks() - 1));
    SetSocketConnected(port - kFirstSocketPort, 0);
    {
        // A sender may be writing to the client right now.
        std::lock_guard portLock(*portMutex[port]);
        // reset selects Abort rather than Close. An fd of -1, left by a failed accept, is not
        // closed, but the count, flags and buffers are reset all the same.
        if (fdtty[port] != -1 && (reset ? sockets->Abort(fdtty[port]) : sockets->Close(fdtty[port])) != 0) {
            platform::Con().Printf("Close error %d str = %s\n", errno, std::strerror(errno));
        }
        fdtty[port] = -1;
        GetCompOutput(port)->Clear();
    }
    GetCompCarry(port)->Reset();
    platform::Con().Printf("cntOpenedSocks_ = %u\n", Panel->Connections().GetCntOpenedSocks());
    Panel->Connections().SetClientAddress(port - kFirstSocketPort, "");
    Panel->Connections().SetClientConnection(port - kFirstSocketPort, 0);
}

void CExtPanel::PrepareConnection(uint8_t port) {
    if (port >= kPortCount) {
        return;
    }
    // Ports that are not PC ports only restart their timeout counters, and lastSec starts from the
    // current second of the minute, or 0 without a clock.
    if (!IsCompPort(port)) {
        noStateSec[port] = 0;
        noParamSec[port] = 0;
        ClockThread* time = Panel != nullptr ? Panel->GetGlobalTime() : nullptr;
        lastSec[port] = static_cast<uint8_t>(time != nullptr ? time->GetSecondsOfMinute() : 0);
    } else {
        // A new PC starts reading with an empty carry, and gets nothing queued for the one before.
        GetCompCarry(port)->Reset();
        {
            // The output queue is emptied under the port mutex because a sending thread may be
            // reading it.
            std::lock_guard portLock(*portMutex[port]);
            GetCompOutput(port)->DropWaiting();
        }
        // GetPortCompNumber gives 255 for a port without a number.
        ResetConnectionState(GetPortCompNumber(port));
    }
    // Runs for both kinds of port once their state is reset.
    StartSendingThreads();
}

// What each element remembers of the last status sent to the connection, so the next frames report everything.
void CExtPanel::ResetConnectionState(uint8_t n) {
    // Nothing is reset when the panel or its chromatograph is missing.
    CChromatograph* chrom = Panel != nullptr ? Panel->GetChrom() : nullptr;
    if (chrom == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        chrom->GetThermostat(i)->SetComputerFlag(n, 0);
        chrom->GetThermostat(i)->SetSentState(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        chrom->GetRegulator(i)->SetComputerFlag(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetSingleThermsCount(); ++i) {
        CSingleTherm* single = chrom->GetSingleTherm(i);
        single->SetSentHeliumEconomy(n, 0);
        // Single thermostats get a sent power flag of 1 rather than 0, unlike the other fields
        // reset here.
        single->SetSentPowerFlag(n, 1);
        single->SetComputerFlag(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
        CDetector* detector = chrom->GetDetector(i);
        detector->ForgetSentTo(n);
        detector->SetComputerFlag(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetTapsCount(); ++i) {
        chrom->GetTap(i)->SetComputerFlag(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetVaporizersCount(); ++i) {
        chrom->GetVaporizer(i)->SetComputerFlag(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetExtDevsCount(); ++i) {
        chrom->GetExtDev(i)->SetComputerFlag(n, 0);
    }
    for (uint16_t i = 0; i < chrom->GetInjectorsCount(); ++i) {
        chrom->GetInjector(i)->SetReportedLeakState(n, 0);
        chrom->GetInjector(i)->SetComputerFlag(n, 0);
    }
    // The panel's device list is optional; when present, each device also forgets what it sent to
    // this connection.
    if (DeviceList* devices = Panel->GetDeviceList()) {
        for (const auto& device : *devices) {
            device->ForgetSentTo(n);
        }
    }
}
