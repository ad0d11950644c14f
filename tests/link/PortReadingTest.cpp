/*
 * Tests the link's reading pass on a simulated platform, covering several inputs: PC frames over
 * loopback TCP or serial port 2, the switching of port 2 between device and PC mode by DSR and CD,
 * valve lines in port modes one and two, and accessory frames sent to handlers by type. The
 * fixture builds a CExtPanel whose threads are made to fail at start. Each test writes bytes to
 * the far end of a serial port or to a TCP client and then runs ExtReadPass itself. It then checks
 * the recorded handler calls, the model, the captured console and what the unit wrote back. The
 * last two tests let Init run the real reading thread or bind its own protocol handler through
 * dictionaries.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LinkTestSupport.h"
#include "model/ElementNames.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "link/ExtPanel.h"
#include "link/ValveAnswers.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/MultiPosValve.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/TextCadr.h"

namespace {

using linktest::Bytes;
using linktest::ToBytes;

platform::sim::SimOptions ReadThreadOptions() { return linktest::LoopbackOptions("/tmp/extread-test-unused"); }

// One received entry as the handler saw it.
struct Received {
    std::string devName;
    std::string paramName;
    // The connection number the handler was called with. For the first TCP client and for the
    // serial PC alike it arrives as 1.
    uint16_t connection;
};

// The wire form of one entry "<dev><number><param>1i<value>\t" framed for a PC.
Bytes PcFrame(const std::string& dev, const std::string& param, const std::string& value) {
    // The entry is serialized as text and then framed for a PC. Tests cut the returned bytes at an
    // offset to split one frame over two reads.
    auto cadr = std::make_unique<TextCadr>();
    cadr->DevName = dev;
    cadr->DevNumber = 1;
    cadr->ParamName = param;
    cadr->ValuesCount = 1;
    cadr->TypeLetter = "i";
    cadr->Values.Set(0, value);
    std::string body;
    SerializeTextCadr(body, *cadr);
    return linktest::FrameBody(Bytes(body.begin(), body.end()));
}

// Packs a short CR-ended line into the form a port's reader hands on, so the valve line functions
// can be fed directly without a read pass.
PeripheralCadr Line(const std::string& text) {
    PeripheralCadr line{};
    line.Length = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), line.Data);
    return line;
}

// The link over the simulated platform with a model, the main mutex and the deferred deletion wired. The
// link's own threads are not started: the test runs the reading pass itself, holding the far end of every
// serial port and connecting loopback TCP clients.
class PortReadingTest : public ::testing::Test {
protected:
    // The model pieces are wired before Init so Init sees them. The four failed starts must be
    // armed before Init, or its threads would run passes alongside the test's own. StartListening
    // opens the socket that ConnectClient connects to.
    PortReadingTest() : unit(ReadThreadOptions(), clock, console) {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
        panel.Wiring().removeList = &removeList;
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        unit.SimulatedThreads().FailNextStarts(4);  // the reading, listen, discovery and waiting threads
        // A detected accessory starts the sending threads; on the stepped clock they would poll the ports
        // between a test's passes, so what a port shows would depend on the host's scheduling.
        unit.SimulatedThreads().FailStartsOf("StageCadrSendingProc");
        unit.SimulatedThreads().FailStartsOf("StageCadrPeriferySendingProc");
        link->Init(&panel, &mainMutex);
        link->StartListening();
        // Replaces whatever handler Init bound, so entries are recorded here instead of being
        // applied to the model.
        link->SetCompHandler([this](const CompTextRecord& record, uint16_t connection) {
            received.push_back({record.DevName, record.ParamName, connection});
        });
    }
    // The link is released first, while the test's client ends are still open. Tests that close a
    // client themselves clear the list so it is not closed twice.
    ~PortReadingTest() override {
        link.reset();
        for (int fd : clients) {
            ::close(fd);
        }
    }

    platform::sim::SimSerialPorts& Serial() { return unit.SimulatedSerialPorts(); }
    // The descriptor the test writes to and reads from to act as the device on that serial port.
    // The index picks the port's name from kPortNames.
    int Far(uint8_t port) { return Serial().FarEnd(CExtPanel::kPortNames[port]); }

    // A PC on TCP, taken by the listen step onto port 4.
    int ConnectClient() {
        // Connects to the port the simulated sockets gave the listen socket, then runs the accept
        // step that the listen thread would have run.
        const int fd = linktest::ConnectLoopback(unit.GetSockets().LocalPort(link->GetListenSocket()));
        EXPECT_GE(fd, 0);
        clients.push_back(fd);
        EXPECT_TRUE(link->CreateClientSocket());
        return fd;
    }

    static void Send(int fd, const Bytes& bytes) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The pass for bytes already sent: the wait ends at once.
    void Pass() { ASSERT_TRUE(link->ExtReadPass(1000)); }
    // A pass with nothing to read: the wait does not linger.
    void IdlePass() { ASSERT_TRUE(link->ExtReadPass(0)); }

    // Everything the unit wrote to a serial port so far.
    std::string Written(uint8_t port) { return linktest::TakeWaiting(Far(port)); }

    // A non-blocking probe: if try_lock succeeds the mutex was free and is released at once; if it
    // fails, some thread still holds it.
    bool MainMutexFree() {
        if (!mainMutex.try_lock()) {
            return false;
        }
        mainMutex.unlock();
        return true;
    }

    // Declaration order matters: console and clock come before unit, which the constructor builds
    // from them, and the model pieces come before the panel and the link that point at them.
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CChromatograph chrom;
    ClockThread time;
    RemoveList removeList;
    CPanel panel;
    std::unique_ptr<CExtPanel> link;
    std::vector<int> clients;
    std::vector<Received> received;
};

}  // namespace

// The first pass sees only 5 bytes of the frame and applies nothing. The partial frame is kept
// across passes and completed by the next read.
TEST_F(PortReadingTest, APcFrameSplitOverTwoReadsIsAppliedOnTheSecond) {
    const int pc = ConnectClient();
    const Bytes frame = PcFrame("C", "Start~", "1");
    Send(pc, Bytes(frame.begin(), frame.begin() + 5));
    Pass();
    EXPECT_TRUE(received.empty());

    Send(pc, Bytes(frame.begin() + 5, frame.end()));
    Pass();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].devName, "C");
    EXPECT_EQ(received[0].paramName, "Start~");
    EXPECT_EQ(received[0].connection, 1);  // connection 0 works on slot 1
}

TEST_F(PortReadingTest, BodiesOfNoOrOneByteAreSkipped) {
    const int pc = ConnectClient();
    // An empty body and a one-byte body come before a full frame. Only the full frame may reach
    // the handler.
    Bytes bytes = {kCompFrameStart, kCompFrameEnd, kCompFrameStart, 'N', kCompFrameEnd};
    const Bytes frame = PcFrame("N", "Ack", "1");
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    Send(pc, bytes);
    Pass();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].paramName, "Ack");
}

TEST_F(PortReadingTest, AThrowingLookupEndsThePassAndTheNextRunsWithTheMainMutexFree) {
    const int pc = ConnectClient();
    // Throws a string literal from inside the pass, where the main mutex is held.
    link->SetCompHandler([](const CompTextRecord&, uint16_t) { throw "Error: Channel nothing"; });
    Send(pc, PcFrame("C", "Start~", "1"));
    Pass();
    // The catch path reports that it unlocks before it ends, and MainMutexFree confirms the unlock
    // happened.
    EXPECT_TRUE(console.Contains("ExtReadThreadProc catch and unlock\nExtReadThreadProc catch end\n"));
    EXPECT_TRUE(MainMutexFree());

    // With a working handler back, the same client's next frame must be applied, so the failed
    // pass left no stale partial frame behind.
    link->SetCompHandler([this](const CompTextRecord& record, uint16_t connection) {
        received.push_back({record.DevName, record.ParamName, connection});
    });
    Send(pc, PcFrame("C", "Stop~", "1"));
    Pass();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].paramName, "Stop~");
    EXPECT_TRUE(MainMutexFree());
}

TEST_F(PortReadingTest, WhileABoardIsProgrammedPcBytesAreDropped) {
    const int pc = ConnectClient();
    // While work is stopped, bytes read from a PC are discarded rather than buffered.
    panel.Status().StopWork();
    const Bytes first = PcFrame("C", "Start~", "1");
    // All but the last 3 bytes arrive while work is stopped, so the frame's tail arrives after
    // work resumes without its start.
    Send(pc, Bytes(first.begin(), first.end() - 3));
    Pass();
    panel.Status().StartWork();
    // The rest of the dropped frame finds no beginning; the next frame is applied alone.
    Bytes rest(first.end() - 3, first.end());
    const Bytes second = PcFrame("C", "Stop~", "1");
    rest.insert(rest.end(), second.begin(), second.end());
    Send(pc, rest);
    Pass();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].paramName, "Stop~");
}

TEST_F(PortReadingTest, AClientThatClosesIsClosed) {
    const int pc = ConnectClient();
    // Port 4 holds the accepted client's descriptor; after the close it must be back to -1.
    ASSERT_GE(link->GetPortFd(4), 0);
    ::close(pc);
    // The client is already closed here, so the destructor must not close it again.
    clients.clear();
    Pass();
    EXPECT_TRUE(console.Contains("close (count_byte <= 0) 0\n"));
    EXPECT_EQ(link->GetPortFd(4), -1);
    EXPECT_EQ(link->IsSocketConnected(0), 0);
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 0);
    EXPECT_EQ(panel.Connections().IsConnected(), 0);
}

namespace {

// Passes every console text on to `next` and notes, each time a text holds `piece`, whether the main mutex
// was held then (by the printing thread: nobody else takes it in these tests).
class MutexWatchingConsole : public platform::Console {
public:
    // Installing this console in the constructor and reinstalling next_ in the destructor ties the
    // watching to this object's scope. The watcher must not outlive next_.
    MutexWatchingConsole(platform::Mutex& mutex, std::string piece, platform::Console& next)
        : mutex_(mutex), piece_(std::move(piece)), next_(next) {
        Install(this);
    }
    ~MutexWatchingConsole() override { Install(&next_); }
    std::vector<bool> HeldAtPiece() const { return held_; }

protected:
    void Write(Stream stream, std::string_view text) override {
        if (text.find(piece_) != std::string_view::npos) {
            // Only the printing thread can hold the mutex at this point, so a failed try_lock
            // means the message was printed under it.
            const bool free = mutex_.try_lock();
            if (free) {
                mutex_.unlock();
            }
            held_.push_back(!free);
        }
        // Only the Out stream is forwarded, which is what the capture's Contains checks see. Texts
        // on other streams are watched but not passed on.
        if (stream == Stream::Out) {
            next_.Print(text);
        }
    }

private:
    platform::Mutex& mutex_;
    std::string piece_;
    platform::Console& next_;
    std::vector<bool> held_;
};

}  // namespace

// A PC whose connection is reset shows POLLERR: the flag that the PC sending thread reads under the main
// mutex is cleared with that mutex held.
TEST_F(PortReadingTest, AResetTcpClientIsHandledUnderTheMainMutex) {
    const int pc = ConnectClient();
    // A freshly accepted client has its upload pending, and the POLLERR handling must clear this.
    ASSERT_EQ(link->GetSendAllEther(0), 1);
    // A zero linger timeout makes close send a reset instead of an orderly end, so the unit's
    // socket reports an error rather than end of stream.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(pc, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    // Installed before the close so that the error message printed during the pass is watched.
    MutexWatchingConsole watch(mainMutex, "Error: POLLERR(4)", console);
    ::close(pc);
    clients.clear();
    Pass();
    // Exactly one error message was seen, and the main mutex was held when it was printed.
    EXPECT_EQ(watch.HeldAtPiece(), std::vector<bool>{true});
    EXPECT_EQ(link->GetSendAllEther(0), 0);
    EXPECT_EQ(link->GetPortFd(4), -1);  // and the read that follows closes it
}

TEST_F(PortReadingTest, Port2FollowsDsrIntoPcModeAndCdBackIntoDeviceMode) {
    std::vector<uint8_t> removedPorts;
    // Records the ports whose device the switch into PC mode removes, instead of removing one.
    link->GetReadRoutes().removeDevice = [&](CExtPanel&, uint8_t port) { removedPorts.push_back(port); };
    const char* rs = CExtPanel::kPortNames[2];
    // Cleared first, so that the 1 read later shows the DSR rise requested a full upload.
    link->SetRSReConnect(0, 0);
    // With neither DSR nor CD raised, port 2 starts out in device mode.
    IdlePass();
    EXPECT_EQ(link->IsRsDevice(), 1);

    // A rising DSR switches the port into PC mode: 115200 baud, RTS/CTS flow control, DTR set, PC
    // connection 0, and the device on the port removed.
    Serial().SetDsr(rs, true);
    IdlePass();
    EXPECT_EQ(link->IsRsDevice(), 0);
    EXPECT_EQ(link->IsRsConnected(), 1);
    EXPECT_EQ(link->GetPortCompNumber(2), 0);
    EXPECT_EQ(link->GetRSReConnect(), 1);  // a full upload is pending
    EXPECT_EQ(removedPorts, std::vector<uint8_t>{2});
    auto applied = Serial().Applied(rs);
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->baud, 115200u);
    EXPECT_TRUE(applied->rtsCts);
    EXPECT_TRUE(Serial().IsDtr(rs));
    EXPECT_TRUE(console.Contains("Clear DTR\n"));
    EXPECT_EQ(panel.Connections().IsConnected(), 1);

    // DSR falling while CD rises brings the port back to device mode at 9600 baud, without flow
    // control and with DTR low.
    Serial().SetDsr(rs, false);
    Serial().SetCd(rs, true);
    IdlePass();
    EXPECT_EQ(link->IsRsDevice(), 1);
    applied = Serial().Applied(rs);
    EXPECT_EQ(applied->baud, 9600u);
    EXPECT_FALSE(applied->rtsCts);
    EXPECT_FALSE(Serial().IsDtr(rs));
    // The line serves an accessory now: no PC is left on it.
    EXPECT_EQ(link->IsRsConnected(), 0);
    EXPECT_EQ(link->GetPortCompSlot(2), 0);
    EXPECT_EQ(panel.Connections().IsConnected(), 0);
    // The device removal route is called only on the switch into PC mode, not on the way back.
    EXPECT_EQ(removedPorts.size(), 1u);
}

// In PC mode, DSR falling drops the PC but keeps the port in PC mode and requests no upload. DSR
// rising reconnects the PC as number 0 with a full upload pending.
TEST_F(PortReadingTest, DsrFallingDisconnectsTheSerialPcAndRisingReconnectsItWithAFullUpload) {
    const char* rs = CExtPanel::kPortNames[2];
    Serial().SetDsr(rs, true);
    IdlePass();
    ASSERT_EQ(link->IsRsDevice(), 0);
    link->SetRSReConnect(0, 0);

    Serial().SetDsr(rs, false);
    IdlePass();
    EXPECT_EQ(link->IsRsDevice(), 0);
    EXPECT_EQ(link->IsRsConnected(), 0);
    EXPECT_FALSE(link->IsCompConnected(2));
    EXPECT_EQ(link->GetRSReConnect(), 0);

    Serial().SetDsr(rs, true);
    IdlePass();
    EXPECT_EQ(link->IsRsConnected(), 1);
    EXPECT_TRUE(link->IsCompConnected(2));
    EXPECT_EQ(link->GetPortCompNumber(2), 0);
    EXPECT_EQ(link->GetRSReConnect(), 1);
}

TEST_F(PortReadingTest, PcBytesOnPort2AreReadOnlyInPcMode) {
    const char* rs = CExtPanel::kPortNames[2];
    Serial().SetDsr(rs, true);
    IdlePass();
    // Sent only after the DSR pass has put port 2 in PC mode, so the read treats these bytes as a
    // PC frame.
    Send(Far(2), PcFrame("C", "Start~", "1"));
    Pass();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].connection, 1);
}

TEST_F(PortReadingTest, ModeOneValveIsCreatedByItsFirstLineAndRemovedWhenTheModeChanges) {
    // In mode one a single valve sits on the port. Its first line, whatever it says, creates the
    // valve and is taken as the answer to the version query.
    panel.Ports().SetComPortMode(1, 1);
    Send(Far(1), ToBytes("V1.0\r"));
    Pass();
    CMultiPosValve* valve = chrom.GetMultiPosValveByPort(1);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->GetPhysicalNumber(), 211);
    EXPECT_EQ(valve->GetVirtualType(), TAP_MPV_SERIAL);
    EXPECT_EQ(valve->GetVirtualNumber(), 0);
    EXPECT_EQ(valve->GetType(), TYPE_TAP);
    EXPECT_EQ(valve->GetName(), NumberedName(522, 2));
    EXPECT_EQ(valve->GetLastCommand(), "VR");
    EXPECT_EQ(valve->GetVersion(), "V1.0 ");  // the first line answers the version query; its CR kept as a blank
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kSerialValveDevice);
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
    EXPECT_TRUE(Written(1).empty());  // the sending thread polls it

    // Back in mode zero, the next pass removes the valve. The valve goes to the remove list rather
    // than being deleted at once, and the port reverts to no device.
    panel.Ports().SetComPortMode(1, 0);
    IdlePass();
    EXPECT_EQ(chrom.GetMultiPosValveByPort(1), nullptr);
    EXPECT_EQ(chrom.GetTapsCount(), 0);
    EXPECT_EQ(removeList.Size(), 1u);
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kNoDevice);
    EXPECT_TRUE(console.Contains("RemoveTap\n"));
}

TEST_F(PortReadingTest, ModeOneAnswersFollowTheLastQuery) {
    // The valve is made directly, and each answer is fed in without a read pass. How a line is
    // read depends on the valve's last command, so that command is set before each line.
    link->CreateSerialValve(1);
    CMultiPosValve* valve = chrom.GetMultiPosValveByPort(1);
    ASSERT_NE(valve, nullptr);

    valve->SetLastCommand("NP");
    // NP=6 sets a known count of 6 positions and queues a change of that valve for each of sources
    // 1 to 3.
    ValveAnswerProcessing(*link, 1, Line("NP=6\r"));
    EXPECT_EQ(valve->GetPosCount(), 6);
    EXPECT_EQ(valve->IsPosCountKnown(), 1);
    for (uint8_t source = 1; source <= 3; ++source) {
        EXPECT_TRUE(panel.Connections().Changes().HasQueued(source, ParamAddress{0, valve->GetUniqueNumber(), 163, 0}))
            << int(source);
    }

    valve->SetLastCommand("CP");
    // Set to 9 so that its reset to 0 shows a CP answer counts as a state report.
    link->SetNoStateSec(1, 9);
    // The answer 3 is stored as hardware position 2, one less.
    ValveAnswerProcessing(*link, 1, Line("CP=3\r"));
    EXPECT_EQ(valve->GetHWPosition(), 2);
    EXPECT_EQ(link->GetNoStateSec(1), 0);

    valve->SetLastCommand("VR");
    // A version answer takes two lines, the version and then the date. After both, the answer step
    // is back at 0.
    ValveAnswerProcessing(*link, 1, Line("VER 2.1\r"));
    ValveAnswerProcessing(*link, 1, Line("12.03.2020\r"));
    // The whole line is kept, its CR as a blank.
    EXPECT_EQ(valve->GetVersion(), "VER 2.1 ");
    EXPECT_EQ(valve->GetDate(), "12.03.2020 ");
    EXPECT_EQ(link->GetVrAnswerStep(1), 0);
}

TEST_F(PortReadingTest, ModeTwoLines) {
    // In mode two several valves share the port, and each line starts with the valve's ID digit.
    panel.Ports().SetComPortMode(1, 2);
    struct Case {
        const char* line;
        const char* written;
        uint16_t taps;
    };
    // The cases run in order on one port, so the tap count adds up across them. Written drains
    // what the unit sent back after each line.
    const Case cases[] = {
        {"A12\r", "ID0\r", 0},     // no ID: the valve takes ID 0
        {"3\x01xy\r", "", 0},      // a control byte: ignored
        {"3 hello\r", "3VR\r", 1},  // first line of ID 3: created and asked for its version
    };
    for (const Case& c : cases) {
        Send(Far(1), ToBytes(c.line));
        Pass();
        EXPECT_EQ(Written(1), c.written) << c.line;
        EXPECT_EQ(chrom.GetTapsCount(), c.taps) << c.line;
    }
    CMultiPosValve* valve = chrom.GetMultiPosValveByPortAndID(1, 3);
    ASSERT_NE(valve, nullptr);
    // The virtual number equals the ID that the line began with.
    EXPECT_EQ(valve->GetVirtualNumber(), 3);
    EXPECT_EQ(valve->GetPhysicalNumber(), 223);
    EXPECT_EQ(valve->GetName(), NumberedName(529, 4));
    EXPECT_EQ(valve->GetPanelName(), NumberedName(529, 4));
    EXPECT_EQ(valve->GetVirtualType(), TAP_MPV_FRAMED);
    EXPECT_EQ(valve->GetNewID(), 3);
    EXPECT_EQ(valve->GetLastCommand(), "VR");
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kValvesWithIdsDevice);
}

TEST_F(PortReadingTest, ModeTwoPositionAnswers) {
    struct Case {
        const char* line;
        uint8_t position;
    };
    // Position 1 comes only from B after a quote that follows the ID and a blank, or from B right
    // after ID and P. A blank before P, an empty name, or A all give 0.
    const Case cases[] = {
        {"3 \"B\r", 1}, {"3 \"A\r", 0}, {"3PA\r", 0}, {"3PB\r", 1}, {"3 PB\r", 0}, {"3P\r", 0}, {"3 \"\r", 0},
    };
    // A first line from ID 3 on port 1 creates the valve the cases then answer for.
    ValveBusLineProcessing(*link, 1, Line("3 x\r"));
    CMultiPosValve* valve = chrom.GetMultiPosValveByPortAndID(1, 3);
    ASSERT_NE(valve, nullptr);
    for (const Case& c : cases) {
        valve->SetLastCommand("CP");
        // Preset before every case so that each case proves its own line wrote both values.
        valve->SetHWPosition(200);
        valve->SetSilenceSeconds(5);
        ValveBusLineProcessing(*link, 1, Line(c.line));
        EXPECT_EQ(valve->GetHWPosition(), c.position) << c.line;
        EXPECT_EQ(valve->GetSilenceSeconds(), 0) << c.line;
        EXPECT_EQ(LineHasBPosition(Line(c.line)), c.position) << c.line;
    }
}

TEST_F(PortReadingTest, ModeTwoVersionWithoutBlankComesAsDateSpareLineAndVersion) {
    // Port 0 here, with ID 5. There is no blank after the ID, so the answers that follow are read
    // as date, spare line and version.
    ValveBusLineProcessing(*link, 0, Line("5x\r"));
    CMultiPosValve* valve = chrom.GetMultiPosValveByPortAndID(0, 5);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->GetVirtualNumber(), 25);
    EXPECT_EQ(valve->GetPhysicalNumber(), 245);  // (25 - 36) modulo 256
    // The trailing semicolon is cut from the date, and the answer step moves to 1.
    ValveBusLineProcessing(*link, 0, Line("501.02.2021;\r"));
    EXPECT_EQ(valve->GetDate(), "01.02.2021");
    EXPECT_EQ(link->GetVrAnswerStep(0), 1);
    ValveBusLineProcessing(*link, 0, Line("5spare\r"));
    EXPECT_EQ(link->GetVrAnswerStep(0), 2);
    // The position count becomes known only when the version line, the last of the three, arrives.
    EXPECT_EQ(valve->IsPosCountKnown(), 0);
    ValveBusLineProcessing(*link, 0, Line("5V3;\r"));
    EXPECT_EQ(valve->GetVersion(), "V3");
    EXPECT_EQ(valve->IsPosCountKnown(), 1);
    EXPECT_EQ(link->GetVrAnswerStep(0), 0);

    // Too short for what is cut from it: empty, nothing outside the line.
    ValveBusLineProcessing(*link, 0, Line("5\r"));
    EXPECT_EQ(valve->GetDate(), "");
}

TEST_F(PortReadingTest, LineIdsAndPrintableLines) {
    struct Case {
        const char* line;
        uint8_t id;
        bool printable;
    };
    const Case cases[] = {
        {"0\r", 0, true}, {"9 a\r", 9, true}, {"7", 100, true}, {"x1\r", 100, true}, {"1\n\r", 1, true},
        {"1\t\r", 1, false}, {"2\x7f\r", 2, false},
    };
    for (const Case& c : cases) {
        // Per the cases, a line without CR or one starting with a non-digit gets ID 100. Newline
        // counts as printable, while tab and DEL do not.
        EXPECT_EQ(LineValveId(Line(c.line)), c.id) << c.line;
        EXPECT_EQ(IsPrintableLine(Line(c.line)), c.printable) << c.line;
    }
}

// Three valves with IDs come up on one port, each answering its version query, and leave with the mode.
TEST_F(PortReadingTest, ThreeValvesWithIdsComeUpAndLeaveWithTheMode) {
    panel.Ports().SetComPortMode(1, 2);
    for (char id : {'0', '1', '2'}) {
        // The first line from each ID creates that valve and makes the unit ask it for its
        // version.
        Send(Far(1), ToBytes(std::string(1, id) + "?\r"));
        Pass();
        ASSERT_EQ(Written(1), std::string(1, id) + "VR\r");
        // Built by appending: g++ 12 takes a long chain of + on temporaries for an out-of-bounds copy.
        std::string answer(1, id);
        // The answer is two lines, each starting with the ID: the version, then the date. For ID 1
        // it is "1 VER-1\r1 2024-01\r".
        answer.append(" VER-").append(1, id).append("\r").append(1, id).append(" 2024-0").append(1, id).append("\r");
        Send(Far(1), ToBytes(answer));
        Pass();
        clock.Advance(1000000);  // the reading thread's pace
    }
    ASSERT_EQ(chrom.GetTapsCount(), 3);
    for (uint8_t id = 0; id < 3; ++id) {
        CMultiPosValve* valve = chrom.GetMultiPosValveByPortAndID(1, id);
        ASSERT_NE(valve, nullptr);
        EXPECT_EQ(valve->GetVersion(), std::string("VER-") + char('0' + id) + " ");
        EXPECT_EQ(valve->GetDate(), std::string("2024-0") + char('0' + id) + " ");
        EXPECT_EQ(valve->IsPosCountKnown(), 1);
        EXPECT_EQ(valve->GetVirtualNumber(), id);
        // Each valve's answer queued its change for source 1.
        EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, ParamAddress{0, valve->GetUniqueNumber(), 163, 0}));
    }

    // Leaving mode two removes all three valves in one pass, each one deferred to the remove list
    // and logged by index.
    panel.Ports().SetComPortMode(1, 0);
    IdlePass();
    EXPECT_EQ(chrom.GetTapsCount(), 0);
    EXPECT_EQ(removeList.Size(), 3u);
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kNoDevice);
    for (int id = 0; id < 3; ++id) {
        EXPECT_TRUE(console.Contains("RemoveTap ii = " + std::to_string(id) + "\n"));
    }
}

TEST_F(PortReadingTest, AccessoryFramesGoToTheHandlerOfTheirType) {
    std::vector<uint8_t> types;
    for (uint8_t type = 0; type < ExtReadRoutes::kFrameTypes; ++type) {
        // Every type gets a handler that checks the port and records the frame's first byte, which
        // is its type.
        link->GetReadRoutes().frameHandlers[type] = [&types](CExtPanel&, uint8_t port, const PeripheralCadr& frame) {
            EXPECT_EQ(port, 3);
            types.push_back(frame.Data[0]);
        };
    }
    Bytes stream;
    for (uint8_t type : {0, 1, 2, 3, 4, 5, 9}) {
        const uint8_t payload[] = {type, 0x11, 0x22};
        PeripheralFrame frame;
        BuildPeripheralFrame(frame, payload, sizeof payload);
        stream.insert(stream.end(), frame.Data, frame.Data + frame.Count());
    }
    // Preset to 7 so that their reset shows accessory frames count as both state and parameter
    // reports.
    link->SetNoStateSec(3, 7);
    link->SetNoParamSec(3, 7);
    Send(Far(3), stream);
    Pass();
    EXPECT_EQ(types, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));  // type 9 has no handler
    EXPECT_EQ(link->GetNoStateSec(3), 0);
    EXPECT_EQ(link->GetNoParamSec(3), 0);
    // Logging depends on the type: the type 4 frame's bytes are printed, while the type 2 frame's
    // bytes are not.
    EXPECT_TRUE(console.Contains("Cadr(Length = 3): 4 11 22 \n"));
    EXPECT_FALSE(console.Contains("Cadr(Length = 3): 2 11 22 \n"));
}

TEST_F(PortReadingTest, Port0AnswersGoToFirmwareLoadingWhileItIsRequested) {
    int frames = 0;
    Bytes answers;
    link->GetReadRoutes().frameHandlers[2] = [&](CExtPanel&, uint8_t, const PeripheralCadr&) { ++frames; };
    link->GetReadRoutes().firmwareAnswers = [&](CExtPanel&, const uint8_t* bytes, size_t n) {
        answers.insert(answers.end(), bytes, bytes + n);
    };
    const uint8_t payload[] = {2, 1};
    PeripheralFrame frame;
    BuildPeripheralFrame(frame, payload, sizeof payload);
    const Bytes bytes(frame.Data, frame.Data + frame.Count());

    // While firmware loading is requested on port 0, the raw bytes go whole to the firmware route
    // and no frame handler runs.
    panel.Ports().SetExtDevProgramming(0, 1);
    Send(Far(0), bytes);
    Pass();
    EXPECT_EQ(answers, bytes);
    EXPECT_EQ(frames, 0);

    panel.Ports().SetExtDevProgramming(0, 0);
    Send(Far(0), bytes);
    Pass();
    EXPECT_EQ(frames, 1);
    // The frame sent after the flag is cleared reached only the type 2 handler, so the firmware
    // bytes did not grow.
    EXPECT_EQ(answers.size(), bytes.size());
}

TEST_F(PortReadingTest, AnAccessoryBurstIsReadInPiecesTheAssemblerTakesWhole) {
    int frames = 0;
    link->GetReadRoutes().frameHandlers[5] = [&](CExtPanel&, uint8_t, const PeripheralCadr&) { ++frames; };
    // 100 frames of 13 bytes: more than the assembler takes in one piece.
    Bytes stream;
    for (uint8_t i = 0; i < 100; ++i) {
        const uint8_t payload[10] = {5, i, 1, 2, 3, 4, 5, 6, 7, 8};
        PeripheralFrame frame;
        BuildPeripheralFrame(frame, payload, sizeof payload);
        stream.insert(stream.end(), frame.Data, frame.Data + frame.Count());
    }
    // Guards the premise that the burst exceeds what the assembler takes in one piece.
    ASSERT_GT(stream.size(), kPeripheralWindow);
    Send(Far(3), stream);
    Pass();
    // A second pass with no wait assembles what the first read left over. Only then must all 100
    // frames have been handled.
    IdlePass();
    EXPECT_EQ(frames, 100);
    EXPECT_FALSE(console.Contains("dropped"));
}

// Without failed starts, Init really starts the reading thread, whose greeting appears on the
// console. Stop is called before the locals go out of scope.
TEST(ExtReadThreadStart, InitStartsTheReadingThreadAndStopEndsItsWait) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(ReadThreadOptions(), clock, console);
    CChromatograph chrom;
    CPanel panel;
    panel.Wiring().chrom = &chrom;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CExtPanel link;
    link.SetPlatform(unit);
    link.Init(&panel, &mainMutex);
    EXPECT_TRUE(console.Contains("ReadThread created!!!\n"));
    ASSERT_TRUE(console.WaitFor("Hello from ReadThread\n"));
    link.Stop();
}

// No handler is set here, so entries go to the one Init binds from the registered dictionaries,
// and a Model= entry changes the model itself.
TEST(ExtReadThreadStart, PcEntriesGoToTheProtocolHandlerBoundByInit) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(ReadThreadOptions(), clock, console);
    CChromatograph chrom;
    CPanel panel;
    NameDictionary names;
    ParamDictionary params;
    RegisterDevTextNames(names);
    RegisterParamDescriptors(params);
    panel.Wiring().devNames = &names;
    panel.Wiring().chrom = &chrom;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CExtPanel link;
    link.SetPlatform(unit);
    link.SetDictionaries(names, params);
    // The threads are held back again so that the test drives the passes. The first pass, with DSR
    // raised, puts port 2 in PC mode, and the second reads the frame.
    unit.SimulatedThreads().FailNextStarts(4);
    link.Init(&panel, &mainMutex);
    unit.SimulatedSerialPorts().SetDsr(CExtPanel::kPortNames[2], true);
    ASSERT_TRUE(link.ExtReadPass(0));
    const Bytes frame = PcFrame("C", "Model=", "5");
    ASSERT_EQ(::write(unit.SimulatedSerialPorts().FarEnd(CExtPanel::kPortNames[2]), frame.data(), frame.size()),
              static_cast<ssize_t>(frame.size()));
    ASSERT_TRUE(link.ExtReadPass(1000));
    EXPECT_EQ(chrom.GetModel(), 5);
}
