#include "link/ExtPanel.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "instrument/Panel.h"
#include "link/ModemLines.h"
#include "model/Chromatograph.h"
#include "model/Door.h"
#include "pcclient/PcClient.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

namespace {

using platform::sim::SimSerialPorts;

platform::sim::SimOptions LoopbackOptions() { return linktest::LoopbackOptions("/tmp/extpanel-test-unused"); }

// The link over the simulated platform: in-memory serial devices, loopback sockets on ephemeral ports and a
// stepped clock. The panel has a model, so connection data can be watched on a door.
class ExtPanelTest : public ::testing::Test {
protected:
    ExtPanelTest() : unit(LoopbackOptions(), clock, console) {
        panel.Wiring().chrom = &chrom;
        door = new CDoor();
        chrom.AddDoor(door);
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
    }
    ~ExtPanelTest() override {
        link.reset();
        for (int fd : clients) {
            ::close(fd);
        }
    }

    SimSerialPorts& Serial() { return unit.SimulatedSerialPorts(); }

    // Init without the reading, listen, discovery and waiting threads, whose steps the test then takes itself.
    void InitStepped() {
        unit.SimulatedThreads().FailNextStarts(4);
        link->Init(&panel, nullptr);
        link->StartListening();
    }

    // A PC connecting over loopback; it waits in the listen backlog until a step takes it.
    int Connect() {
        const int fd = linktest::ConnectLoopback(unit.GetSockets().LocalPort(link->GetListenSocket()));
        EXPECT_GE(fd, 0);
        clients.push_back(fd);
        return fd;
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    CChromatograph chrom;
    CPanel panel;
    CDoor* door = nullptr;
    std::unique_ptr<CExtPanel> link;
    std::vector<int> clients;
};

}  // namespace

TEST_F(ExtPanelTest, InitWithoutOneDeviceOpensTheOthersBindsAndStartsItsThread) {
    Serial().SetMissing("/dev/ttyS4", true);
    link->Init(&panel, nullptr);

    for (int port = 0; port < CExtPanel::kPortCount; ++port) {
        EXPECT_TRUE(console.Contains("3 CExtPanel::CExtPanel " + std::to_string(port) + " 255\n")) << port;
        EXPECT_TRUE(console.Contains("9 CExtPanel::CExtPanel " + std::to_string(port) + " 255\n")) << port;
    }
    EXPECT_TRUE(console.Contains("Port /dev/ttyS4 is't opened!\n"));
    for (const char* device : {"/dev/ttyS3", "/dev/ttyS2", "/dev/ttyGS1"}) {
        EXPECT_TRUE(console.Contains(std::string("Port ") + device + " is opened!\n")) << device;
    }
    EXPECT_EQ(link->GetPortFd(1), -1);
    EXPECT_GE(link->GetPortFd(0), 0);
    EXPECT_GE(link->GetListenSocket(), 0);
    EXPECT_GE(link->GetBroadCastSocket(), 0);
    EXPECT_NE(unit.GetSockets().LocalPort(link->GetListenSocket()), 0);
    EXPECT_TRUE(console.Contains("ReadThread created!!!\n"));
    EXPECT_TRUE(console.Contains("ListenProc created!!!\n"));
    EXPECT_TRUE(console.Contains("BroadCastProc created!!!\n"));
    EXPECT_TRUE(console.Contains("WaitProcThread created!!!\n"));
    EXPECT_EQ(unit.SimulatedThreads().StartCount(), 4);
    ASSERT_TRUE(console.WaitFor("ListenThreadProc: HELLO pid = "));
    ASSERT_TRUE(console.WaitFor("BroadCastThreadProc: HELLO pid = "));
    link->Stop();  // the listen thread waits for a client, the reading thread on the ports; the stop ends both
}

TEST_F(ExtPanelTest, PortSettingsFollowModeAndFirmwareLoading) {
    struct Case {
        uint8_t port;
        uint8_t rsDevice;
        uint8_t programmingPort;  // 4: none
        uint8_t progBaudRate;
        uint32_t baud;
        bool rtsCts;
    };
    const Case cases[] = {
        {2, 1, 4, 0, 9600, false},   {2, 0, 4, 0, 115200, true}, {0, 1, 0, 1, 19200, false},
        {0, 1, 0, 0, 9600, false},   {0, 1, 1, 1, 9600, false},  {1, 0, 4, 0, 9600, false},
        {3, 0, 4, 1, 9600, false},
    };
    unit.SimulatedThreads().FailNextStarts(1);  // no reading thread: the ports are the test's alone
    link->Init(&panel, nullptr);
    for (const Case& c : cases) {
        link->SetRsDevice(c.rsDevice);
        for (uint8_t p = 0; p < 4; ++p) {
            panel.Ports().SetExtDevProgramming(p, p == c.programmingPort ? 1 : 0);
        }
        panel.Ports().SetProgBaudRate(c.progBaudRate);
        console.Clear();
        link->ConfigPort(c.port);
        auto applied = Serial().Applied(CExtPanel::kPortNames[c.port]);
        ASSERT_TRUE(applied.has_value());
        EXPECT_EQ(applied->baud, c.baud) << int(c.port) << " " << int(c.rsDevice);
        EXPECT_EQ(applied->rtsCts, c.rtsCts) << int(c.port);
        EXPECT_EQ(console.Contains("ConfigPort Adv 14\n"), c.baud == 19200);
    }
}

TEST_F(ExtPanelTest, AReopenedPortGetsItsOwnSettingsBack) {
    unit.SimulatedThreads().FailNextStarts(1);  // no reading thread: the ports are the test's alone
    link->Init(&panel, nullptr);
    link->SetRsDevice(0);
    link->ConfigPort(2);
    link->ConfigPort(0);  // configured last, at 9600
    link->ReopenPort(2);
    EXPECT_TRUE(console.Contains("Port /dev/ttyS2 is reopened!\n"));
    EXPECT_EQ(Serial().OpenCount("/dev/ttyS2"), 2);
    auto applied = Serial().Applied("/dev/ttyS2");
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->baud, 115200u);
    EXPECT_TRUE(applied->rtsCts);

