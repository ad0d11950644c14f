// The table that picks an element type's parameter table.
#include "params/ElementParams.h"

#include "model/Element.h"

namespace {

// Dispatch by element type, the same for set and get. A null entry stores nothing and reads "0".
// clang-format off
constexpr ElementParamRow kElementParamRows[] = {
    {TYPE_CLAPAN,  SetClapanParam,       GetClapanParam},
    {TYPE_THERM,   SetThermostatParam,   GetThermostatParam},
    {TYPE_CHAN,    SetChannelParam,      GetChannelParam},
    {TYPE_DET,     SetDetectorParam,     GetDetectorParam},
    {TYPE_VAP,     SetVaporizerParam,    GetVaporizerParam},
    {TYPE_ST,      SetSingleThermParam,  GetSingleThermParam},
    {TYPE_TAP,     SetTapParam,          GetTapParam},
    {TYPE_REG,     SetRegulatorParam,    GetRegulatorParam},
    {TYPE_CHROM,   SetChromatographParam, GetChromatographParam},
    {TYPE_DOOR,    SetDoorParam,         GetDoorParam},
    {TYPE_GI,      SetGasIndicatorParam, GetGasIndicatorParam},
    {TYPE_ED,      SetExtDevParam,       GetExtDevParam},
    {TYPE_GC,      SetGasChannelParam,   GetGasChannelParam},
    {TYPE_INJ,     SetInjectorParam,     GetInjectorParam},
    {TYPE_INPORT,  SetInPortParam,       GetInPortParam},
};
// clang-format on

}  // namespace

const ElementParamRow* FindElementParamRow(uint16_t type) {
    for (const ElementParamRow& row : kElementParamRows) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}
