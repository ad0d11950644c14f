// The table of detector subtypes and its lookups.
#include "regulation/DetectorSubtype.h"

#include <iterator>

namespace {

// clang-format off
constexpr DetectorSubtypeRow kSubtypes[] = {
    // code       name     class                  flame  thermostat
    {DET_FID,    "FID",   DetectorClass::Pid,    true,  true},
    {DET_NPD,    "NPD",   DetectorClass::Pid,    true,  true},
    {DET_PID,    "PID",   DetectorClass::Pid,    false, true},
    {DET_FPD,    "FPD",   DetectorClass::Pfd,    true,  true},
    {DET_ECD,    "ECD",   DetectorClass::Ezd,    false, true},
    {DET_TCD,    "TCD",   DetectorClass::Dtp,    false, true},
    {DET_ADC,    "ADC",   DetectorClass::Plain,  false, false},
    {DET_HID,    "HID",   DetectorClass::Plain,  false, false},
    {DET_PDD,    "PDD",   DetectorClass::Plain,  false, false},
    {DET_CCD,    "CCD",   DetectorClass::Dtp,    false, true},
    {DET_AAD,    "AAD",   DetectorClass::Plain,  false, false},
    {DET_OTHER,  "OTHER", DetectorClass::Plain,  false, true},
};
// clang-format on

}  // namespace

// The lookup works only because each row sits at the index equal to its code, FID at 0 through
// OTHER at 11. A reordered or gapped table would return the wrong row. Codes from 12 up give null.
const DetectorSubtypeRow* FindDetectorSubtype(uint16_t code) {
    return code < std::size(kSubtypes) ? &kSubtypes[code] : nullptr;
}

bool IsFlameSubtype(uint16_t code) {
    const DetectorSubtypeRow* row = FindDetectorSubtype(code);
    // A code without a row counts as having no flame.
    return row != nullptr && row->flame;
}

bool SubtypeNeedsThermostat(uint16_t code) {
    const DetectorSubtypeRow* row = FindDetectorSubtype(code);
    // A code without a row needs a thermostat, as the OTHER row does.
    return row == nullptr || row->needsThermostat;
}

DetectorClass DetectorClassOf(uint16_t code) {
    const DetectorSubtypeRow* row = FindDetectorSubtype(code);
    // A code without a row falls back to Plain, the class the table gives subtypes with no special
    // element.
    return row != nullptr ? row->kind : DetectorClass::Plain;
}
