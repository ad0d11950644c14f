/*
 * Checks the simulated network settings the unit's configuration code talks to, and the sockets it
 * opens. SimNetwork starts from fixed interface settings and judges route changes by the rules the
 * cases below list; ParseSimOptions turns fault and eth0 rows into SimOptions, and SimPlatform
 * builds the network from them, reached through GetNetwork for the unit's view and
 * SimulatedNetwork for a test's knobs. SimSockets keeps datagrams on loopback and lets the unit's
 * TCP port be bound again at once after a stop.
 */
#include "platform/sim/SimNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

namespace {

using platform::Route;
using platform::sim::SimNetwork;

Route MakeRoute(uint32_t destination, uint32_t mask, uint32_t gateway, const char* device) {
    Route route;
    route.destination = destination;
    route.mask = mask;
    route.gateway = gateway;
    // Every route is up; one with a nonzero gateway is also marked as a gateway route, so a zero
    // gateway means a directly reached network.
    route.flags = platform::kRouteUp | (gateway != 0 ? platform::kRouteGateway : 0);
    route.device = device;
    return route;
}

}  // namespace

TEST(SimNetworkTest, StartsAtTheFactorySettings) {
    SimNetwork network;
    uint32_t value = 0;
    std::array<uint8_t, 6> mac{};
    ASSERT_EQ(network.GetAddress("eth0", value), 0);
    // The factory eth0 address, on whose subnet the first route case's gateway 0xC0A837FE lies.
    EXPECT_EQ(value, 0xC0A83763u);
    ASSERT_EQ(network.GetNetmask("usb0", value), 0);
    EXPECT_EQ(value, 0xFFFFFF00u);
    ASSERT_EQ(network.GetHardwareAddress("eth0", mac), 0);
    EXPECT_EQ(mac, (std::array<uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    uint32_t flags = 0;
    ASSERT_EQ(network.GetFlags("eth0", flags), 0);
    EXPECT_EQ(flags, platform::kInterfaceUp | platform::kInterfaceRunning);
    platform::LinkSettings link;
    ASSERT_EQ(network.GetLinkSettings("eth0", link), 0);
    EXPECT_EQ(link.speed, 100u);
    EXPECT_EQ(link.duplex, platform::kDuplexFull);
    EXPECT_TRUE(network.GetRoutes().empty());
    // An interface the simulation lacks, such as eth1, gets ENODEV and no value.
    EXPECT_EQ(network.GetAddress("eth1", value), ENODEV);
}

TEST(SimNetworkTest, JudgesRoutesAsTheKernelDoes) {
    struct Case {
        Route route;
        int result;
    };
    // All cases run in order on one network, so the last two depend on each other: the eighth adds
    // the route and the ninth, identical, gets EEXIST.
    const Case cases[] = {
        {MakeRoute(0, 0, 0xC0A837FE, ""), 0},                           // default via the eth0 subnet
        {MakeRoute(0, 0, 0xC0A80A01, ""), 0},                           // default via the usb0 subnet
        {MakeRoute(0, 0, 0x0A000001, ""), ENETUNREACH},                 // gateway outside every subnet
        {MakeRoute(0, 0, 0xC0A80A01, "eth0"), ENETUNREACH},             // not on the named interface
        {MakeRoute(0xC0A83711, 0xFFFFFF00, 0, "eth0"), EINVAL},          // host bits outside the mask
        {MakeRoute(0xC0A83700, 0xFFFF00FF, 0, "eth0"), EINVAL},          // mask with a hole
        {MakeRoute(0xC0A83700, 0xFFFFFF00, 0, "eth1"), ENODEV},
        {MakeRoute(0xC0A83700, 0xFFFFFF00, 0, "eth0"), 0},
        {MakeRoute(0xC0A83700, 0xFFFFFF00, 0, "eth0"), EEXIST},
    };
    SimNetwork network;
    for (const Case& c : cases) {
        EXPECT_EQ(network.AddRoute(c.route), c.result) << c.route.destination << " " << c.route.gateway;
    }
    // Only the three cases that returned 0 are kept: two default routes and the eth0 network.
    EXPECT_EQ(network.GetRoutes().size(), 3u);
    // A deletion without gateway takes the first default route; then the next.
    EXPECT_EQ(network.DeleteRoute(MakeRoute(0, 0, 0, "")), 0);
    // The first default added, via 0xC0A837FE, is gone and the usb0 one is now first, so deletion
    // follows the order of adding.
    EXPECT_EQ(network.GetRoutes().front().gateway, 0xC0A80A01u);
    EXPECT_EQ(network.DeleteRoute(MakeRoute(0, 0, 0, "")), 0);
    // Only the eth0 network route remains, which a default-route deletion does not match, hence
    // ESRCH.
    EXPECT_EQ(network.DeleteRoute(MakeRoute(0, 0, 0, "")), ESRCH);
    // The same rule as for route masks: a netmask with a hole is refused.
    EXPECT_EQ(network.SetNetmask("eth0", 0xFF00FF00), EINVAL);
}

TEST(SimNetworkTest, FaultKnobsFromTheCommandLine) {
    platform::sim::CaptureConsole console;
    // Each --net-fault flag takes one word and may repeat; the four words set separate fields.
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--net-fault", "notrunning",
                          "--net-fault", "halfduplex", "--net-fault", "nolinksettings", "--net-fault", "noroutes"};
    std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(11, args);
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->network.eth0NotRunning);
    EXPECT_TRUE(options->network.halfDuplex);
    EXPECT_TRUE(options->network.linkSettingsRefused);
    EXPECT_TRUE(options->network.routesRefused);
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform sim(*options, clock, console);
    platform::NetworkSettings& network = sim.GetNetwork();
    uint32_t flags = 0;
    ASSERT_EQ(network.GetFlags("eth0", flags), 0);
    EXPECT_EQ(flags, platform::kInterfaceUp);
    platform::LinkSettings link;
    EXPECT_EQ(network.GetLinkSettings("eth0", link), EOPNOTSUPP);
    // The link is half duplex all the same; with link settings refused, a test reads it through
    // SimulatedNetwork instead of the unit's interface.
    EXPECT_EQ(sim.SimulatedNetwork().GetInterface("eth0").link.duplex, platform::kDuplexHalf);
    // noroutes refuses with EPERM even a route the factory network accepts, the first route case.
    EXPECT_EQ(network.AddRoute(MakeRoute(0, 0, 0xC0A837FE, "")), EPERM);

    const char* wrong[] = {"chromunit", "--data-dir", "/tmp/unit", "--net-fault", "slow"};
    // An unknown fault word makes the whole parse fail.
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, wrong).has_value());
}