    Serial().SetMissing("/dev/ttyS2", true);
    link->ReopenPort(2);
    EXPECT_TRUE(console.Contains("Port /dev/ttyS2 is't opened!\n"));
    EXPECT_EQ(link->GetPortFd(2), -1);
    EXPECT_FALSE(link->WritePort(2, reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(ExtPanelTest, FramesFromSeveralThreadsNeverInterleave) {
    constexpr int kWriters = 4;
    constexpr int kFramesEach = 150;
    unit.SimulatedThreads().FailNextStarts(1);  // no reading thread: the ports are the test's alone
    link->Init(&panel, nullptr);
    const int far = Serial().FarEnd("/dev/ttyS3");

    // The reader takes the bytes in small reads and checks every frame it cuts: a frame broken by another
    // writer's bytes fails its check byte and is lost, so the count and the order show any interleaving.
    std::map<int, int> nextSeq;
    int frames = 0;
    int broken = 0;
    std::thread reader([&] {
        PeripheralCarry carry;
        std::vector<PeripheralCadr> cadrs(kPeripheralCadrs);
        platform::StopToken never;
        uint8_t bytes[300];
        while (frames + broken < kWriters * kFramesEach) {
            // Only ends a hung run: the writers' next bytes come at once, later on a loaded machine.
            if (platform::WaitReadable(far, never, 60000) != platform::WaitResult::Ready) {
                break;
            }
            ssize_t n = ::read(far, bytes, sizeof bytes);
            if (n <= 0) {
                break;
            }
            int count = AssemblePeripheralFrames(carry, bytes, static_cast<size_t>(n), cadrs.data());
            for (int i = 0; i < count; ++i) {
                const PeripheralCadr& cadr = cadrs[i];
                const int writer = cadr.Data[1];
                const int seq = cadr.Data[2] | (cadr.Data[3] << 8);
                bool intact = cadr.Length == 200 && seq == nextSeq[writer];
                for (int k = 4; intact && k < cadr.Length; ++k) {
                    intact = cadr.Data[k] == static_cast<uint8_t>(writer * 37 + seq + k);
                }
                intact ? ++frames : ++broken;
                nextSeq[writer] = seq + 1;
            }
        }
    });
    std::vector<std::thread> writers;
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int seq = 0; seq < kFramesEach; ++seq) {
                PeripheralCadr cadr{};
                cadr.Length = 200;
                cadr.Data[0] = 3;
                cadr.Data[1] = static_cast<uint8_t>(w);
                cadr.Data[2] = static_cast<uint8_t>(seq);
                cadr.Data[3] = static_cast<uint8_t>(seq >> 8);
                for (int k = 4; k < 200; ++k) {
                    cadr.Data[k] = static_cast<uint8_t>(w * 37 + seq + k);
                }
                failures[w] += link->SendPeripheralFrame(0, cadr) ? 0 : 1;
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    reader.join();
    EXPECT_EQ(frames, kWriters * kFramesEach);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
}

TEST_F(ExtPanelTest, WithOneConnectionAllowedASecondClientWaitsUntilTheFirstLeaves) {
    InitStepped();
    Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    EXPECT_GE(link->GetPortFd(4), 0);
    EXPECT_EQ(link->IsSocketConnected(0), 1);
    EXPECT_EQ(panel.Connections().IsConnected(), 1);

    Connect();
    EXPECT_FALSE(link->CreateClientSocket());  // in the backlog
    EXPECT_EQ(link->GetPortFd(5), -1);
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 1);

    link->CloseSocket(4);
    EXPECT_EQ(link->GetPortFd(4), -1);
    EXPECT_EQ(panel.Connections().IsConnected(), 0);
    EXPECT_EQ(panel.Connections().GetClientConnection(0), 0);
    ASSERT_TRUE(link->CreateClientSocket());
    EXPECT_GE(link->GetPortFd(4), 0);
    EXPECT_EQ(link->GetPortCompNumber(4), 0);
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 1);
}

TEST_F(ExtPanelTest, TwoClientsAndASerialPcGetNumbersZeroOneTwo) {
    panel.Connections().SetMaxCompConnections(2);
    InitStepped();
    const int threadsBefore = unit.SimulatedThreads().StartCount();
    Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    EXPECT_TRUE(link->IsStageCadrThreadStarted());
    EXPECT_TRUE(link->IsPeriferyThreadStarted());
    EXPECT_EQ(unit.SimulatedThreads().StartCount(), threadsBefore + 2);
    EXPECT_EQ(panel.Connections().GetMainUser(), 1);
    Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    EXPECT_EQ(unit.SimulatedThreads().StartCount(), threadsBefore + 2);  // later peers start nothing

    EXPECT_EQ(link->GetPortCompNumber(4), 0);
    EXPECT_EQ(link->GetPortCompNumber(5), 1);
    EXPECT_EQ(link->GetPortCompSlot(5), 2);
    EXPECT_EQ(panel.Connections().GetClientConnection(0), 1);
    EXPECT_EQ(panel.Connections().GetClientConnection(1), 2);
    EXPECT_EQ(panel.Connections().GetClientAddress(1), "127.0.0.1");
    EXPECT_EQ(panel.Connections().GetMainUser(), 1);  // the second client does not take it
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 2);
    EXPECT_FALSE(link->CanAcceptClient());

