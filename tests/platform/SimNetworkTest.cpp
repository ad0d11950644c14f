#include "platform/sim/SimNetwork.h"

#include <gtest/gtest.h>

#include <cerrno>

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
    EXPECT_EQ(network.GetAddress("eth1", value), ENODEV);
}

TEST(SimNetworkTest, JudgesRoutesAsTheKernelDoes) {
    struct Case {
        Route route;
        int result;
    };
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
    EXPECT_EQ(network.GetRoutes().size(), 3u);
    // A deletion without gateway takes the first default route; then the next.
    EXPECT_EQ(network.DeleteRoute(MakeRoute(0, 0, 0, "")), 0);
    EXPECT_EQ(network.GetRoutes().front().gateway, 0xC0A80A01u);
    EXPECT_EQ(network.DeleteRoute(MakeRoute(0, 0, 0, "")), 0);
    EXPECT_EQ(network.DeleteRoute(MakeRoute(0, 0, 0, "")), ESRCH);
    EXPECT_EQ(network.SetNetmask("eth0", 0xFF00FF00), EINVAL);
}

TEST(SimNetworkTest, FaultKnobsFromTheCommandLine) {
    platform::sim::CaptureConsole console;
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
    EXPECT_EQ(sim.SimulatedNetwork().GetInterface("eth0").link.duplex, platform::kDuplexHalf);
    EXPECT_EQ(network.AddRoute(MakeRoute(0, 0, 0xC0A837FE, "")), EPERM);

    const char* wrong[] = {"chromunit", "--data-dir", "/tmp/unit", "--net-fault", "slow"};
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, wrong).has_value());
}
