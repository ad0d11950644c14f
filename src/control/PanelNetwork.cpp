// The panel's network addresses and default gateway.
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "platform/NetworkSettings.h"

// With no settings attached, one shared function-local static absent object is returned, so
// callers always receive a usable reference.
platform::NetworkSettings& CPanel::GetNetwork() const {
    static platform::AbsentNetworkSettings absent;
    return network != nullptr ? *network : absent;
}

// With no queue the message is dropped.
void CPanel::PostPanelMessage(uint32_t source, uint32_t number, uint32_t code) {
    if (panelQueue != nullptr) {
        panelQueue->Post(source, number, code);
    }
}

void CPanel::SetDefaultGateway(const std::string& text, uint8_t notify) {
    const uint32_t code = addresses.SetDefaultGateway(GetNetwork(), text);
    // The setter's result code is posted only on request, under the chromatograph's unique number,
    // or 0 when there is none.
    if (notify != 0) {
        PostPanelMessage(0, chrom != nullptr ? chrom->GetUniqueNumber() : 0, code);
    }
}
