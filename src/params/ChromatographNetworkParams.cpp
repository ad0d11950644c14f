// The chromatograph's rows that live around the model: the network interfaces' addresses and the PCs'
// client addresses.
#include <algorithm>

#include "control/NetworkSetup.h"
#include "instrument/Panel.h"
#include "params/ChromatographRows.h"

namespace {

using Request = ElementParamRequest;

// Sub-index of "IPAddr=": each interface's address and mask; any larger one reads the gateway.
enum InterfaceText : uint32_t { ETH0_ADDRESS, ETH0_NETMASK, USB0_ADDRESS, USB0_NETMASK };

void GetInterfaceText(CChromatograph&, const Request& r, std::string& out) {
    platform::NetworkSettings& network = r.panel.GetNetwork();
    switch (r.sub) {
        case ETH0_ADDRESS: out = GetInterfaceAddress(network, "eth0"); break;
        case ETH0_NETMASK: out = GetInterfaceNetmask(network, "eth0"); break;
        case USB0_ADDRESS: out = GetInterfaceAddress(network, "usb0"); break;
        case USB0_NETMASK: out = GetInterfaceNetmask(network, "usb0"); break;
        default: out = r.panel.GetGateway(); break;
    }
}

// A sub-index beyond a byte stays beyond the clients instead of wrapping onto the first.
void GetClientAddress(CChromatograph&, const Request& r, std::string& out) {
    out = r.panel.GetClientAddress(static_cast<uint8_t>(std::min<uint32_t>(r.sub, UINT8_MAX)));
}

// clang-format off
constexpr ChromatographRow kNetworkRows[] = {
    {75,  nullptr,  GetInterfaceText},  // "IPAddr="
    {93,  nullptr,  GetClientAddress},
};
// clang-format on

}  // namespace

const ChromatographRow* FindChromatographNetworkRow(uint32_t param) {
    for (const ChromatographRow& row : kNetworkRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}