TEST(SimNetworkTest, Eth0RowsFromTheCommandLine) {
    platform::sim::CaptureConsole console;
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--eth0-address", "10.1.2.3",
                          "--eth0-netmask", "255.255.0.0", "--eth0-down"};
    std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(8, args);
    ASSERT_TRUE(options.has_value());
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform sim(*options, clock, console);
    platform::NetworkSettings& network = sim.GetNetwork();
    uint32_t value = 0;
    ASSERT_EQ(network.GetAddress("eth0", value), 0);
    EXPECT_EQ(value, 0x0A010203u);
    ASSERT_EQ(network.GetNetmask("eth0", value), 0);
    EXPECT_EQ(value, 0xFFFF0000u);
    ASSERT_EQ(network.GetFlags("eth0", value), 0);
    // --eth0-down clears every flag: neither up nor running.
    EXPECT_EQ(value, 0u);
    // A test plugs the cable back in and brings eth0 up, then pulls the cable again.
    ASSERT_TRUE(sim.SimulatedNetwork().SetInterfaceState("eth0", true, true));
    ASSERT_EQ(network.GetFlags("eth0", value), 0);
    EXPECT_EQ(value, platform::kInterfaceUp | platform::kInterfaceRunning);
    ASSERT_TRUE(sim.SimulatedNetwork().SetInterfaceState("eth0", true, false));
    ASSERT_EQ(network.GetFlags("eth0", value), 0);
    EXPECT_EQ(value, platform::kInterfaceUp);
    EXPECT_FALSE(sim.SimulatedNetwork().SetInterfaceState("eth9", true, true));

    // Three parts, a part over 255, an IPv6 address, a leading zero and the empty string: each
    // must be refused.
    for (const char* wrong : {"10.1.2", "10.1.2.256", "fe80::1", "010.1.2.3", ""}) {
        // Clearing first makes Contains see only this iteration's message.
        console.Clear();
        const char* bad[] = {"chromunit", "--data-dir", "/tmp/unit", "--eth0-address", wrong};
        EXPECT_FALSE(platform::sim::ParseSimOptions(5, bad).has_value()) << wrong;
        EXPECT_TRUE(console.Contains(std::string("--eth0-address: not an IPv4 address: ") + wrong)) << wrong;
        const char* badMask[] = {"chromunit", "--data-dir", "/tmp/unit", "--eth0-netmask", wrong};
        // The netmask row refuses the same strings; its message is not checked.
        EXPECT_FALSE(platform::sim::ParseSimOptions(5, badMask).has_value()) << wrong;
    }
}

