// The network set-up routines and the panel's addresses and gateway, on the simulated network.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "model/MessageQueue.h"
#include "services/NetworkSetup.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimNetwork.h"

namespace {

using platform::Route;
using platform::sim::SimNetwork;
using platform::sim::SimNetworkSetup;

constexpr uint32_t kGateway1 = 0xC0A83701;  // 192.168.55.1

// Builds a default route through `gateway`, flagged up and via a gateway. It relies on a default
// Route having zero destination and mask, which is what lets DefaultGateways count it.
Route DefaultVia(uint32_t gateway) {
    Route route;
    route.gateway = gateway;
    route.flags = platform::kRouteUp | platform::kRouteGateway;
    return route;
}

// Pops records until the count reads zero, so each check sees only the messages posted since the
// previous drain. What PopMessageRecord returns is the record that is kept.
std::vector<MessageRecord> DrainQueue(PanelQueue& queue) {
    std::vector<MessageRecord> records;
    while (GetMessageCount(queue) > 0) {
        MessageRecord record;
        records.push_back(PopMessageRecord(queue, record));
    }
    return records;
}

// The panel is wired to the network, chromatograph and queue held here. Build may run again inside
// a test to swap in a differently set-up network, and it rewires all three each time.
class PanelNetworkTest : public ::testing::Test {
protected:
    // The panel holds only pointers to these members. They are declared before `panel`, so they
    // are destroyed after it and outlive its use of them.
    void Build(const SimNetworkSetup& setup) {
        network = std::make_unique<SimNetwork>(setup);
        panel.Wiring().network = network.get();
        panel.Wiring().chrom = &chrom;
        panel.Wiring().panelQueue = &queue;
    }
    void SetUp() override { Build({}); }

    // A route with zero destination and mask is a default route. The gateways come back in
    // GetRoutes order, and the tests expect the newly set one last.
    std::vector<uint32_t> DefaultGateways() const {
        std::vector<uint32_t> gateways;
        for (const Route& route : network->GetRoutes()) {
            if (route.destination == 0 && route.mask == 0) {
                gateways.push_back(route.gateway);
            }
        }
        return gateways;
    }

    // Declared first, so it is constructed before the network and panel. The tests read what was
    // printed through Text, Lines and Contains.
    platform::sim::CaptureConsole console;
    std::unique_ptr<SimNetwork> network;
    CChromatograph chrom;
    PanelQueue queue;
    CPanel panel;
};

}  // namespace

// Each case stacks `stacked` default routes through consecutive gateways, starting at kGateway1.
// Setting the gateway removes at most ten of them, so with 11 stacked one old route survives next
// to the new one.
TEST_F(PanelNetworkTest, GatewayReplacesEveryStackedDefaultRouteUpToTen) {
    struct Case {
        int stacked;
        size_t left;  // old default routes that survive
    };
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{10, 0}, Case{11, 1}}) {
        SimNetworkSetup setup;
        for (int i = 0; i < c.stacked; ++i) {
            setup.routes.push_back(DefaultVia(kGateway1 + static_cast<uint32_t>(i)));
        }
        Build(setup);
        panel.SetDefaultGateway("192.168.55.254", 1);
        const std::vector<uint32_t> gateways = DefaultGateways();
        ASSERT_EQ(gateways.size(), c.left + 1) << c.stacked;
        EXPECT_EQ(gateways.back(), 0xC0A837FEu) << c.stacked;
        EXPECT_EQ(panel.Addresses().GetGateway(), "192.168.55.254");
        // Exactly one record is posted per case. Its source is 0 and its number is the
        // chromatograph's unique number, and the accepted change posts code 1433.
        const std::vector<MessageRecord> messages = DrainQueue(queue);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].code, 1433u);
        EXPECT_EQ(messages[0].source, 0u);
        EXPECT_EQ(messages[0].number, chrom.GetUniqueNumber());
    }
}

