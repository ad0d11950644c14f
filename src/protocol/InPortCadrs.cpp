// The configuration and method frames of an in-port, as tables of rows over its feed and regulators.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// What the rows of an in-port's frames ask of the model, read once per frame.
struct InPortCadrFacts {
    // These gate rows: subtype 0 drops the leakless and division rows and "RegulatorSecond", and
    // adds "GasSaver~"; subtype 2 adds "LargeVolume=".
    bool subType0 = false;
    bool subType2 = false;
    bool bothBoards = false;  // a gas module and a functional-regulator board: "UseOldGasBoard=" chooses
    // When both boards are present, exactly one of these is true, chosen by the in-port's
    // UseOldGasBoard; see InPortFacts.
    bool frPath = false;
    bool gmPath = false;
    // Whether the in-port holds gas channel 0, 1 or 2.
    bool gas0 = false;
    bool gas1 = false;
    bool gas2 = false;
    bool vaporizerFed = false;
    bool tapFed = false;
    // Both are left false when the in-port has no tap.
    bool hasTap = false;
    bool tapPrelaunch = false;
    bool splitMode = false;    // the injector it feeds has a column description
    bool largeVolume = false;
    uint32_t vaporizers = 0;   // the list counts, each + 1
    uint32_t taps = 0;
    uint32_t clapans = 0;
    uint32_t regulatorsInj = 0;
    uint32_t regulatorsGM = 0;
    uint32_t thermostats3 = 0;
    // Stays 1 without a tap, but the "Switch~" row needs a tap in any case.
    uint32_t switchValues = 1;  // "Switch~" of the tap's programme
};

using InPortRow = ElementCadrRow<InPortCadrFacts>;

bool PortSubType0(const InPortCadrFacts& f) { return f.subType0; }
bool PortSubType2(const InPortCadrFacts& f) { return f.subType2; }
bool PortBothBoards(const InPortCadrFacts& f) { return f.bothBoards; }
bool PortFrPath(const InPortCadrFacts& f) { return f.frPath; }
bool PortGmPath(const InPortCadrFacts& f) { return f.gmPath; }
// A second regulator row appears only on the gas module path and only outside subtype 0.
bool PortGmPathSplit(const InPortCadrFacts& f) { return f.gmPath && !f.subType0; }
bool PortGas0(const InPortCadrFacts& f) { return f.gas0; }
bool PortLeakless(const InPortCadrFacts& f) { return !f.subType0 && f.gas0; }
bool PortDivision(const InPortCadrFacts& f) { return !f.subType0 && f.gas1; }
// "SeptumPurge~" goes out only without channel 2, the same case in which the inlet total flow uses
// the septum purge.
bool PortSeptumPurge(const InPortCadrFacts& f) { return !f.gas2; }
bool PortVaporizerFed(const InPortCadrFacts& f) { return f.vaporizerFed; }
bool PortTapFed(const InPortCadrFacts& f) { return f.tapFed; }
bool PortHasTap(const InPortCadrFacts& f) { return f.hasTap; }
// Prelaunch needs a tap that has a prelaunch.
bool PortTapPrelaunch(const InPortCadrFacts& f) { return f.hasTap && f.tapPrelaunch; }
bool PortSplitMode(const InPortCadrFacts& f) { return f.splitMode; }
bool PortLargeVolume(const InPortCadrFacts& f) { return f.largeVolume; }
uint32_t PortVapCount(const InPortCadrFacts& f) { return f.vaporizers; }
uint32_t PortTapCount(const InPortCadrFacts& f) { return f.taps; }
uint32_t PortClapanCount(const InPortCadrFacts& f) { return f.clapans; }
uint32_t PortRegInjCount(const InPortCadrFacts& f) { return f.regulatorsInj; }
uint32_t PortRegGMCount(const InPortCadrFacts& f) { return f.regulatorsGM; }
uint32_t PortThermCount(const InPortCadrFacts& f) { return f.thermostats3; }
uint32_t PortSwitchCount(const InPortCadrFacts& f) { return f.switchValues; }