    link->SetRsDevice(0);
    link->SetRsConnected(1);
    link->SetCompNumber(2);
    EXPECT_EQ(link->GetPortCompNumber(2), 2);
    EXPECT_TRUE(link->IsCompConnected(2));

    link->SetRsConnected(0);
    EXPECT_EQ(link->GetPortCompSlot(2), 0);
    EXPECT_EQ(panel.Connections().IsConnected(), 1);  // the TCP clients are still there
}

TEST_F(ExtPanelTest, AClientFromTheSameAddressKeepsItsConnectionData) {
    InitStepped();
    auto pair = [this] {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        clients.push_back(ends[1]);
        return ends[0];
    };
    struct Step {
        const char* address;
        uint32_t keptValues;  // the door's values still held for connection 0 after the client is taken
    };
    const Step steps[] = {{"127.0.0.2", 1}, {"127.0.0.2", 2}, {"127.0.0.3", 0}};
    door->PushValue(7);
    link->TakeClient(pair(), "127.0.0.2");
    EXPECT_EQ(door->GetValueCount(0), 0u);  // the number had no address yet
    for (const Step& step : steps) {
        link->CloseSocket(4);
        door->PushValue(7);
        link->TakeClient(pair(), step.address);
        EXPECT_EQ(link->GetPortCompNumber(4), 0);
        EXPECT_EQ(door->GetValueCount(0), step.keptValues) << step.address;
        EXPECT_EQ(link->GetClientAddress(0), step.address);
    }
}

