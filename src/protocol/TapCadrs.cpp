// The configuration and method frames of taps and on/off valves, as tables of rows.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/Regulator.h"

namespace {

// What the rows of a valve's frames ask of the model, read once per frame.
struct ValveCadrFacts {
    bool enabled = false;
    bool isNew = false;
    bool gasModule = false;
    uint8_t virtualType = TAP_BOARD;
    bool multipos = false;
    bool prelaunch = false;
    bool regulator0 = false;
    bool regulator1 = false;
    uint32_t thermostats3 = 0;   // "Thermostat#": thermostats of subtype 3, + 1
    uint32_t regulatorsGM = 0;   // "Regulator...#": gas-module regulators, + 1
    uint32_t switchValues = 0;   // "Switch~"
};

// Reads the facts both valve kinds share. The valve is passed three times because one object
// serves as the element, the switcher and the regulator owner. `valuesPerSwitching` is how many
// values one switching takes; it goes with the switcher and connection to SwitchValueCount for the
// count of the "Switch~" row.
ValveCadrFacts CommonValveFacts(CPanel& panel, CElement& valve, const CSwitcher& switcher,
                                const CRegulatorOwner& owner, uint16_t connection, uint32_t valuesPerSwitching) {
    CChromatograph& chrom = *panel.GetChrom();
    ValveCadrFacts f;
    f.enabled = valve.IsEnabled() != 0;
    f.isNew = valve.IsNew();
    f.gasModule = panel.Status().IsGasModulePresent() != 0;
    f.regulator0 = owner.HasRegulator(0);
    f.regulator1 = owner.HasRegulator(1);
    f.thermostats3 = ListCount(chrom.GetThermostatsCountByType(3));
    f.regulatorsGM = ListCount(chrom.GetRegCountByTypes(REG_TYPE_GM));
    f.switchValues = SwitchValueCount(switcher, connection, valuesPerSwitching);
    return f;
}

// A tap whose virtual type is TAP_MPV_SERIAL takes 3 values per switching, and any other tap takes
// 2. The tap-only facts (virtual type, multi-position, prelaunch) are then set over the common
// ones.
ValveCadrFacts TapFacts(CPanel& panel, CTap& tap, uint16_t connection) {
    const uint32_t perSwitching = tap.GetVirtualType() == TAP_MPV_SERIAL ? 3 : 2;
    ValveCadrFacts f = CommonValveFacts(panel, tap, tap, tap, connection, perSwitching);
    f.virtualType = tap.GetVirtualType();
    f.multipos = tap.IsMultiPosValve();
    f.prelaunch = tap.HasPrelaunch();
    return f;
}

// An on/off valve always takes 2 values per switching. Its virtual type stays TAP_BOARD and
// multipos stays false, as defaulted. Only conditions used by the tap tables read those two facts.
ValveCadrFacts ClapanFacts(CPanel& panel, CClapan& clapan, uint16_t connection) {
    ValveCadrFacts f = CommonValveFacts(panel, clapan, clapan, clapan, connection, 2);
    f.prelaunch = clapan.HasPrelaunch();
    return f;
}

using ValveCadrRow = ElementCadrRow<ValveCadrFacts>;

// Row conditions: each one needs the valve enabled, and all but the first add a fact. They read
// only the facts gathered once per frame.
bool ValveEnabled(const ValveCadrFacts& f) { return f.enabled; }
bool ValveEnabledNew(const ValveCadrFacts& f) { return f.enabled && f.isNew; }
bool ValveEnabledGM(const ValveCadrFacts& f) { return f.enabled && f.gasModule; }
bool TapEnabledReg0(const ValveCadrFacts& f) { return f.enabled && f.regulator0; }
bool TapEnabledReg1(const ValveCadrFacts& f) { return f.enabled && f.regulator1; }
// Any tap that is not TAP_VIRTUAL takes both start-position rows; a virtual tap takes neither.
bool TapHasStartPosition(const ValveCadrFacts& f) { return f.enabled && f.virtualType != TAP_VIRTUAL; }
bool TapEnabledMultipos(const ValveCadrFacts& f) { return f.enabled && f.multipos; }
bool ValveEnabledPrelaunch(const ValveCadrFacts& f) { return f.enabled && f.prelaunch; }
// A board tap or a multi-position valve runs a programme; a virtual tap has none to send.
bool TapHasProgram(const ValveCadrFacts& f) { return f.enabled && (f.virtualType == TAP_BOARD || f.multipos); }
// Row counts pass the numbers gathered at frame start straight through to the rows that name them
// as `count`.
uint32_t ValveThermCount(const ValveCadrFacts& f) { return f.thermostats3; }
uint32_t ValveRegCount(const ValveCadrFacts& f) { return f.regulatorsGM; }
uint32_t ValveSwitchCount(const ValveCadrFacts& f) { return f.switchValues; }

// Tap configuration rows. The header row names no condition and carries a fixed value instead of a
// parameter. Regulator rows need both the valve enabled and a gas module present. Each GasType row
// is tied to its own regulator, 0 or 1. The last five rows are conditioned on a multi-position
// valve.
constexpr ValveCadrRow kTapConfigCadrRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "New", .paramId = 1546, .when = ValveEnabledNew},
    {.name = "Channel=", .paramId = 122, .when = ValveEnabled},
    {.name = ElementCadrKeys::kThermType, .paramId = 0, .when = ValveEnabled, .fixedValue = "3"},
    {.name = "Thermostat#", .paramId = 155, .when = ValveEnabled, .count = ValveThermCount},
    {.name = "Thermostat=", .paramId = 123, .when = ValveEnabled},
    {.name = "RegulatorFirst#", .paramId = 156, .when = ValveEnabledGM, .count = ValveRegCount},
    {.name = "RegulatorSecond#", .paramId = 157, .when = ValveEnabledGM, .count = ValveRegCount},
    {.name = "RegulatorFirst=", .paramId = 139, .when = ValveEnabledGM},
    {.name = "RegulatorSecond=", .paramId = 140, .when = ValveEnabledGM},
    {.name = "GCA=", .paramId = 169, .when = ValveEnabled},
    {.name = "GCB=", .paramId = 170, .when = ValveEnabled},
    {.name = "GasType=", .paramId = 137, .when = TapEnabledReg0},
    {.name = "GasTypeSecond=", .paramId = 181, .when = TapEnabledReg1},
    {.name = "StartPosition=", .paramId = 166, .when = TapHasStartPosition},
    {.name = "NotRetToStartPos=", .paramId = 194, .when = TapHasStartPosition},
    {.name = "PosCount", .paramId = 364, .when = TapEnabledMultipos},
    {.name = "Version", .paramId = 365, .when = TapEnabledMultipos},
    {.name = "Date", .paramId = 366, .when = TapEnabledMultipos},
    {.name = "NewID=", .paramId = 367, .when = TapEnabledMultipos},
    {.name = "Name=", .paramId = 186, .when = TapEnabledMultipos},
};

