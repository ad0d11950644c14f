// The link object: the serial ports and TCP clients, the PCs and accessories on them, and its threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "base/CheckedIndex.h"
#include "link/AccessoryLoader.h"
#include "link/CompFrame.h"
#include "link/CompFrameBuilders.h"
#include "link/CompOutput.h"
#include "protocol/CompTextRecord.h"
#include "link/PeripheralFrame.h"
#include "services/ParamAddress.h"
#include "platform/SerialPorts.h"
#include "platform/Stop.h"
#include "platform/Threads.h"
#include "protocol/TextCadr.h"

namespace platform {
class Clock;
class Mutex;
class Platform;
class Sockets;
struct SocketPeer;
}  // namespace platform
class CPanel;
class NameDictionary;
class ParamDictionary;
class CMultiPosValve;
class CExtPanel;

// What the reading thread hands on to the accessory side: the handler of each accessory frame type, the
// answers of an accessory on port 0 while its firmware is loaded, and the removal of the accessory of a port.
// An empty entry drops what it would have received.
using ExtFrameHandler = std::function<void(CExtPanel& link, uint8_t port, const PeripheralCadr& frame)>;
struct ExtReadRoutes {
    static constexpr uint8_t kFrameTypes = 6;
    std::array<ExtFrameHandler, kFrameTypes> frameHandlers;
    std::function<void(CExtPanel& link, const uint8_t* bytes, size_t n)> firmwareAnswers;
    std::function<void(CExtPanel& link, uint8_t port)> removeDevice;
};

// The one object of the external link: the seven ports (four serial devices, two accepted TCP clients, the
// USB accessory device that nothing opens), their descriptors and locks, the PC connection bookkeeping, the
// sockets and the link's threads. The platform is wired before Init; Stop ends every thread it started.
class CExtPanel {
public:
    static constexpr uint8_t kPortCount = 7;
    static constexpr uint8_t kSerialPortCount = 4;
    static constexpr uint8_t USB_ACCESSORY_PORT = 6;
    static constexpr uint8_t kRsPort = 2;
    static constexpr uint8_t kFirstSocketPort = 4;
    // The ports a PC may talk on: the serial PC port and the two TCP clients.
    static constexpr std::array<uint8_t, 3> kCompPorts = {kRsPort, kFirstSocketPort, kFirstSocketPort + 1};
    static constexpr uint8_t kNoDevice = 0xFF;
    static constexpr uint8_t kSerialValveDevice = 100;
    static constexpr uint8_t kValvesWithIdsDevice = 101;
    static constexpr uint16_t kListenPort = 2010;
    static constexpr uint16_t kBroadCastPort = 2011;
    static constexpr int kRxFrameSlots = 300;
    // The longest a port write waits for the port to take more.
    static constexpr int kWriteStallMillis = 100;
    static const char* const kPortNames[kSerialPortCount];

    CExtPanel();
    ~CExtPanel();
    CExtPanel(const CExtPanel&) = delete;
    CExtPanel& operator=(const CExtPanel&) = delete;

    // Wiring, before Init: the serial devices, sockets, clock and threads of the platform.
    void SetPlatform(platform::Platform& platform);
    // Wiring, before Init: the device short names and parameter names of the PC protocol, for the frames the
    // link builds and the entries it receives; without them the link knows no name.
    void SetDictionaries(const NameDictionary& names, const ParamDictionary& params);
    // Opens the serial ports and the sockets and starts the link's threads.
    void Init(CPanel* panel, platform::Mutex* mainMutex);
    // Ends every link thread and waits for it; then the PCs get what was queued for them (a bounded wait) and
    // the ports are closed.
    void Stop();

    CPanel* GetPanel() const { return Panel; }
    platform::Mutex* GetMainMutex() const { return mainMutexRef; }

    // Serial settings of ports 0-3; each port keeps the settings last applied to it.
    void ConfigPort(uint8_t port);
    void ReopenPort(uint8_t port);