TEST_F(PanelNetworkTest, RefusedGatewayLeavesNoGatewayTextAndPutsThePreviousRouteBack) {
    panel.SetDefaultGateway("192.168.55.1", 0);
    EXPECT_TRUE(DrainQueue(queue).empty());  // the start-up call posts nothing
    for (uint8_t notify : {0, 1}) {
        panel.SetDefaultGateway("192.168.55.1", 0);
        // Outside every connected subnet.
        panel.SetDefaultGateway("10.1.2.3", notify);
        EXPECT_EQ(panel.Addresses().GetGateway(), "0.0.0.0");
        EXPECT_EQ(DefaultGateways(), std::vector<uint32_t>{kGateway1});
        const std::vector<MessageRecord> messages = DrainQueue(queue);
        // With notify 0 nothing is posted and with 1 one record is, so the count equals the flag.
        ASSERT_EQ(messages.size(), notify) << int(notify);
        if (notify != 0) {
            EXPECT_EQ(messages[0].code, 1434u);
        }
    }
}

// The texts are empty, three parts, five parts, a part with a leading zero, letters, and a part
// over 255. Each leaves the stored text and the route as they were, yet still posts 1434 when
// notify is set.
TEST_F(PanelNetworkTest, GatewayTextThatIsNoAddressTouchesNoRoute) {
    panel.SetDefaultGateway("192.168.55.1", 0);
    for (const char* text : {"", "192.168.55", "192.168.55.1.1", "192.168.055.1", "gateway", "192.168.55.256"}) {
        panel.SetDefaultGateway(text, 1);
        EXPECT_EQ(panel.Addresses().GetGateway(), "192.168.55.1") << text;
        EXPECT_EQ(DefaultGateways(), std::vector<uint32_t>{kGateway1}) << text;
        const std::vector<MessageRecord> messages = DrainQueue(queue);
        ASSERT_EQ(messages.size(), 1u) << text;
        EXPECT_EQ(messages[0].code, 1434u);
    }
}

TEST_F(PanelNetworkTest, RouteRequestsRefusedEndInTheErrorMessage) {
    SimNetworkSetup setup;
    setup.routesRefused = true;
    Build(setup);
    panel.SetDefaultGateway("192.168.55.254", 1);
    EXPECT_EQ(panel.Addresses().GetGateway(), "0.0.0.0");
    const std::vector<MessageRecord> messages = DrainQueue(queue);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].code, 1434u);
}

// The last argument picks which stored text is kept, here 0 for eth0's address and 1 for its
// netmask. A text is stored only after it parses as an address.
TEST_F(PanelNetworkTest, InterfaceTextsAreKeptOnlyForAddresses) {
    panel.SetInterfaceAddress("eth0", "10.0.0.7", 0);
    panel.SetInterfaceNetmask("eth0", "255.0.0.0", 1);
    EXPECT_EQ(GetInterfaceAddress(*network, "eth0"), "10.0.0.7");
    EXPECT_EQ(GetInterfaceNetmask(*network, "eth0"), "255.0.0.0");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(0), "10.0.0.7");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(1), "255.0.0.0");
    // A text that is no address changes neither the interface nor the stored text.
    panel.SetInterfaceAddress("eth0", "ten.0.0.8", 0);
    // The trailing space alone is enough to make this text no address.
    panel.SetInterfaceNetmask("eth0", "255.0.0.0 ", 1);
    EXPECT_EQ(GetInterfaceAddress(*network, "eth0"), "10.0.0.7");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(0), "10.0.0.7");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(1), "255.0.0.0");
    EXPECT_TRUE(console.Contains("SetInterfaceParam: not an address: ten.0.0.8\n"));
    // An index past the four texts stores nothing.
    panel.SetInterfaceAddress("usb0", "192.168.11.5", 4);
    EXPECT_EQ(GetInterfaceAddress(*network, "usb0"), "192.168.11.5");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(4), "");
}

// Successful reads print nothing. Across the four reads of wlan0, exactly one error line reaches
// the console.
TEST_F(PanelNetworkTest, InterfaceReaders) {
    EXPECT_EQ(GetInterfaceAddress(*network, "eth0"), "192.168.55.99");
    EXPECT_EQ(GetInterfaceNetmask(*network, "usb0"), "255.255.255.0");
    EXPECT_EQ(GetInterfaceAddressValue(*network, "eth0"), 0xC0A83763u);
    EXPECT_EQ(GetInterfaceThirdOctet(*network, "usb0"), 10);
    EXPECT_EQ(GetMacAddress(*network, "eth0"), "001A:2B3C:4D5E");
    EXPECT_TRUE(IsEth0Running(*network));
    EXPECT_EQ(console.Text(), "");
    // A missing interface reads as zeros.
    EXPECT_EQ(GetInterfaceAddress(*network, "wlan0"), "0.0.0.0");
    EXPECT_EQ(GetInterfaceNetmask(*network, "wlan0"), "0.0.0.0");
    EXPECT_EQ(GetInterfaceThirdOctet(*network, "wlan0"), 0);
    EXPECT_EQ(GetMacAddress(*network, "wlan0"), "0000:0000:0000");
    EXPECT_EQ(console.Text(), "CPanel: Get addr error\n");
}