// Datagrams of the simulation stay on loopback: a broadcast goes to 127.0.0.1 from the port standing for
// 2012, and a datagram to any other address is refused before it is sent.
TEST(SimNetworkTest, DatagramsStayOnLoopback) {
    // A host socket plays the PC: bound to loopback with port 0, it gets a free port from the
    // kernel, which getsockname reads back.
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const uint16_t pcPort = ntohs(address.sin_port);

    platform::sim::SimSockets sockets(0, 0, 0);
    const int own = sockets.BindUdp(2011);
    ASSERT_GE(own, 0);
    const char text[] = "info";
    for (uint32_t outside : {0xC0A80311u, 0xFFFFFFFFu, 0x0A000001u}) {
        errno = 0;
        // Every non-loopback destination, the all-ones broadcast address included, fails before
        // sending with EACCES.
        EXPECT_EQ(sockets.SendTo(own, text, 4, {outside, pcPort}), -1);
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(sockets.SendTo(own, text, 4, {0x7F000001, pcPort}), 4);
    // The broadcast names eth0's factory address, yet reaches the probe with no option or bind
    // error.
    const platform::BroadcastResult result = sockets.Broadcast(0xC0A83763, pcPort, text, 4);
    EXPECT_EQ(result.optionError, 0);
    EXPECT_EQ(result.bindError, 0);
    EXPECT_EQ(result.sent, 4);
    char buffer[8];
    // Two datagrams wait, the direct send and the broadcast, and both must come from 127.0.0.1.
    for (int k = 0; k < 2; ++k) {
        sockaddr_in from{};
        length = sizeof from;
        EXPECT_EQ(::recvfrom(probe, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length), 4);
        EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    }
    sockets.Close(own);
    ::close(probe);
}

// A stop closes the unit's PC connections first, and their ends hold the TCP port on the host for a minute
// afterwards: the next start binds it at once all the same. A second listener on a port is still refused.
TEST(SimNetworkTest, TheTcpPortBindsAgainAtOnceAfterAStopThatClosedItsConnections) {
    platform::sim::SimSockets before(0, 0, 0);
    const int listening = before.BindTcp(2010);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(before.Listen(listening), 0);
    // LocalPort gives the host port behind 2010; the second SimSockets is handed it, so that its
    // own bind of 2010 lands there too, as the check after the rebind shows.
    const uint16_t port = before.LocalPort(listening);
    platform::sim::SimSockets after(port, 0, 0);
    const int second = after.BindTcp(2010);
    // Either the bind or the listen may be the step that refuses while the first listener is open.
    EXPECT_TRUE(second < 0 || after.Listen(second) != 0);
    after.Close(second);

    const int pc = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ASSERT_EQ(::connect(pc, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    platform::StopToken never;
    // Waits until the listener is readable, that is until the PC's connection is pending, under a
    // stop token nothing ever stops.
    ASSERT_EQ(platform::WaitReadable(listening, never, 5000), platform::WaitResult::Ready);
    std::string peer;
    const int accepted = before.Accept(listening, peer);
    ASSERT_GE(accepted, 0);
    // Closing the accepted end before the PC closes its own puts the unit's side into TCP's
    // TIME_WAIT.
    before.Close(accepted);  // the unit's end closes first
    before.Close(listening);
    char byte = 0;
    // A read of 0 is end of stream: the PC has seen the unit's close.
    EXPECT_EQ(::read(pc, &byte, 1), 0);
    ::close(pc);

    const int rebound = after.BindTcp(2010);
    EXPECT_GE(rebound, 0) << std::strerror(errno);
    EXPECT_EQ(after.Listen(rebound), 0);
    // The rebind gets the very same host port, not a fresh one.
    EXPECT_EQ(after.LocalPort(rebound), port);
    errno = 0;
    EXPECT_EQ(after.Accept(rebound, peer), -1);  // no client waits: the call does not wait for one
    EXPECT_EQ(errno, EAGAIN);
    after.Close(rebound);
}