// The listen step waits for a TCP client without the main mutex; the serial PC may take the last slot
// meanwhile. The client that ended the wait then stays in the backlog until there is room again.
TEST_F(ExtPanelTest, AClientArrivingAfterTheSerialPcTookTheLastSlotStaysWaiting) {
    panel.Connections().SetMaxCompConnections(2);
    InitStepped();
    Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    Connect();  // the step's wait would end now
    link->SetRsDevice(0);
    link->SetRsConnected(1);

    EXPECT_FALSE(link->TakeWaitingClient());
    EXPECT_EQ(link->GetPortFd(5), -1);
    EXPECT_EQ(link->IsSocketConnected(1), 0);
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 1);

    link->SetRsConnected(0);
    EXPECT_TRUE(link->TakeWaitingClient());
    EXPECT_GE(link->GetPortFd(5), 0);
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 2);
}

TEST_F(ExtPanelTest, AnAddressChangeClosesEveryTcpClientAtTheNextStep) {
    panel.Connections().SetMaxCompConnections(2);
    InitStepped();
    const int first = Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    const int second = Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    Connect();  // waits, so the step goes on to take it once the others are gone

    panel.Addresses().SetEtherReConnect();
    ASSERT_TRUE(link->CreateClientSocket());
    EXPECT_TRUE(console.Contains("CreateClientSocket close 1\n"));
    EXPECT_TRUE(console.Contains("CreateClientSocket close 2\n"));
    EXPECT_EQ(panel.Addresses().IsEtherReConnect(), 0);
    char byte = 0;
    EXPECT_EQ(::read(first, &byte, 1), 0);  // closed by the unit
    EXPECT_EQ(::read(second, &byte, 1), 0);
    EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 1);
    EXPECT_EQ(link->GetPortCompNumber(4), 0);
    EXPECT_EQ(link->GetPortFd(5), -1);
}

TEST_F(ExtPanelTest, AFailedSendingThreadStartIsRetriedAlone) {
    unit.SimulatedThreads().FailNextStarts(5);  // the reading, listen, discovery and waiting threads, the PC sending thread
    link->Init(&panel, nullptr);
    link->PrepareConnection(0);
    EXPECT_TRUE(console.Contains("StageCadrSendingThread not created(((\n"));
    EXPECT_FALSE(link->IsStageCadrThreadStarted());
    EXPECT_TRUE(link->IsPeriferyThreadStarted());
    EXPECT_EQ(unit.SimulatedThreads().StartCount(), 1);

    link->PrepareConnection(1);
    EXPECT_TRUE(link->IsStageCadrThreadStarted());
    EXPECT_EQ(unit.SimulatedThreads().StartCount(), 2);
    ASSERT_TRUE(clock.WaitForSleepers(2));
    clock.Advance(1000000);
    ASSERT_TRUE(clock.WaitForSleepers(2));
}

TEST_F(ExtPanelTest, WritingToAClientThatHasGoneFailsWithoutEndingTheProgram) {
    InitStepped();
    const int client = Connect();
    ASSERT_TRUE(link->CreateClientSocket());
    ::close(client);
    clients.pop_back();
    const uint8_t bytes[16] = {};
    bool failed = false;
    for (int i = 0; i < 10 && !failed; ++i) {
        failed = !link->WritePort(4, bytes, sizeof bytes);
    }
    EXPECT_TRUE(failed);
}

