#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "services/NetworkSetup.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "pcclient/PcClient.h"
#include "platform/Mutex.h"
#include "platform/Sockets.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"

namespace {

// Only ends a hung run: the discovery thread answers at once, later on a loaded machine under a sanitizer or the
// emulator.
constexpr int kAnswerWaitMillis = 30000;
// Long enough for an answer that is wrongly sent at once to arrive.
constexpr int kSilenceMillis = 200;

// A loopback UDP port free at this moment, for the port that stands for 2012.
uint16_t FreeUdpPort() {
    pcclient::UdpClient probe;
    return probe.Port();
}

platform::sim::SimOptions DiscoveryOptions(uint16_t answerPort) {
    platform::sim::SimOptions options;
    options.dataDir = "/tmp/broadcast-test-unused";
    options.link.listenPort = 0;
    options.link.discoveryPort = 0;
    options.link.answerPort = answerPort;
    return options;
}

// The link over the simulated platform with a model whose info frame can be built. Only the discovery
// thread may run; the reading and listen threads are never started.
class BroadCastTest : public ::testing::Test {
protected:
    BroadCastTest() : answerPort(FreeUdpPort()), unit(DiscoveryOptions(answerPort), clock, console) {
        RegisterDevTextNames(devNames);
        RegisterParamDescriptors(paramNames);
        panel.Wiring().devNames = &devNames;
        panel.Wiring().chrom = &chrom;
        panel.Wiring().network = &unit.GetNetwork();
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        link->SetDictionaries(devNames, paramNames);
    }
    ~BroadCastTest() override { link.reset(); }

    // Init with the discovery thread running or not.
    void Init(bool discoveryThread) {
        unit.SimulatedThreads().FailNextStarts(discoveryThread ? 2 : 3);
        unit.SimulatedThreads().FailStartsOf("WaitProc");
        link->Init(&panel, &mainMutex);
    }
    uint16_t DiscoveryPort() { return unit.GetSockets().LocalPort(link->GetBroadCastSocket()); }

