/*
 * Tests how NetworkAddresses applies a default gateway to a simulated network: each call returns
 * the message code shown on the panel, updates the kept gateway text and installs or keeps the
 * default route.
 */
#include "instrument/NetworkAddresses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimNetwork.h"

namespace {

using platform::sim::SimNetwork;

// A default route is one whose destination and mask are both 0; their gateways are returned in
// route order.
std::vector<uint32_t> DefaultGateways(const SimNetwork& network) {
    std::vector<uint32_t> gateways;
    for (const platform::Route& route : network.GetRoutes()) {
        if (route.destination == 0 && route.mask == 0) {
            gateways.push_back(route.gateway);
        }
    }
    return gateways;
}

TEST(NetworkAddressesTest, GatewayOutcomeIsThePanelMessage) {
    struct Case {
        const char* text;
        uint32_t message;
        const char* kept;
        std::vector<uint32_t> routes;
    };
    const std::vector<Case> cases = {
        {"192.168.55.2", NetworkAddresses::kMessageGatewayOk, "192.168.55.2", {0xC0A83702}},
        {"10.1.2.3", NetworkAddresses::kMessageGatewayError, "0.0.0.0", {0xC0A83701}},  // no subnet: refused
        {"gateway", NetworkAddresses::kMessageGatewayError, "192.168.55.1", {0xC0A83701}},
    };
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        SimNetwork network;
        NetworkAddresses addresses;
        ASSERT_EQ(addresses.SetDefaultGateway(network, "192.168.55.1"), NetworkAddresses::kMessageGatewayOk);
        EXPECT_EQ(addresses.SetDefaultGateway(network, c.text), c.message) << c.text;
        EXPECT_EQ(addresses.GetGateway(), c.kept) << c.text;
        EXPECT_EQ(DefaultGateways(network), c.routes) << c.text;
    }
}

TEST(NetworkAddressesTest, ItsOwnGatewayTextCanBeAppliedAgain) {
    // The start-up re-applies the kept gateway by passing the kept text itself.
    platform::sim::CaptureConsole console;
    SimNetwork network;
    NetworkAddresses addresses;
    addresses.SetDefaultGateway(network, "192.168.55.1");
    // The argument is the object's own kept text; applying it again succeeds and leaves one
    // default route, not two.
    EXPECT_EQ(addresses.SetDefaultGateway(network, addresses.GetGateway()), NetworkAddresses::kMessageGatewayOk);
    EXPECT_EQ(addresses.GetGateway(), "192.168.55.1");
    EXPECT_EQ(DefaultGateways(network), std::vector<uint32_t>{0xC0A83701});
}

}  // namespace