TEST_F(ExtPanelTest, PcCarriesAreKeptPerPort) {
    EXPECT_NE(link->GetCompCarry(2), link->GetCompCarry(4));
    EXPECT_NE(link->GetCompCarry(4), link->GetCompCarry(5));
    EXPECT_EQ(link->GetCompCarry(0), nullptr);
    link->GetCompCarry(4)->Length = 5;
    link->GetCompCarry(4)->InFrame = true;
    link->PrepareConnection(4);
    EXPECT_EQ(link->GetCompCarry(4)->Length, 0u);
    EXPECT_FALSE(link->GetCompCarry(4)->InFrame);

    link->GetCompCarry(2)->Length = 5;
    link->SetRsConnected(0);  // the serial PC left
    EXPECT_EQ(link->GetCompCarry(2)->Length, 0u);
}

TEST(ModemLinesTest, FailedRequestsReadOffAndDtrIsInverted) {
    platform::sim::CaptureConsole console;
    SimSerialPorts ports;
    const int fd = ports.Open("/dev/ttyS2");
    ASSERT_GE(fd, 0);

    EXPECT_EQ(SetDtr(ports, fd, 0), 0);
    EXPECT_TRUE(ports.IsDtr("/dev/ttyS2"));
    EXPECT_EQ(SetDtr(ports, fd, 1), 0);
    EXPECT_FALSE(ports.IsDtr("/dev/ttyS2"));

    struct Case {
        bool dsr, cd, fails;
        bool readDsr, readCd;
    };
    const Case cases[] = {
        {false, false, false, false, false}, {true, false, false, true, false}, {false, true, false, false, true},
        {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        ports.SetDsr("/dev/ttyS2", c.dsr);
        ports.SetCd("/dev/ttyS2", c.cd);
        ports.SetModemFails("/dev/ttyS2", c.fails);
        EXPECT_EQ(GetDsr(ports, fd), c.readDsr) << c.dsr << c.cd << c.fails;
        EXPECT_EQ(GetCd(ports, fd), c.readCd) << c.dsr << c.cd << c.fails;
    }
    EXPECT_FALSE(GetDsr(ports, -1));
    EXPECT_FALSE(GetCd(ports, -1));
    EXPECT_EQ(SetDtr(ports, -1, 0), -1);
    ports.Close(fd);
}

// On the instrument the link is a global that outlives the platform: once stopped, its destructor touches
// nothing of the platform, and the stop itself closed every port and socket.
TEST(ExtPanelStopTest, AStoppedLinkOutlivesItsPlatform) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    auto unit = std::make_unique<platform::sim::SimPlatform>(LoopbackOptions(), clock, console);
    CChromatograph chrom;
    CPanel panel;
    panel.Wiring().chrom = &chrom;
    CExtPanel link;
    link.SetPlatform(*unit);
    link.Init(&panel, nullptr);
    ASSERT_GE(link.GetListenSocket(), 0);
    ASSERT_GE(link.GetPortFd(0), 0);
    link.Stop();
    EXPECT_EQ(link.GetListenSocket(), -1);
    EXPECT_EQ(link.GetBroadCastSocket(), -1);
    for (int port = 0; port < CExtPanel::kPortCount; ++port) {
        EXPECT_EQ(link.GetPortFd(port), -1) << port;
    }
    unit.reset();
}

namespace {

// A TCP socket of the test listening on an ephemeral loopback port, so the port is taken; -1 on failure.
int TakenTcpLoopbackPort(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

size_t CountConsoleLinesWith(const platform::sim::CaptureConsole& console, const std::string& piece) {
    const auto lines = console.Lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(piece) != std::string::npos;
    }));
}

}  // namespace