TEST_F(PanelNetworkTest, AddRouteRoutesThePcsSubnetThroughEth0) {
    EXPECT_TRUE(AddRoute(*network, "192.168.55.17"));
    // A second PC of the same subnet adds nothing.
    EXPECT_TRUE(AddRoute(*network, "192.168.55.18"));
    const std::vector<Route> routes = network->GetRoutes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].destination, 0xC0A83700u);
    EXPECT_EQ(routes[0].mask, 0xFFFFFF00u);
    EXPECT_EQ(routes[0].gateway, 0u);
    EXPECT_EQ(routes[0].device, "eth0");
    EXPECT_EQ(console.Text(), "CExtPanel: AddRoute\nCExtPanel: AddRoute\n");
}

// The refused texts are the zero address, two multicast addresses, broadcast, a three-part text
// and the empty text. Each prints the refusal with its text and adds no route; once the network
// refuses routes, a valid address fails with the SIOCADDRT line.
TEST_F(PanelNetworkTest, AddRouteRefusesAddressesNoPcHas) {
    for (const char* address : {"0.0.0.0", "224.0.0.1", "239.255.255.250", "255.255.255.255", "192.168.1", ""}) {
        console.Clear();
        EXPECT_FALSE(AddRoute(*network, address)) << address;
        EXPECT_TRUE(console.Contains(std::string("CExtPanel: AddRoute refused: ") + address + "\n")) << address;
    }
    EXPECT_TRUE(network->GetRoutes().empty());
    network->SetRoutesRefused(true);
    console.Clear();
    EXPECT_FALSE(AddRoute(*network, "192.168.3.17"));
    EXPECT_TRUE(console.Contains("SIOCADDRT failed , ret-> -1 1 "));
}

// With eth0 up but not running, calls alternate on `toggle`. At 0 the flags check writes the flags
// twice, down then up, and sets toggle to 1; at 1 the settings check writes no flags and sets it
// back to 0, which gives 2, 2, 4, 4, 6 writes over five calls.
TEST_F(PanelNetworkTest, CheckEth0AlternatesBetweenFlagsAndSettings) {
    SimNetworkSetup setup;
    setup.eth0NotRunning = true;
    Build(setup);
    uint8_t toggle = 0;
    const size_t expectedWrites[] = {2, 2, 4, 4, 6};
    for (size_t call = 0; call < std::size(expectedWrites); ++call) {
        CheckEth0(*network, toggle);
        EXPECT_EQ(network->GetInterface("eth0").flagWrites.size(), expectedWrites[call]) << call;
        EXPECT_EQ(toggle, call % 2 == 0 ? 1 : 0) << call;
    }
    // Taken down once and up again once on each flags check.
    const std::vector<uint32_t> writes = network->GetInterface("eth0").flagWrites;
    EXPECT_EQ(writes[0] & platform::kInterfaceUp, 0u);
    EXPECT_NE(writes[1] & platform::kInterfaceUp, 0u);
    EXPECT_TRUE(network->GetInterface("eth0").up);
    // Three lines over the five calls, the first being the down-up notice. Taking eth0 down and up
    // leaves the simulated link not running.
    EXPECT_EQ(console.Lines().size(), 3u);
    EXPECT_EQ(console.Lines()[0], "CheckEth0 : Try to down up interface");
    EXPECT_FALSE(IsEth0Running(*network));
}