    // Whole writes under the port's lock; false when the port is closed or stopped taking bytes.
    bool SendPeripheralFrame(uint8_t port, PeripheralCadr cadr);
    bool WritePortRaw(uint8_t port, PeripheralCadr cadr);
    // The same for bytes of any sender (PC frames).
    bool WritePort(uint8_t port, const uint8_t* bytes, size_t n);
    // Accessory frames are framed and queued under the main mutex and written by FlushPeripheralPorts once
    // it is free, so a stalled accessory line never holds the model. A port holds at most
    // kPeripheralOutboxFrames unwritten frames; a frame beyond them is dropped with a console line.
    static constexpr size_t kPeripheralOutboxFrames = 64;
    void QueuePeripheralFrame(uint8_t port, const PeripheralCadr& cadr);
    // Writes every queued accessory frame in order; the caller does not hold the main mutex.
    void FlushPeripheralPorts();
    size_t GetQueuedPeripheralFrames(uint8_t port) const;

    // Sending to accessories. The waits for an acknowledgement, per port: command, method, data, configuration.
    static constexpr uint8_t kAckCommand = 0;
    static constexpr uint8_t kAckMethod = 1;
    static constexpr uint8_t kAckData = 2;
    static constexpr uint8_t kAckConfig = 3;
    uint8_t GetAckWait(uint8_t port, uint8_t kind) const {
        return port < kPortCount && kind < 4 ? ackWait[port][kind] : 0;
    }
    void SetAckWait(uint8_t port, uint8_t kind, uint8_t value) {
        if (port < kPortCount && kind < 4) {
            ackWait[port][kind] = value;
        }
    }
    // The method frame of the accessory on the port; the method wait counts up whether a frame went or not.
    void SendMetodica(uint8_t port);
    // The configuration frame of a BON accessory or a hydrogen sensor; the wait counts up for every kind.
    void SendConfig(uint8_t port);
    // The command queue of a port: a command stays queued, and is sent again, until it is acknowledged.
    void AddCommand(uint8_t port, uint8_t command);
    bool HasCommands(uint8_t port) const { return port < kPortCount && !cmdQueue[port].empty(); }
    size_t GetCommandCount(uint8_t port) const { return port < kPortCount ? cmdQueue[port].size() : 0; }
    void SendCommandFrame(uint8_t port);
    void RemoveFirstCommand(uint8_t port);
    // The acknowledged data frame leaves the accessory's queue (samplers and the desorber).
    void RemoveFirstDataCadr(uint8_t port);
    // The accessory sending thread's pace: a second, 100 ms while accessory firmware is loaded.
    static constexpr uint64_t kPeriferyPassMicros = 1000000;
    static constexpr uint64_t kPeriferyLoadingPassMicros = 100000;
    // One pass of the accessory sending thread over ports 0-3; answers the pace of the passes after it.
    uint64_t StageCadrPeriferySendingPass();
    uint8_t GetLastSec(uint8_t port) const { return ReadAt(lastSec, port); }
    // The waiting thread's pace and one pass of it: series and analysis commands, the sends and their
    // acknowledgement waits, the removal of silent accessories and valves, and the valves' move and ID
    // commands. What a pass sends is written after it lets the main mutex go.
    static constexpr uint64_t kWaitPassMicros = 100000;
    void WaitPass();
    bool IsWaitThreadStarted() const { return flWaitthread != 0; }
    // The valve queries of the accessory sending thread for one port, by its COM port mode.
    void PeriferyValvePoll(uint8_t port);
    // Unframed bytes (valve commands, the loader's ident bytes and blocks), queued in order with the
    // accessory frames.
    void QueuePortRaw(uint8_t port, const uint8_t* bytes, size_t n);
    void QueuePortRaw(uint8_t port, const PeripheralCadr& cadr) { QueuePortRaw(port, cadr.Data, cadr.Length); }