// Once the link listens it says where, in one line: the address, the TCP port and the discovery ports; a
// discovery port that cannot be bound is named with the reason.
TEST(ExtPanelListenTest, OneLineSaysWhereTheLinkListens) {
    pcclient::UdpClient holder;  // keeps a UDP port taken
    struct Case {
        const char* name;
        bool discoveryTaken;
        uint16_t answerPort;
        const char* answers;
    };
    const Case cases[] = {
        {"every port free", false, 0, "a free UDP port"},
        {"discovery port taken", true, 40123, "UDP port 40123"},
    };
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        platform::sim::ManualClock clock;
        platform::sim::SimOptions options = LoopbackOptions();
        options.link.discoveryPort = c.discoveryTaken ? holder.Port() : 0;
        options.link.answerPort = c.answerPort;
        platform::sim::SimPlatform unit(options, clock, console);
        CChromatograph chrom;
        CPanel panel;
        panel.Wiring().chrom = &chrom;
        CExtPanel link;
        link.SetPlatform(unit);
        unit.SimulatedThreads().FailNextStarts(4);
        link.Init(&panel, nullptr);
        ASSERT_TRUE(link.StartListening()) << c.name;

        const std::string discovery =
            c.discoveryTaken ? std::to_string(holder.Port()) + " cannot be bound (" + std::strerror(EADDRINUSE) + ")"
                             : std::to_string(unit.GetSockets().LocalPort(link.GetBroadCastSocket()));
        const std::string expected = "Link listening on 127.0.0.1: PC TCP port " +
                                     std::to_string(unit.GetSockets().LocalPort(link.GetListenSocket())) +
                                     ", discovery UDP port " + discovery + ", answers from " + c.answers + "\n";
        EXPECT_TRUE(console.Contains(expected)) << c.name << "\n" << console.Text();
        EXPECT_EQ(CountConsoleLinesWith(console, "Link listening on "), 1u) << c.name;
        link.Stop();
    }
}

// A TCP port still taken at start (a restart while the host holds it) is tried again every few seconds of
// the unit's clock; the listening line says so at once; once the port frees, the link listens, says where
// and serves a PC.
TEST(ExtPanelListenTest, ABusyTcpPortIsTriedAgainUntilItFreesAndThenAPcIsServed) {
    uint16_t port = 0;
    int holder = TakenTcpLoopbackPort(port);
    ASSERT_GE(holder, 0);
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimOptions options = LoopbackOptions();
    options.link.listenPort = port;
    platform::sim::SimPlatform unit(options, clock, console);
    CChromatograph chrom;
    CPanel panel;
    panel.Wiring().chrom = &chrom;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CExtPanel link;
    link.SetPlatform(unit);
    unit.SimulatedThreads().FailStartsOf("WaitProc");  // only the listen thread sleeps on the clock
    link.Init(&panel, &mainMutex);  // with its reading, listen and discovery threads

    // The listening line comes at once and names the port that cannot be bound.
    const std::string busy = "Link listening on 127.0.0.1: PC TCP port " + std::to_string(port) +
                             " cannot be bound (" + std::strerror(EADDRINUSE) +
                             "), tried again every 3 s, discovery UDP port " +
                             std::to_string(unit.GetSockets().LocalPort(link.GetBroadCastSocket())) + ", answers from ";
    ASSERT_TRUE(console.WaitFor(busy)) << console.Text();
    ASSERT_TRUE(clock.WaitForSleepers(1));  // the listen thread, between two tries
    clock.Advance(CExtPanel::kListenRetryMicros);
    ASSERT_TRUE(clock.WaitForSleepers(1));  // tried again, still taken
    EXPECT_EQ(CountConsoleLinesWith(console, "Link listening on "), 1u);

    ::close(holder);
    clock.Advance(CExtPanel::kListenRetryMicros);
    // Once it listens the line comes again, with the port's number.
    ASSERT_TRUE(console.WaitFor("Link listening on 127.0.0.1: PC TCP port " + std::to_string(port) + ","));
    EXPECT_EQ(CountConsoleLinesWith(console, "cannot be bound"), 1u);
    EXPECT_EQ(CountConsoleLinesWith(console, "Link listening on "), 2u);
    const int pc = linktest::ConnectLoopback(port);
    ASSERT_GE(pc, 0);
    EXPECT_TRUE(console.WaitFor("cntOpenedSocks_ = 1\n"));
    EXPECT_EQ(link.IsSocketConnected(0), 1);
    link.Stop();
    ::close(pc);
}
