// The panel's network addresses and default gateway.
#include "base/CheckedIndex.h"
#include "base/Ipv4Text.h"
#include "services/MessageQueue.h"
#include "control/NetworkSetup.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "platform/NetworkSettings.h"

namespace {

// Panel messages of the gateway change.
constexpr uint32_t kMessageGatewayOk = 1433;     // "DGOk"
constexpr uint32_t kMessageGatewayError = 1434;  // "DGError"
// Stacked default routes deleted before the new one is added, at most.
constexpr int kMaxDefaultRouteDeletions = 10;
constexpr const char* kNoGateway = "0.0.0.0";

}  // namespace

platform::NetworkSettings& CPanel::GetNetwork() const {
    static platform::AbsentNetworkSettings absent;
    return network != nullptr ? *network : absent;
}

void CPanel::PostPanelMessage(uint32_t source, uint32_t number, uint32_t code) {
    if (panelQueue != nullptr) {
        panelQueue->Post(source, number, code);
    }
}

void CPanel::SetInterfaceAddress(const std::string& device, const std::string& text, uint8_t index) {
    if (SetInterfaceParam(GetNetwork(), device, text, InterfaceParam::Address)) {
        WriteAt(interfaceTexts, index, text);
    }
}

void CPanel::SetInterfaceNetmask(const std::string& device, const std::string& text, uint8_t index) {
    if (SetInterfaceParam(GetNetwork(), device, text, InterfaceParam::Netmask)) {
        WriteAt(interfaceTexts, index, text);
    }
}

std::string CPanel::GetInterfaceAddressText(uint8_t index) const { return ReadAt(interfaceTexts, index); }

void CPanel::SetDefaultGateway(const std::string& text, uint8_t notify) {
    uint32_t code = kMessageGatewayError;
    uint32_t gateway = 0;
    if (!ParseDottedQuad(text, gateway)) {
        // The routes stay as they are.
        platform::Con().Printf("SetDefaultGateway: not an address: %s\n", text.c_str());
    } else {
        platform::NetworkSettings& settings = GetNetwork();
        for (int i = 0; i < kMaxDefaultRouteDeletions && DelDefaultRoute(settings); ++i) {
        }
        if (AddDefaultRoute(settings, text)) {
            gatewayText = text;
            code = kMessageGatewayOk;
        } else {
            // The unit keeps the route it had rather than none.
            uint32_t previous = 0;
            if (ParseDottedQuad(gatewayText, previous) && previous != 0) {
                AddDefaultRoute(settings, gatewayText);
            }
            gatewayText = kNoGateway;
        }
    }
    if (notify != 0) {
        PostPanelMessage(0, chrom != nullptr ? chrom->GetUniqueNumber() : 0, code);
    }
}
