#include "params/ElementParams.h"

#include "model/Element.h"

namespace {

// Dispatch by element type, the same for set and get. A type whose table has not been written keeps null
// entries: it stores nothing and reads "0".
// clang-format off
constexpr ElementParamRow kElementParamRows[] = {
    {TYPE_CLAPAN,  nullptr,          nullptr},
    {TYPE_THERM,   nullptr,          nullptr},
    {TYPE_CHAN,    SetChannelParam,  GetChannelParam},
    {TYPE_DET,     nullptr,          nullptr},
    {TYPE_VAP,     nullptr,          nullptr},
    {TYPE_ST,      nullptr,          nullptr},
    {TYPE_TAP,     nullptr,          nullptr},
    {TYPE_REG,     nullptr,          nullptr},
    {TYPE_CHROM,   nullptr,          nullptr},
    {TYPE_DOOR,    nullptr,          nullptr},
    {TYPE_GI,      nullptr,          nullptr},
    {TYPE_ED,      nullptr,          nullptr},
    {TYPE_GC,      nullptr,          nullptr},
    {TYPE_INJ,     nullptr,          nullptr},
    {TYPE_INPORT,  nullptr,          nullptr},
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
