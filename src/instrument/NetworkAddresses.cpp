// Setting the interfaces' addresses, masks and the default route, and keeping their texts.
#include "instrument/NetworkAddresses.h"

#include "base/CheckedIndex.h"
#include "base/Ipv4Text.h"
#include "services/NetworkSetup.h"
#include "platform/Console.h"
#include "platform/NetworkSettings.h"

namespace {

// Stacked default routes deleted before the new one is added, at most.
constexpr int kMaxDefaultRouteDeletions = 10;
constexpr const char* kNoGateway = "0.0.0.0";

}  // namespace

void NetworkAddresses::SetInterfaceAddress(platform::NetworkSettings& settings, const std::string& device,
                                           const std::string& text, uint8_t index) {
    if (SetInterfaceParam(settings, device, text, InterfaceParam::Address)) {
        WriteAt(interfaceTexts, index, text);
    }
}

void NetworkAddresses::SetInterfaceNetmask(platform::NetworkSettings& settings, const std::string& device,
                                           const std::string& text, uint8_t index) {
    if (SetInterfaceParam(settings, device, text, InterfaceParam::Netmask)) {
        WriteAt(interfaceTexts, index, text);
    }
}

std::string NetworkAddresses::GetInterfaceAddressText(uint8_t index) const { return ReadAt(interfaceTexts, index); }

uint32_t NetworkAddresses::SetDefaultGateway(platform::NetworkSettings& settings, const std::string& text) {
    uint32_t gateway = 0;
    if (!ParseDottedQuad(text, gateway)) {
        // The routes stay as they are.
        platform::Con().Printf("SetDefaultGateway: not an address: %s\n", text.c_str());
        return kMessageGatewayError;
    }
    for (int i = 0; i < kMaxDefaultRouteDeletions && DelDefaultRoute(settings); ++i) {
    }
    if (AddDefaultRoute(settings, text)) {
        gatewayText = text;
        return kMessageGatewayOk;
    }
    // The unit keeps the route it had rather than none.
    uint32_t previous = 0;
    if (ParseDottedQuad(gatewayText, previous) && previous != 0) {
        AddDefaultRoute(settings, gatewayText);
    }
    gatewayText = kNoGateway;
    return kMessageGatewayError;
}
