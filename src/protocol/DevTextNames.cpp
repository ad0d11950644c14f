// The table of device short names the PC protocol knows, and their registration.
#include "protocol/DevTextNames.h"

#include "model/Element.h"

namespace {

// clang-format off
constexpr DevTextNameRow kDevTextNames[] = {
    {TYPE_AMP,       0, "Amp"},   // amplifier (detector) board (CAmplifier)
    {TYPE_PM,        0, "PM"},    // power module board (CPowerModule)
    {TYPE_GM,        0, "GM"},    // gas module board (CGasModule)
    {TYPE_FR,        0, "FR"},    // functional-regulator board (CFuncRegulator)
    {TYPE_AUX,       0, "AUX"},   // auxiliary board (CAux)
    {TYPE_CLAPAN,    0, "V"},     // on/off gas valve (CClapan)
    {TYPE_THERM,     0, "T"},     // thermostat (CThermostat)
    {TYPE_REG,       0, "R"},     // pressure or flow regulator (CRegulator)
    {TYPE_GC,        0, "G"},     // gas channel of a regulator (CGasChannel)
    {TYPE_CHAN,      0, "H"},     // analysis channel (CChannel)
    {TYPE_VAP,       0, "I"},     // vaporizer (CVaporizer)
    {TYPE_ST,        1, "O"},     // single thermostat: column
    {TYPE_ST,        2, "TL"},    // single thermostat: transfer line
    {TYPE_ST,        3, "NCS"},   // single thermostat: methanator
    {TYPE_ST,        4, "EO"},    // single thermostat: extra column
    {TYPE_ST,        5, "RE"},    // single thermostat: reactor
    {TYPE_TAP,       0, "RV"},    // tap on a power board (CTap)
    {TYPE_TAP,       1, "MV"},    // virtual tap (CTap)
    {TYPE_TAP,     100, "VV"},    // multi-position valve on a serial port (CMultiPosValve)
    {TYPE_TAP,     101, "VVT"},   // valve of a framed accessory port (CMultiPosValve)
    {TYPE_REG,       0, "R"},     // registered a second time, unchanged
    {TYPE_CHROM,     0, "C"},     // the chromatograph element (CChromatograph)
    {TYPE_DOOR,      0, "D"},     // oven door (CDoor)
    {TYPE_ED,        0, "AS"},    // liquid autosampler (CALS)
    {TYPE_ED,        1, "HSS"},   // headspace sampler (CAVS)
    {TYPE_ED,        2, "GAS"},   // gas autosampler (CAGS)
    {TYPE_ED,        3, "CND"},   // conditioner (CConditioner)
    {TYPE_ED,        4, "TDS"},   // thermal desorber (CTDesorber)
    {TYPE_ED,        5, "PYR"},   // pyrolyser (CPyrolysis)
    {TYPE_ED,        7, "BON"},   // external device CBON
    {TYPE_ED,        8, "PRL"},   // pyrolyser (CPyrolysisPB)
    {TYPE_ED,        9, "DES"},   // desorber (CDesorberPB)
    {TYPE_ED,       10, "HS"},    // hydrogen sensor (CHydroSensor)
    {TYPE_ED,       11, "CHB"},   // cryo hub (CCryoHub)
    {TYPE_ED,       12, "ED"},    // manual external device without a serial link (CManualExtDev)
    {TYPE_ED,        6, "ASD"},   // liquid autosampler variant (CALS3D)
    {TYPE_DET,       0, "FID"},   // detector (CPID)
    {TYPE_DET,       1, "NPD"},   // detector (CPID)
    {TYPE_DET,       2, "PID"},   // detector (CPID)
    {TYPE_DET,       3, "FPD"},   // detector (CPFD)
    {TYPE_DET,       4, "ECD"},   // detector (CEZD)
    {TYPE_DET,       5, "TCD"},   // detector (CDTP)
    {TYPE_DET,       6, "ADC"},   // detector (CDetector)
    {TYPE_DET,       7, "HID"},   // detector (CDetector)
    {TYPE_DET,       8, "PDD"},   // detector (CDetector)
    {TYPE_DET,       9, "CCD"},   // detector (CDTP)
    {TYPE_DET,      10, "AAD"},   // detector (CDetector)
    {TYPE_DET,      11, "OTHER"}, // detector of any other kind (CDetector)
    {TYPE_GI,        0, "GI"},    // gas indicator (CGasIndicator)
    {TYPE_GI,        1, "PR"},    // pressure regulator (CGasIndicator of subtype 1)
    {TYPE_INJ,       0, "J"},     // injector (CInjector)
    {TYPE_INPORT,    0, "P"},     // in-port (CInPort)
    {TYPE_NULL,      0, "N"},     // the instrument as a whole (its global parameters and commands)
};
// clang-format on

}  // namespace

std::span<const DevTextNameRow> DevTextNameRows() {
    return kDevTextNames;
}

void RegisterDevTextNames(NameDictionary& dictionary) {
    for (const DevTextNameRow& row : kDevTextNames) {
        dictionary.Add(row.Name, DevNameKey{row.Type, row.SubType});
    }
}