    // Port predicates.
    bool IsCompConnected(uint8_t port) const;
    bool IsCompPort(uint8_t port) const;
    bool IsAccessoryPort(uint8_t port) const;
    static bool IsSerialPort(uint8_t port) { return port <= 2; }
    static bool IsSocketPort(uint8_t port) { return port == 4 || port == 5; }

    // Connection numbers 0-2 of the PC ports.
    int8_t GetFirstFreeCompNumber(uint8_t port) const;
    void SetCompNumber(uint8_t port);
    void ClearCompNumber(uint8_t port);
    uint8_t GetPortCompNumber(uint8_t port) const;
    uint8_t GetPortCompSlot(uint8_t port) const;

    // Connected flags; each keeps the panel's a-PC-is-connected byte in step.
    void SetSocketConnected(uint8_t client, uint8_t value);
    uint8_t IsSocketConnected(uint8_t client) const;
    void SetRsDevice(uint8_t value) { flRsDevice = value; }
    uint8_t IsRsDevice() const { return flRsDevice; }
    void SetRsConnected(uint8_t value);
    uint8_t IsRsConnected() const { return flRsConnected; }
    void SetRSReConnect(uint8_t connection, uint8_t value);
    uint8_t GetRSReConnect() const { return flRsReConnect; }
    void SetSendAllEther(uint8_t client, uint8_t value);
    uint8_t GetSendAllEther(uint8_t client) const;
    uint8_t GetFreeSocketPort() const { return fdtty[4] == -1 ? 4 : 5; }
    bool CanAcceptClient() const;

    // The listen thread's prologue: its greeting, then the listen call. A TCP port that cannot be bound (or
    // listened on) is tried again every kListenRetryMicros until it works or the link stops (false). One
    // console line says where the link listens, naming each port that cannot be bound: at once when the TCP
    // port is taken, and again once it listens.
    static constexpr uint64_t kListenRetryMicros = 3000000;
    bool StartListening();
    // The listen thread's step: one accepted client at most. False when no client could be taken, so the
    // thread waits a second before the next step.
    bool CreateClientSocket();
    // The step's end, once a client waits: the connection limit is checked again under the main mutex (the
    // serial PC may have come meanwhile), then the client is accepted and taken. False when it stays waiting.
    bool TakeWaitingClient();
    // The bookkeeping after accept, for the new descriptor and the client's dotted address.
    void TakeClient(int descriptor, const std::string& address);
    // Ends the TCP PC connection on port 4 or 5; the caller holds the main mutex. `reset` closes it with a
    // reset, for a PC that has stopped taking what is sent.
    void CloseSocket(uint8_t port, bool reset = false);
    // Sets a port up for a new peer and starts the sending threads not yet running.
    void PrepareConnection(uint8_t port);

    int GetPortFd(uint8_t port) const { return port < kPortCount ? fdtty[port] : -1; }
    uint8_t GetPortDevType(uint8_t port) const { return port < kPortCount ? portDevType[port] : kNoDevice; }
    int GetListenSocket() const { return listenSocket; }
    int GetBroadCastSocket() const { return BroadCastSocket; }
    const std::string& GetClientAddress(uint8_t connection) const;
    // The carry of a PC port (2, 4 or 5); null for another port.
    CompCarry* GetCompCarry(uint8_t port);
    bool IsStageCadrThreadStarted() const { return flSTGthread != 0; }
    bool IsPeriferyThreadStarted() const { return flPeriferyThread != 0; }

