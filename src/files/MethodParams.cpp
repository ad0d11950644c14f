#include "files/MethodParams.h"

#include "control/Panel.h"

// The panel's parameter access is not there yet: every parameter reads "0", as one that does not exist, and
// takes nothing. These three bodies become calls of CPanel::GetParametr and CPanel::SetParametr.
std::string PanelMethodParams::Get(const ParamAddress&) {
    (void)panel_;
    return "0";
}
void PanelMethodParams::Set(const ParamAddress&, const std::string&, uint16_t) {}
void PanelMethodParams::SetByte(const ParamAddress&, uint8_t, uint16_t) {}
