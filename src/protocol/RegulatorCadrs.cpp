// The configuration and method frames of a regulator and its gas channels, as tables of rows.
#include "protocol/RegulatorCadrs.h"

#include <string>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Injector.h"
#include "protocol/ElementCadr.h"
#include "regulation/Regulator.h"

namespace {

// What the rows of one gas channel or of the regulator read, taken once per frame.
struct RegFacts {
    std::string equalNumber;  // the gas channel's EqualNumber + 1
    std::string kind;         // the gas channel's kind code, or the regulator's "RRGTypeExt"
    bool flowFirst = false;   // the regulator's gas channel 0 controls flow
    bool isNew = false;
    bool funcRegulator = false;
    uint32_t points = 0;      // programme points of the gas channel in the frame's slot
    bool capillary = false;   // a flow channel regulated for a capillary injector
};

std::string_view RegEqualNumber(const RegFacts& f) { return f.equalNumber; }
std::string_view RegKind(const RegFacts& f) { return f.kind; }
std::string_view RegFlowFirst(const RegFacts& f) { return f.flowFirst ? "1" : "0"; }
bool RegIsNew(const RegFacts& f) { return f.isNew; }
// A functional-regulator board keeps its calibration itself.
bool RegHasCalibration(const RegFacts& f) { return !f.funcRegulator; }
uint32_t RegCalibrationValues(const RegFacts&) { return 40; }
bool RegPressureProgramme(const RegFacts& f) { return f.points != 0 && !f.capillary; }
bool RegCapillaryProgramme(const RegFacts& f) { return f.points != 0 && f.capillary; }
// Three values per point less the last point's two; in a full integer, as 3 x a 16-bit count does not fit 16 bits.
uint32_t RegProgrammeValues(const RegFacts& f) { return 3 * f.points - 1; }

using RegRow = ElementCadrRow<RegFacts>;

// The configuration rows of each gas channel in turn: its own entries ("G") and its settings under every
// element it feeds. Working values, one value each.
constexpr RegRow kGasConfigRows[] = {
    {"EqualNumber=", 0, nullptr, nullptr, {}, RegEqualNumber},
    {"CoolingGas=", 457},
    {"EconomyGas=", 474},
    {"BurningGas=", 460},
    {"BlowingGas=", 463},
    {"FormulaFlow~", 476},
    {"FormulaPress~", 477},
    {"Multiplier=", 689},
    {"RRGType", 695},  // the gas channel's own parameter
    {"RRGTypeExt", 0, nullptr, nullptr, {}, RegKind},
};

// Then the regulator's own ("R"). Its "RRGType" is not the gas channels' parameter of that name: it tells
// whether gas channel 0 controls flow.
constexpr RegRow kRegConfigRows[] = {
    {"RRGType", 0, nullptr, nullptr, {}, RegFlowFirst},
    {"RRGTypeExt", 0, nullptr, nullptr, {}, RegKind},
    {"New", 1546, RegIsNew},
    {"CalibrKoefExt=", 686, RegHasCalibration, RegCalibrationValues},
    {"CalibrKoefPress=", 687, RegHasCalibration},
    {"ZeroKoefPress=", 688, RegHasCalibration},
};

// The method rows of each gas channel, read at the method slot asked for: a pressure programme, or for the
// flow channel of a capillary injector's regulator the three programmes it is regulated by.
constexpr RegRow kGasMethodRows[] = {
    {"IsoBar~", 469, RegPressureProgramme, RegProgrammeValues},
    {"IsoPress~", 490, RegCapillaryProgramme, RegProgrammeValues},
    {"IsoSpeed~", 491, RegCapillaryProgramme, RegProgrammeValues},
    {"IsoFlow~", 492, RegCapillaryProgramme, RegProgrammeValues},
    {"Prelaunch~", 191},
};

bool FeedsCapillaryInjector(CChromatograph& chromatograph, CRegulator& regulator) {
    // The regulator's own element number; CRegulator::GetUniqueNumber is its board's.
    const CElement* user =
        chromatograph.GetElementByRegulator(static_cast<CElement&>(regulator).GetUniqueNumber(), nullptr, 0);
    return user != nullptr && user->GetType() == TYPE_INJ && user->GetSubType() == CInjector::kSubTypeCapillary;
}

}  // namespace

uint16_t CollectRegulatorConfigCadr(CPanel& panel, TextCadrTable& table, CRegulator& regulator, uint16_t connection) {
    uint16_t count = 0;
    for (uint8_t i = 0; i < regulator.GetChannelCount(); ++i) {
        CGasChannel& gas = regulator.GetGasChannel(i);
        RegFacts facts;
        facts.equalNumber = std::to_string(static_cast<uint64_t>(gas.GetEqualNumber()) + 1);
        facts.kind = std::to_string(gas.GetKind());
        ElementCadr frame(panel, table, gas, connection, METHOD_SLOT_WORK);
        AddElementCadrRows(frame, kGasConfigRows, facts);
        count = static_cast<uint16_t>(count + frame.Count());
    }
    RegFacts facts;
    facts.flowFirst = regulator.IsFlowChannel(0) != 0;
    facts.isNew = regulator.IsNew();
    facts.funcRegulator = regulator.IsFuncRegulator() != 0;
    facts.kind = facts.funcRegulator ? std::to_string(regulator.GetSubType() + 11)
                                     : std::to_string(regulator.GetGasChannel(0).GetKind());
    ElementCadr frame(panel, table, regulator, connection, METHOD_SLOT_WORK);
    AddElementCadrRows(frame, kRegConfigRows, facts);
    return static_cast<uint16_t>(count + frame.Count());
}

uint16_t CollectRegulatorMethodCadr(CPanel& panel, TextCadrTable& table, CRegulator& regulator, uint16_t connection,
                                    uint16_t slot) {
    uint16_t count = 0;
    for (uint8_t i = 0; i < regulator.GetChannelCount(); ++i) {
        CGasChannel& gas = regulator.GetGasChannel(i);
        RegFacts facts;
        // A slot beyond the programmes has no point.
        facts.points = slot < kMethodSlotCount ? gas.GetProgramPointCount(static_cast<uint8_t>(slot)) : 0;
        facts.capillary = facts.points != 0 && gas.IsFlowChannel() != 0 &&
                          FeedsCapillaryInjector(*panel.GetChrom(), regulator);
        ElementCadr frame(panel, table, gas, connection, slot);
        AddElementCadrRows(frame, kGasMethodRows, facts);
        count = static_cast<uint16_t>(count + frame.Count());
    }
    return count;
}