    // The reading thread. One pass: the modem lines of port 2, the wait on the ports (at most `waitMillis`),
    // the valve housekeeping of ports 0-2 and every read, routed by the port's use. An exception ends the pass
    // with every lock released. False once the link is stopped.
    static constexpr int kReadWaitMillis = 1000;
    static constexpr size_t kReadBufferSize = 16384;
    // Accessory and valve ports are read in pieces the frame assembler takes whole.
    static constexpr size_t kPeripheralReadSize = kPeripheralWindow;
    bool ExtReadPass(int waitMillis = kReadWaitMillis);
    // Accessory frames by their type, after the steps some types take first.
    void ExtFrameProcessing(uint8_t port, const PeripheralCadr& frame);
    // The handler of the entries received from PCs; Init binds the protocol handler to the panel and the
    // dictionaries unless one was set before.
    void SetCompHandler(CompRecordHandler handler) { compHandler = std::move(handler); }
    ExtReadRoutes& GetReadRoutes() { return readRoutes; }
    // Accessory firmware loading on port 0: the package's ident text as bytes, the accessory's ident text
    // collected over reads (1 once its '|' came), their comparison, and the replies the reading thread routes.
    void CollectIdentHexCadr(PeripheralCadr& cadr) const;
    int ParseIdentString(const uint8_t* bytes, size_t count);
    int CompareIdentStrings() const;
    void ExtDevProgrammingAnswers(const uint8_t* bytes, size_t n);
    AccessoryFirmware& GetFirmware() { return firmware; }
    // The accessory of a port leaves (port 2 turning into the PC line). The caller holds the device lock.
    void RemoveDevice(uint8_t port);
    platform::Mutex& GetDeviceMutex() { return *deviceMutex; }

    // The discovery thread. One pass: waits for a datagram (at most `waitMillis`, -1 without limit) and
    // answers it. False once the link is stopped; `answered` tells whether a datagram was taken.
    static constexpr size_t kBroadCastBufferSize = 1024;
    bool BroadCastPass(bool& answered, int waitMillis = -1);
    // Answers one datagram of `sender` twice and adds the route to the sender's /24 when it asks for one; at
    // most kMaxDiscoveryRoutes networks get a route, later ones are refused with a console line.
    static constexpr size_t kMaxDiscoveryRoutes = 8;
    void AnswerDatagram(const uint8_t* bytes, size_t n, const platform::SocketPeer& sender);
    // The info frame to the sender from the discovery socket, then as a broadcast to the sender's port; the
    // caller holds the main mutex.
    void SendInfo(const platform::SocketPeer& sender);

    // The mode-1 valve of a port that has none: made, added to the model and set up for polling.
    void CreateSerialValve(uint8_t port);
    void SetPortDevType(uint8_t port, uint8_t type) { WriteAt(portDevType, port, type); }
    uint8_t GetNoStateSec(uint8_t port) const { return ReadAt(noStateSec, port); }
    void SetNoStateSec(uint8_t port, uint8_t seconds) { WriteAt(noStateSec, port, seconds); }
    uint8_t GetNoParamSec(uint8_t port) const { return ReadAt(noParamSec, port); }
    void SetNoParamSec(uint8_t port, uint8_t seconds) { WriteAt(noParamSec, port, seconds); }
    // Which line of a multi-line "VR" answer comes next on a port.
    uint8_t GetVrAnswerStep(uint8_t port) const { return ReadAt(vrAnswerStep, port); }
    void SetVrAnswerStep(uint8_t port, uint8_t step) { WriteAt(vrAnswerStep, port, step); }