// The thermostat type row carries the fixed "3", the same type whose thermostats the thermostats3
// count covers.
constexpr InPortRow kInPortConfigRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "InPortType=", .paramId = 280},
    {.name = "ColumnType=", .paramId = 264},
    {.name = "Vaporizer#", .paramId = 282, .when = PortVaporizerFed, .count = PortVapCount},
    {.name = "Vaporizer=", .paramId = 281, .when = PortVaporizerFed},
    {.name = "Tap#", .paramId = 295, .when = PortTapFed, .count = PortTapCount},
    {.name = "Tap=", .paramId = 294, .when = PortTapFed},
    {.name = "OnColumn=", .paramId = 287},
    {.name = "Label=", .paramId = 289},
    {.name = "Valve#", .paramId = 284, .count = PortClapanCount},
    {.name = "Valve=", .paramId = 283},
    {.name = "UseOldGasBoard=", .paramId = 175, .when = PortBothBoards},
    {.name = "Regulator#", .paramId = 161, .when = PortFrPath, .count = PortRegInjCount},
    {.name = "Regulator=", .paramId = 160, .when = PortFrPath},
    {.name = "RegulatorFirst#", .paramId = 156, .when = PortGmPath, .count = PortRegGMCount},
    {.name = "RegulatorSecond#", .paramId = 157, .when = PortGmPathSplit, .count = PortRegGMCount},
    {.name = "RegulatorFirst=", .paramId = 139, .when = PortGmPath},
    {.name = "RegulatorSecond=", .paramId = 140, .when = PortGmPathSplit},
    {.name = "RegulatorThird#", .paramId = 158, .count = PortRegGMCount},
    {.name = "RegulatorThird=", .paramId = 141},
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "GCC=", .paramId = 171},
    {.name = "GasType=", .paramId = 137, .when = PortGas0},
    {.name = "LeaklessControl=", .paramId = 265, .when = PortLeakless},
    {.name = "LeaklessValue=", .paramId = 266, .when = PortLeakless},
    {.name = ElementCadrKeys::kThermType, .paramId = 0, .when = PortHasTap, .fixedValue = "3"},
    {.name = "Thermostat#", .paramId = 155, .when = PortHasTap, .count = PortThermCount},
    {.name = "Thermostat=", .paramId = 123, .when = PortHasTap},
    {.name = "StartPosition=", .paramId = 166, .when = PortHasTap},
    {.name = "NotRetToStartPos=", .paramId = 194, .when = PortHasTap},
    {.name = "PressureSplit=", .paramId = 272},
    {.name = "LargeVolume=", .paramId = 291, .when = PortSubType2},
};

// Every entry is the in-port's own, the tap's programme included.
constexpr InPortRow kInPortMethodRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "GasSaver~", .paramId = 286, .when = PortSubType0, .workingValues = true},
    {.name = "Division~", .paramId = 261, .when = PortDivision},
    {.name = "SplitMode~", .paramId = 285, .when = PortSplitMode, .workingValues = true},
    {.name = "SeptumPurge~", .paramId = 290, .when = PortSeptumPurge, .workingValues = true},
    {.name = "SampleVolume~", .paramId = 292, .when = PortLargeVolume, .workingValues = true},
    {.name = "SolventType~", .paramId = 293, .when = PortLargeVolume, .workingValues = true},
    {.name = "Prelaunch~", .paramId = 191, .when = PortTapPrelaunch},
    {.name = "Switch~", .paramId = 134, .when = PortHasTap, .count = PortSwitchCount},
};