// Starting at toggle 1 runs the settings check. A half-duplex link is rewritten to speed 100 and
// full duplex, with every other field kept from `before`.
TEST_F(PanelNetworkTest, HalfDuplexBecomesFastFullDuplexKeepingTheRest) {
    SimNetworkSetup setup;
    setup.halfDuplex = true;
    Build(setup);
    platform::LinkSettings before = network->GetInterface("eth0").link;
    uint8_t toggle = 1;
    CheckEth0(*network, toggle);
    EXPECT_EQ(toggle, 0);
    platform::LinkSettings expected = before;
    expected.speed = 100;
    expected.duplex = platform::kDuplexFull;
    EXPECT_EQ(network->GetInterface("eth0").link, expected);
    // A healthy running link is left alone by both checks.
    CheckEth0(*network, toggle);
    CheckEth0(*network, toggle);
    EXPECT_TRUE(network->GetInterface("eth0").flagWrites.empty());
    EXPECT_EQ(console.Text(), "");
}

// The first call, at toggle 0, does the flags check and moves to 1. From then on each call stays
// at 1 and prints the settings refusal, so the flags are written only during that first call.
TEST_F(PanelNetworkTest, RefusedSettingsKeepTheCheckOnTheSettingsSide) {
    SimNetworkSetup setup;
    setup.linkSettingsRefused = true;
    setup.eth0NotRunning = true;
    Build(setup);
    uint8_t toggle = 0;
    CheckEth0(*network, toggle);
    console.Clear();
    for (int call = 0; call < 3; ++call) {
        CheckEth0(*network, toggle);
        EXPECT_EQ(toggle, 1);
    }
    EXPECT_EQ(console.Text(), "Cannot get device settings\nCannot get device settings\nCannot get device settings\n");
    // The up-but-not-running check is no longer made.
    EXPECT_EQ(network->GetInterface("eth0").flagWrites.size(), 2u);
}

// A CPanel with no wiring still answers: its network reads zeros, eth0 is not running, and setting
// a gateway leaves 0.0.0.0.
TEST_F(PanelNetworkTest, AbsentNetworkReadsZerosAndRefusesRoutes) {
    CPanel unwired;
    platform::NetworkSettings& absent = unwired.GetNetwork();
    EXPECT_EQ(GetInterfaceAddress(absent, "eth0"), "0.0.0.0");
    EXPECT_FALSE(IsEth0Running(absent));
    unwired.SetDefaultGateway("192.168.55.254", 0);
    EXPECT_EQ(unwired.Addresses().GetGateway(), "0.0.0.0");
}

namespace {

// A network whose route requests cannot even be made, and whose driver reads the link settings but
// refuses to change them.
class BrokenNetwork : public SimNetwork {
public:
    // Route requests return kNoSocket and writing link settings returns EIO. Reading settings is
    // left to SimNetwork.
    explicit BrokenNetwork(const SimNetworkSetup& setup) : SimNetwork(setup) {}

protected:
    int DoAddRoute(const Route&) override { return kNoSocket; }
    int DoDeleteRoute(const Route&) override { return kNoSocket; }
    int DoSetLinkSettings(const std::string&, const platform::LinkSettings&) override { return EIO; }
};

}  // namespace

// Every route call fails and prints "socket is -1". AddRoute first prints its own line, so its
// line comes just before the third socket line.
TEST(NetworkSetupTest, RouteRequestsWithoutSocketFail) {
    platform::sim::CaptureConsole console;
    BrokenNetwork network({});
    EXPECT_FALSE(DelDefaultRoute(network));
    EXPECT_FALSE(AddDefaultRoute(network, "192.168.55.254"));
    EXPECT_FALSE(AddRoute(network, "192.168.55.17"));
    EXPECT_EQ(console.Text(), "socket is -1\nsocket is -1\nCExtPanel: AddRoute\nsocket is -1\n");
}

// Reading the half-duplex settings succeeds but writing them fails. The check prints the error
// number with std::strerror's text and keeps toggle at 1, so the next call checks the settings
// again.
TEST(NetworkSetupTest, RefusedSettingsWriteKeepsTheCheckOnTheSettingsSide) {
    platform::sim::CaptureConsole console;
    SimNetworkSetup setup;
    setup.halfDuplex = true;
    BrokenNetwork network(setup);
    uint8_t toggle = 1;
    CheckEth0(network, toggle);
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(console.Text(), std::string("Options Cannot get device settings 5 ") + std::strerror(EIO) + " \n");
}