    // Sending to PCs. A table goes out in chunks that end at the first entry boundary past 2000 bytes, at
    // most ten chunks per round; what a round cannot take goes out in the next one.
    static constexpr uint8_t kMaxCompChunks = 10;
    static constexpr uint32_t kCompChunkFill = 2000;
    static constexpr int kCompWriteAttempts = 10;
    static constexpr uint64_t kCompRetryMicros = 100000;
    // A TCP PC that has taken nothing of what waits for it for this long is hung (or its cable pulled): the
    // unit sends it frames every 100 ms, so it is closed as a broken link and its slot serves the next PC.
    static constexpr uint64_t kCompFullLimitMicros = 30000000;
    // An upload from a PC that has sent no part for as long is broken off: while the unit receives, every PC
    // gets nothing but acknowledgements.
    static constexpr uint64_t kUploadQuietLimitMicros = kCompFullLimitMicros;
    static constexpr uint64_t kEtherUploadDelayMicros = 1000000;
    static constexpr uint16_t kChangeBudget = 90;
    // At the link's end the PCs get what was queued for them (a power-off notice among it) for at most this
    // long, looked at this often: a hung PC does not hold up the end.
    static constexpr uint64_t kLastFramesMicros = 2000000;
    static constexpr uint64_t kLastFramesPollMicros = 10000;
    // Serialises the entries from `first` into `chunks` (kMaxCompChunks of them) and answers how many it
    // filled (1 with length 0 for nothing to send); `next` gets the first entry left for another round. An
    // entry longer than a chunk is left out with a console line.
    int CollectCompDataFrame(const TextCadrTable& table, CompDataChunk* chunks, uint16_t first = 0,
                             uint16_t* next = nullptr);
    // Frames the table and queues the frames for a PC port: 1 when everything was queued (or there was
    // nothing), -1 when a frame was refused: the port failed, or the frame does not fit what still waits for
    // the PC (it is not queued at all, and the caller's next pass builds it again). The table is left as it is.
    int SendtoComputer(uint8_t port, TextCadrTable& table, uint8_t verbose);
    // Writes what waits for each PC as far as its port takes it now, never waiting; the caller does not hold
    // the main mutex. The sending thread calls it after each pass and between the parts of an upload.
    void FlushCompPorts();
    // The bytes that wait for the PC on `port` (2, 4 or 5).
    size_t GetCompPending(uint8_t port);
    // One periodic pass for the PC on `port`: 1 after a full pass, 0 when a write failed or eth0 is down.
    // The table is left empty.
    uint8_t SendCompCadrs(uint8_t port, TextCadrTable& table, uint8_t justSentAll);
    // One part (1-5) of the full upload; false when one of its sends failed, which ends the part.
    bool SendAllData(uint8_t port, TextCadrTable& table, uint8_t part);
    // The programming progress for the PC on `port`.
    void CollectProgramProgressCadr(uint8_t port);
    // One pass of the PC sending thread over the connected PC ports, under the main mutex.
    void StageCadrSendingPass();
    TextCadrTable& GetCompCadrs() { return *compCadrs; }
    uint8_t IsJustSentAll(uint8_t client) const { return client <= 1 ? justSentAll[client] : 0; }
    uint8_t GetSendRhythm(uint8_t port) const { return ReadAt(sendRhythm, port); }
    uint32_t GetSendPassCount() const { return sendPassCount; }
    // Detector signal points of a PC connection since power-on: put into its queues, sent to it, and lost
    // (pushed out of a full queue, cleared, or taken for a frame that could not be written). Queued and
    // dropped count over the detectors present.
    struct CompSignalCounters {
        uint64_t queued = 0;
        uint64_t sent = 0;
        uint64_t dropped = 0;
    };
    CompSignalCounters GetSignalCounters(uint8_t connection) const;
    // The frame builders this link calls; a test may replace one to watch the sender.
    CompBuilders& GetCompBuilders() { return compBuilders; }

private:
    void ExtReadThreadProc();
    void ExtReadSteps(int waitMillis);
    void SwitchRsMode(bool dsr, bool cd);
    void ValveHousekeeping(uint8_t port);
    void RemovePortValve(CMultiPosValve* valve);
    void ReadPort(uint8_t port);
    void RoutePortBytes(uint8_t port, const uint8_t* bytes, size_t n);
    void RouteCompBytes(uint8_t port, const uint8_t* bytes, size_t n);
    void ListenThreadProc();
    bool HasClientSlot() const;
    void TakeClientLocked(int descriptor, const std::string& address);
    // `tcp`: the TCP port's number, or why it cannot be bound.
    void PrintWhereListening(const std::string& tcp);
    void AddDiscoveryRoute(const std::string& subnet);
    void BroadCastThreadProc();
    bool IsRouteRequest(const uint8_t* bytes, size_t n) const;
    void StageCadrSendingProc();
    void StageCadrPeriferySendingProc();
    void WaitProc();
    void WaitSeriesAndAnalysis(uint8_t port);
    void WaitSends(uint8_t port);
    void WaitSilence(uint8_t port);
    void WaitValvesWithIds(uint8_t port);
    // One accessory's channel-state frame, the conditioner's set-point tracking and the watchdog counters.
    void SendChannelState(uint8_t port);
    void CountAckWait(uint8_t port, uint8_t kind);
    // Hooks of the accessory sending thread that the valve polling and the accessory firmware loading fill:
    // their state is reset when the thread starts, the loading takes one step per pass while port 0's
    // request is set, and each of ports 0-2 is polled for valves once a pass.
    void ResetPeriferySendingState() {}
    void ExtDevProgrammingStep();
    void BreakOffExtDevProgramming();
    void RestoreLoaderPortSpeed();
    void ServeCompPort(uint8_t port, std::unique_lock<platform::Mutex>& model);
    // The steps of serving a PC: the acknowledgement of a received upload part; the full upload a new TCP
    // client gets after a pause with the model free (false when the pass ends there; `connection` becomes the
    // port's connection after the pause); the periodic frames, a resend asked for and the accessory loading's.
    void SendUploadAck(uint8_t port);
    bool SendUploadToNewClient(uint8_t port, std::unique_lock<platform::Mutex>& model, uint8_t client,
                               uint8_t& connection);
    void SendPeriodicTraffic(uint8_t port, std::unique_lock<platform::Mutex>& model, uint8_t connection);
    // Whether the PC on `port` has taken everything queued for it; a TCP PC whose writes failed, or that has
    // taken nothing for kCompFullLimitMicros, is closed.
    bool CompPortTakesMore(uint8_t port);
    // Breaks off the upload of `connection` (-1: none), or frees the image its ended upload left, saying why.
    void BreakUploadOf(int8_t connection, const char* why);
    // Breaks off an upload that has had no part for kUploadQuietLimitMicros; the caller holds the main mutex.
    void SuperviseUpload();
    // The output of a PC port (2, 4, 5); null for another port. Guarded by the port's lock.
    CompOutput* GetCompOutput(uint8_t port);
    void FlushCompPort(uint8_t port);
    bool SendUploadParts(uint8_t port, std::unique_lock<platform::Mutex>& model, bool releaseBetween);
    // The parts of a periodic pass for a PC, each false when its send failed, which ends the pass: the slow
    // pass's current values, gas channels, date and status; the detectors' signals (their points counted as
    // sent or lost); the channels' restored data; the file part when it is ready; the accessories' states.
    bool SendSlowValues(uint8_t port, CompBuildContext& context);
    bool SendSignals(uint8_t port, CompBuildContext& context, bool slow);
    bool SendRestoreData(uint8_t port, CompBuildContext& context);
    bool SendFilePart(uint8_t port, CompBuildContext& context);
    bool SendExtDevStatuses(uint8_t port, CompBuildContext& context);
    uint16_t HandleChange(CompBuildContext& context, const ParamAddress& change);
    // Up to kChangeBudget of the connection's queued changes, as frames for `port`; false when a send failed.
    bool SendChanges(uint8_t port, CompBuildContext& context);
    // At the end: every connected PC's queued changes as frames, then what waits for the PCs written out,
    // for at most kLastFramesMicros. The link's threads have ended.
    void SendLastFrames();
    bool SendAndClear(uint8_t port, TextCadrTable& table, uint8_t verbose = 0);
    bool QueueCompFrame(uint8_t port, const uint8_t* bytes, size_t n, int& error);
    // Queues one frame for a PC port, trying again while a try can help; false when it was not queued.
    bool WriteCompFrame(uint8_t port, const CompFrame& frame, uint8_t verbose);
    void StartSendingThreads();
    int OpenSerial(uint8_t port);
    void ApplyPortSettings(uint8_t port);
    void ResetConnectionState(uint8_t connection);
    // The panel's a-PC-is-connected byte follows the three PC flags.
    void UpdateCompConnected();