// Computed once per frame; `connection` is used only for the tap's switch value count.
InPortCadrFacts InPortFacts(CPanel& panel, CInPort& inPort, uint16_t connection) {
    CChromatograph& chrom = *panel.GetChrom();
    const bool gm = panel.Status().IsGasModulePresent() != 0;
    const bool fr = panel.Status().IsFuncRegulatorPresent() != 0;
    // The in-port's own choice between the boards; it matters only when both boards are present.
    const bool old = inPort.GetUseOldGasBoard() != 0;
    InPortCadrFacts f;
    f.subType0 = inPort.GetSubType() == 0;
    f.subType2 = inPort.GetSubType() == 2;
    f.bothBoards = gm && fr;
    // For example, with both boards and old = 1, only gmPath is true; with old = 0, only frPath is
    // true. With only one board, that board's path is true whatever old is, and with no board both
    // are false.
    f.frPath = fr && (!gm || !old);
    f.gmPath = gm && (!fr || old);
    f.gas0 = inPort.HasGasChannel(0);
    f.gas1 = inPort.HasGasChannel(1);
    f.gas2 = inPort.HasGasChannel(2);
    f.vaporizerFed = inPort.IsVaporizerType();
    f.tapFed = inPort.IsTapType();
    // Tap facts are read only when a tap exists; otherwise the defaults stand.
    if (CTap* tap = inPort.GetTap()) {
        f.hasTap = true;
        f.tapPrelaunch = tap->HasPrelaunch();
        f.switchValues = SwitchValueCount(*tap, connection, 2);
    }
    const CInjector* injector = chrom.GetInjectorByInPort(&inPort);
    // Set only when an injector takes this in-port and has the capillary subtype.
    f.splitMode = injector != nullptr && injector->GetSubType() == CInjector::kSubTypeCapillary;
    // Only the value 1 counts as large volume.
    f.largeVolume = inPort.GetLargeVolume() == 1;
    f.vaporizers = ListCount(chrom.GetVaporizersCount());
    f.taps = ListCount(chrom.GetTapsCount());
    f.clapans = ListCount(chrom.GetClapansCount());
    // Counts are taken by regulator type: injector regulators for the functional-regulator rows
    // and gas module regulators for the "RegulatorFirst", "RegulatorSecond" and "RegulatorThird"
    // rows.
    f.regulatorsInj = ListCount(chrom.GetRegCountByTypes(REG_TYPE_INJ));
    f.regulatorsGM = ListCount(chrom.GetRegCountByTypes(REG_TYPE_GM));
    f.thermostats3 = ListCount(chrom.GetThermostatsCountByType(3));
    return f;
}

// The in-port's regulators live in slots 0-2.
constexpr uint8_t kInPortRegulatorSlots = 3;

}  // namespace

// The rows go out first, then the configuration of each present regulator in slot order 0-2, then
// the thermostat's configuration. The return value is the frame's count once all of these are
// nested.
uint16_t CollectInPortConfigCadr(CPanel& panel, TextCadrTable& table, CInPort& inPort, uint16_t connection) {
    ElementCadr frame(panel, table, inPort, connection, 0);
    AddElementCadrRows(frame, kInPortConfigRows, InPortFacts(panel, inPort, connection));
    // Empty regulator slots are skipped and leave no trace in the frame.
    for (uint8_t slot = 0; slot < kInPortRegulatorSlots; ++slot) {
        if (inPort.HasRegulator(slot)) {
            frame.Nested(CollectRegulatorConfigCadr(panel, table, *inPort.GetRegulator(slot), connection));
        }
    }
    if (CThermostat* thermostat = inPort.GetThermostat()) {
        frame.Nested(CollectThermostatConfigCadr(panel, table, *thermostat, connection));
    }
    return frame.Count();
}

uint16_t CollectInPortMethodCadr(CPanel& panel, TextCadrTable& table, CInPort& inPort, uint16_t connection,
                                 uint16_t methodSlot) {
    // Only the in-port's own rows use methodSlot.
    ElementCadr frame(panel, table, inPort, connection, methodSlot);
    AddElementCadrRows(frame, kInPortMethodRows, InPortFacts(panel, inPort, connection));
    // The nested programmes go out from the working values whatever slot was asked.
    for (uint8_t slot = 0; slot < kInPortRegulatorSlots; ++slot) {
        if (inPort.HasRegulator(slot)) {
            frame.Nested(CollectRegulatorMethodCadr(panel, table, *inPort.GetRegulator(slot), connection,
                                                    METHOD_SLOT_WORK));
        }
    }
    // The thermostat's programme follows the regulators' programmes, as in the configuration
    // frame.
    if (CThermostat* thermostat = inPort.GetThermostat()) {
        frame.Nested(CollectThermostatMethodCadr(panel, table, *thermostat, connection, METHOD_SLOT_WORK));
    }
    return frame.Count();
}
