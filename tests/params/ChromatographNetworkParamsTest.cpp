// The chromatograph's network rows: the interfaces' addresses, the gateway and the PCs' client addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimNetwork.h"

namespace {

constexpr uint32_t kIPAddr = 75;
// kClientAddress is the row that reads the address of the PC connected on the slot given as the
// sub-index.
constexpr uint32_t kClientAddress = 93;

class ChromatographNetworkParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().network = &network;
    }
    std::string Get(uint32_t param, uint32_t sub) {
        // The source passed is 1 and out starts as "stale", so an unanswered row cannot pass as
        // empty.
        std::string out = "stale";
        return GetParametr(panel, METHOD_SLOT_WORK, chrom.GetUniqueNumber(), param, sub, out, 1);
    }

    platform::sim::CaptureConsole console;
    platform::sim::SimNetwork network;
    CChromatograph chrom;
    CPanel panel;
};

TEST_F(ChromatographNetworkParamsTest, InterfaceAddressesAndTheGateway) {
    // Sub-indexes 4 and 5 both read this gateway; the interface values come from the simulated
    // network's defaults.
    panel.SetDefaultGateway("192.168.55.254", 0);
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0, "192.168.55.99"}, {1, "255.255.255.0"}, {2, "192.168.10.5"},
        {3, "255.255.255.0"}, {4, "192.168.55.254"}, {5, "192.168.55.254"},
    };
    for (const auto& [sub, text] : cases) {
        EXPECT_EQ(Get(kIPAddr, sub), text) << sub;
    }
    // Reading sets nothing; a PC's new address is applied to the interface itself.
    EXPECT_EQ(network.GetInterface("eth0").address, 0xC0A83763u);
    SetParametr(panel, METHOD_SLOT_WORK, chrom.GetUniqueNumber(), kIPAddr, 0, ParamValue::Text("10.0.0.1"), 1);
    EXPECT_EQ(Get(kIPAddr, 0), "10.0.0.1");
}

TEST_F(ChromatographNetworkParamsTest, ClientAddressesBySlot) {
    // Slots with no address set read empty, and so does slot 256, which is beyond the slots.
    panel.Connections().SetClientAddress(0, "127.0.0.1");
    panel.Connections().SetClientAddress(2, "127.0.0.3");
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0, "127.0.0.1"}, {1, ""}, {2, "127.0.0.3"}, {3, ""}, {256, ""},
    };
    for (const auto& [sub, text] : cases) {
        EXPECT_EQ(Get(kClientAddress, sub), text) << sub;
    }
}

}  // namespace