    platform::SerialPorts* serialPorts = nullptr;
    platform::Sockets* sockets = nullptr;
    platform::Clock* clock = nullptr;
    platform::Threads* threads = nullptr;
    platform::StopToken stop;

    platform::Thread thReadThread, thStageCadr, thWaitProc, thPerifery;
    uint8_t flSTGthread = 0;
    uint8_t flPeriferyThread = 0;
    uint8_t flWaitthread = 0;
    // WaitProc's passes since eth0 was last checked without a TCP PC.
    uint8_t waitPassCount = 0;
    // The ID each mode-2 valve port asks next (10: a valve without an ID).
    std::array<uint8_t, kSerialPortCount> valvePollIndex{};
    std::array<int, kPortCount> fdtty{};
    std::array<platform::SerialSettings, kSerialPortCount> portTermios{};
    std::vector<std::unique_ptr<platform::Mutex>> portMutex;
    std::atomic<uint8_t> flRsDevice{1};
    std::atomic<uint8_t> flRsConnected{0};
    std::atomic<uint8_t> flRsReConnect{1};
    std::array<uint8_t, kPortCount> portDevType{};
    std::array<PeripheralCarry, kPortCount> rxCarry{};
    // One carry per PC port (2, 4, 5), so two PCs' bytes never join into one frame.
    std::array<std::unique_ptr<CompCarry>, 3> compCarry;
    std::array<std::array<uint8_t, 4>, kPortCount> ackWait{};
    std::array<std::deque<uint8_t>, kPortCount> cmdQueue;
    // Framed accessory frames waiting for their port, under outboxMutex; flushMutex keeps two flushers from
    // interleaving them.
    std::array<std::deque<std::vector<uint8_t>>, kSerialPortCount> peripheralOutbox;
    std::unique_ptr<platform::Mutex> outboxMutex;
    std::unique_ptr<platform::Mutex> flushMutex;
    std::array<uint8_t, kPortCount> lastSec{};
    std::array<uint8_t, kPortCount> noStateSec{};
    std::array<uint8_t, kPortCount> noParamSec{};
    CPanel* Panel = nullptr;
    platform::Thread thListenProc, thBroadCastProc;
    // Written by the listen thread while it binds again; read by tests and the rig meanwhile.
    std::atomic<int> listenSocket{-1};
    int BroadCastSocket = -1;
    // Why the discovery socket could not be bound (0: it was).
    int broadCastBindError = 0;
    // The networks discovery has added a route to, of the dotted form "a.b.c.0".
    std::vector<std::string> discoveryRoutes;
    std::array<std::atomic<uint8_t>, 2> socketConnected{};
    std::array<uint8_t, 2> sendAllEther{};
    uint8_t usbConnected = 0;
    std::array<uint8_t, 3> justSentAll{};
    // What waits for each PC port (2, 4, 5), in the order of the carries.
    std::array<CompOutput, 3> compOutput;
    std::array<int8_t, kPortCount> compNumber{};
    std::unique_ptr<platform::Mutex> deviceMutex;
    std::unique_ptr<TextCadrTable> compCadrs;
    std::unique_ptr<TextCadrTable> infoCadrs;
    std::vector<CompDataChunk> rxFrames;
    platform::Mutex* mainMutexRef = nullptr;
    std::array<std::string, 3> clientAddress;
    CompRecordHandler compHandler;
    ExtReadRoutes readRoutes;
    std::array<uint8_t, kPortCount> vrAnswerStep{};
    std::vector<uint8_t> readBuffer;
    std::vector<PeripheralCadr> rxCadrs;
    std::array<uint8_t, kPortCount> sendRhythm{};
    uint32_t sendPassCount = 0;
    // The upload's progress count when the sending thread last saw it move, and when that was.
    bool uploadWatched = false;
    uint32_t uploadProgressSeen = 0;
    uint64_t uploadProgressAt = 0;
    std::array<uint64_t, 3> signalPointsSent{};
    std::array<uint64_t, 3> signalPointsLost{};
    CompBuilders compBuilders;
    AccessoryFirmware firmware;
};