// Tap method rows. Prelaunch needs the prelaunch flag, while both switching rows need a programme
// (a board tap or a multi-position valve). A virtual tap that is not multi-position therefore
// fails the condition of every switching row.
constexpr ValveCadrRow kTapMethodCadrRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "Prelaunch~", .paramId = 191, .when = ValveEnabledPrelaunch},
    {.name = "SwitchingsCount~", .paramId = 165, .when = TapHasProgram},
    {.name = "Switch~", .paramId = 134, .when = TapHasProgram, .count = ValveSwitchCount},
};

// On/off valve configuration. Unlike the tap table, the start-position rows need only the valve
// enabled. There is a single regulator and a single gas type, and there are no thermostat or
// multi-position rows.
constexpr ValveCadrRow kClapanConfigCadrRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "New", .paramId = 1546, .when = ValveEnabledNew},
    {.name = "Channel=", .paramId = 122, .when = ValveEnabled},
    {.name = "StartPosition=", .paramId = 166, .when = ValveEnabled},
    {.name = "NotRetToStartPos=", .paramId = 194, .when = ValveEnabled},
    {.name = "RegulatorFirst#", .paramId = 156, .when = ValveEnabledGM, .count = ValveRegCount},
    {.name = "RegulatorFirst=", .paramId = 139, .when = ValveEnabledGM},
    {.name = "GCA=", .paramId = 169, .when = ValveEnabled},
    {.name = "GasType=", .paramId = 137, .when = ValveEnabled},
};

// Valve method rows: the switching rows need only the valve enabled, since an on/off valve has no
// virtual or multi-position type to test.
constexpr ValveCadrRow kClapanMethodCadrRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "Prelaunch~", .paramId = 191, .when = ValveEnabledPrelaunch},
    {.name = "SwitchingsCount~", .paramId = 165, .when = ValveEnabled},
    {.name = "Switch~", .paramId = 134, .when = ValveEnabled, .count = ValveSwitchCount},
};

}  // namespace

// A configuration frame reads slot 0. The facts are gathered before any row is added, and the
// answer is the frame's count after all rows.
uint16_t CollectTapConfigCadr(CPanel& panel, TextCadrTable& table, CTap& tap, uint16_t connection) {
    ElementCadr frame(panel, table, tap, connection, 0);
    AddElementCadrRows(frame, kTapConfigCadrRows, TapFacts(panel, tap, connection));
    return frame.Count();
}

// Same as the configuration frame, but the frame is opened at `methodSlot`.
uint16_t CollectTapMethodCadr(CPanel& panel, TextCadrTable& table, CTap& tap, uint16_t connection,
                              uint16_t methodSlot) {
    ElementCadr frame(panel, table, tap, connection, methodSlot);
    AddElementCadrRows(frame, kTapMethodCadrRows, TapFacts(panel, tap, connection));
    return frame.Count();
}

// Same steps as the tap configuration frame, with the valve's facts and rows.
uint16_t CollectClapanConfigCadr(CPanel& panel, TextCadrTable& table, CClapan& clapan, uint16_t connection) {
    ElementCadr frame(panel, table, clapan, connection, 0);
    AddElementCadrRows(frame, kClapanConfigCadrRows, ClapanFacts(panel, clapan, connection));
    return frame.Count();
}

// Same steps as the tap method frame, with the valve's facts and rows.
uint16_t CollectClapanMethodCadr(CPanel& panel, TextCadrTable& table, CClapan& clapan, uint16_t connection,
                                 uint16_t methodSlot) {
    ElementCadr frame(panel, table, clapan, connection, methodSlot);
    AddElementCadrRows(frame, kClapanMethodCadrRows, ClapanFacts(panel, clapan, connection));
    return frame.Count();
}
