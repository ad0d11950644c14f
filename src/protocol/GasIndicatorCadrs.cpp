// The configuration and method frames of a gas indicator, as tables of rows.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/GasIndicator.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "protocol/RegulatorCadrs.h"
#include "regulation/Regulator.h"

namespace {

// What the rows of a gas indicator's frames ask of the model, read once per frame.
struct GasIndCadrFacts {
    bool pressureRegulator = false;  // subtype 1, which belongs to a channel and runs a pressure programme
    bool gas0 = false;
    uint32_t regulators = 0;  // "RegulatorFirst#": every regulator, + 1
};

using GasIndRow = ElementCadrRow<GasIndCadrFacts>;

// All regulator types (the selector that counts every regulator).
constexpr uint8_t kAllRegulatorTypes = 5;

bool GasIndIsRegulator(const GasIndCadrFacts& f) { return f.pressureRegulator; }
bool GasIndGas0(const GasIndCadrFacts& f) { return f.gas0; }
bool GasIndProgramme(const GasIndCadrFacts& f) { return f.pressureRegulator && f.gas0; }
uint32_t GasIndRegCount(const GasIndCadrFacts& f) { return f.regulators; }

constexpr GasIndRow kGasIndConfigRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "Channel=", .paramId = 122, .when = GasIndIsRegulator},
    {.name = "RegulatorFirst#", .paramId = 156, .count = GasIndRegCount},
    {.name = "RegulatorFirst=", .paramId = 139},
    {.name = "GCA=", .paramId = 169},
    {.name = "GasType=", .paramId = 137, .when = GasIndGas0},
    {.name = "Factor=", .paramId = 421, .when = GasIndGas0},
    {.name = "IgnoreOutOfRange=", .paramId = 422},
};

constexpr GasIndRow kGasIndMethodRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "IsoBar~", .paramId = 469, .when = GasIndProgramme},
};

GasIndCadrFacts GasIndicatorFacts(CPanel& panel, CGasIndicator& indicator) {
    GasIndCadrFacts f;
    f.pressureRegulator = indicator.GetSubType() == CGasIndicator::kSubTypePressureRegulator;
    f.gas0 = indicator.HasGasChannel(0);
    f.regulators = ListCount(panel.GetChrom()->GetRegCountByTypes(kAllRegulatorTypes));
    return f;
}

}  // namespace

uint16_t CollectGasIndicatorConfigCadr(CPanel& panel, TextCadrTable& table, CGasIndicator& indicator,
                                       uint16_t connection) {
    ElementCadr frame(panel, table, indicator, connection, 0);
    AddElementCadrRows(frame, kGasIndConfigRows, GasIndicatorFacts(panel, indicator));
    if (indicator.HasRegulator(0)) {
        frame.Nested(CollectRegulatorConfigCadr(panel, table, *indicator.GetRegulator(0), connection));
    }
    return frame.Count();
}

uint16_t CollectGasIndicatorMethodCadr(CPanel& panel, TextCadrTable& table, CGasIndicator& indicator,
                                       uint16_t connection, uint16_t methodSlot) {
    ElementCadr frame(panel, table, indicator, connection, methodSlot);
    AddElementCadrRows(frame, kGasIndMethodRows, GasIndicatorFacts(panel, indicator));
    // The regulator's programme goes out from the working values whatever slot was asked.
    if (indicator.HasRegulator(0)) {
        frame.Nested(
            CollectRegulatorMethodCadr(panel, table, *indicator.GetRegulator(0), connection, METHOD_SLOT_WORK));
    }
    return frame.Count();
}
