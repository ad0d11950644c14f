// The gas rows' titles and the read-only rows of a gas channel.
#include "ui/MenuElementRows.h"

#include "model/LangStrings.h"
#include "model/Element.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "ui/MenuFactories.h"

namespace {

std::string MenuElementRowsGasTitle(bool flow, uint8_t mode) {
    // A pressure channel's title ignores `mode` and always takes entry 0 of text 354.
    return flow ? GetLangString(kLangGasRowFlowByMode, mode) : GetLangString(kLangGasRowPressure, 0);
}

}  // namespace

int32_t MenuElementNumber(const CElement& element) { return static_cast<int32_t>(element.GetUniqueNumber()); }

std::string MenuGasRowTitle(const CGasChannel& channel, uint8_t slot) {
    // Any nonzero answer of IsFlowChannel counts as flow.
    return MenuElementRowsGasTitle(channel.IsFlowChannel() != 0, channel.GetMode(slot));
}

std::string MenuRegulatorGasTitle(const CRegulator& regulator, uint8_t slot) {
    // Both the flow test and the mode read channel 0 of the regulator.
    return MenuElementRowsGasTitle(regulator.IsFlowChannel(0) != 0, regulator.GetMode(slot, 0));
}

CMenu2* MenuGasViewRow(CMenu2* node, const std::string& title, const CGasChannel& channel) {
    // MakeMenuPair makes the pair read-only; the row binds slot METHOD_SLOT_WORK, never a sink's
    // class.
    return MakeMenuPair(node, title, METHOD_SLOT_WORK, MenuElementNumber(channel),
                        kParamGasSetPointInForce, kParamGasMeasured);
}