    // The two answers to one request, in any order: the port each came from and its entries.
    std::vector<std::pair<uint16_t, std::vector<pcclient::Entry>>> TwoAnswers(pcclient::UdpClient& pc) {
        std::vector<std::pair<uint16_t, std::vector<pcclient::Entry>>> answers;
        for (int k = 0; k < 2; ++k) {
            uint16_t from = 0;
            const auto datagram = pc.Receive(from, kAnswerWaitMillis);
            if (!datagram) {
                break;
            }
            const auto entries = pcclient::DecodeDatagram(*datagram);
            EXPECT_TRUE(entries.has_value());
            answers.emplace_back(from, entries.value_or(std::vector<pcclient::Entry>{}));
        }
        return answers;
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    uint16_t answerPort;
    platform::sim::SimPlatform unit;
    CChromatograph chrom;
    NameDictionary devNames;
    ParamDictionary paramNames;
    CPanel panel;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    std::unique_ptr<CExtPanel> link;
};

const platform::SocketPeer kLoopbackPc{0x7F000001, 40000};

}  // namespace

TEST_F(BroadCastTest, AnyDatagramDrawsTheInfoFrameFromBothPortsAndOneSecondPassesBeforeTheNext) {
    Init(true);
    pcclient::UdpClient pc;
    ASSERT_TRUE(pc.SendTo(DiscoveryPort(), {}));  // even an empty datagram is a request

    const auto answers = TwoAnswers(pc);
    ASSERT_EQ(answers.size(), 2u);
    std::vector<uint16_t> from{answers[0].first, answers[1].first};
    std::sort(from.begin(), from.end());
    std::vector<uint16_t> expected{DiscoveryPort(), answerPort};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(from, expected);
    for (const auto& [port, entries] : answers) {
        // The simulated eth0 is the loopback address the link binds, where a PC that follows the answer connects.
        EXPECT_EQ(pcclient::InfoFrameFault(entries, "127.0.0.1", "255.0.0.0"), "") << port;
    }

    // A second request within the second waits for the pause to end.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    ASSERT_TRUE(pc.SendTo(DiscoveryPort(), pcclient::ToBytes("?")));
    uint16_t from0 = 0;
    EXPECT_FALSE(pc.Receive(from0, kSilenceMillis).has_value());
    clock.Advance(1000000);
    EXPECT_EQ(TwoAnswers(pc).size(), 2u);
    link->Stop();
}

TEST_F(BroadCastTest, OnlyTheOwnAddressWithLetterRAddsARouteToTheSendersSubnet) {
    Init(false);
    struct Case {
        const char* name;
        platform::SocketPeer sender;
        std::vector<uint8_t> datagram;
        std::vector<platform::Ipv4> routes;
    };
    // 192.168.55.99 is the simulated eth0.
    const Case cases[] = {
        {"remote pc", {0xC0A80311, 2011}, {192, 168, 55, 99, 'r', 0}, {0xC0A80300}},
        {"loopback pc", kLoopbackPc, {192, 168, 55, 99, 'r', 0, 1, 2}, {0x7F000000}},
        {"other address", {0xC0A80311, 2011}, {192, 168, 55, 98, 'r', 0}, {}},
        {"five bytes", {0xC0A80311, 2011}, {192, 168, 55, 99, 'r'}, {}},
        {"other letter", {0xC0A80311, 2011}, {192, 168, 55, 99, 'R', 0}, {}},
    };
    for (const Case& c : cases) {
        platform::sim::SimNetwork network;
        panel.Wiring().network = &network;
        console.Clear();
        link->AnswerDatagram(c.datagram.data(), c.datagram.size(), c.sender);
        std::vector<platform::Ipv4> routes;
        for (const platform::Route& route : network.GetRoutes()) {
            EXPECT_EQ(route.mask, 0xFFFFFF00u) << c.name;
            EXPECT_EQ(route.device, "eth0") << c.name;
            routes.push_back(route.destination);
        }
        EXPECT_EQ(routes, c.routes) << c.name;
        EXPECT_TRUE(console.Contains("Finished: SendInfo\n")) << c.name;  // every request is answered
    }
    panel.Wiring().network = &unit.GetNetwork();
}

// Each new sender network gets a route the unit keeps: eight networks at most, the ninth refused with one
// line, while a network that has its route may still ask again.
TEST_F(BroadCastTest, RouteRequestsAddRoutesToAtMostEightNetworks) {
    Init(false);
    platform::sim::SimNetwork network;
    panel.Wiring().network = &network;
    const uint32_t own = GetInterfaceAddressValue(network, "eth0");
    ASSERT_NE(own, 0u);
    const std::vector<uint8_t> request{static_cast<uint8_t>(own >> 24), static_cast<uint8_t>(own >> 16),
                                       static_cast<uint8_t>(own >> 8), static_cast<uint8_t>(own), 'r', 0};
    std::vector<platform::Ipv4> expected;
    for (uint32_t k = 0; k < 9; ++k) {
        link->AnswerDatagram(request.data(), request.size(), {0x0A000005u | k << 8, 2011});  // 10.0.k.5
        if (k < CExtPanel::kMaxDiscoveryRoutes) {
            expected.push_back(0x0A000000u | k << 8);
        }
    }
    link->AnswerDatagram(request.data(), request.size(), {0x0A000007u, 2011});  // a network already routed

    std::vector<platform::Ipv4> routes;
    for (const platform::Route& route : network.GetRoutes()) {
        routes.push_back(route.destination);
    }
    EXPECT_EQ(routes, expected);
    const auto lines = console.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("AddRoute refused") != std::string::npos; }),
              1);
    EXPECT_TRUE(console.Contains("CExtPanel: AddRoute refused: 10.0.8.0: discovery has added 8 routes already\n"));
    panel.Wiring().network = &unit.GetNetwork();
}

// The simulation never sends a datagram off the host: an answer to a remote sender is refused and only said.
TEST_F(BroadCastTest, AnAnswerToARemoteSenderStaysOnTheHost) {
    Init(false);
    const uint8_t request = 0;
    link->AnswerDatagram(&request, 0, {0xC0A80311, 2011});
    EXPECT_TRUE(console.Contains("sendmsg count_byte = -1 errno = 13"));
    EXPECT_TRUE(console.Contains("Finished: SendInfo\n"));
}
