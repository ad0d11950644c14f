// The method files' parameter access through the instrument object.
#include "files/MethodParams.h"

#include "instrument/Panel.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"

// The method files see the unit's values through the same parameter access as the PCs do, so a value
// read back from a file is checked and noticed exactly as one written by a PC.
std::string PanelMethodParams::Get(const ParamAddress& address) {
    std::string out;
    return GetParametr(panel_, address.Class, address.Number, address.Param, address.Sub, out, kSourceUnit);
}
void PanelMethodParams::Set(const ParamAddress& address, const std::string& text, uint16_t source) {
    SetParametr(panel_, address.Class, address.Number, address.Param, address.Sub, ParamValue::Text(text), source);
}
void PanelMethodParams::SetByte(const ParamAddress& address, uint8_t value, uint16_t source) {
    SetParametr(panel_, address.Class, address.Number, address.Param, address.Sub, ParamValue::Byte(value), source);
}
