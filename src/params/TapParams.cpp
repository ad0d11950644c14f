// The parameters of a tap: a two-position valve on a power board or made by the panel, or a multi-position
// valve on a serial or accessory port. Most rows hand over to the routines the element tables share, to the
// tap's gas channels and to its first regulator.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "params/RegulatorOwnerRows.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

using Request = ElementParamRequest;
using TapSetter = void (*)(CTap& tap, const Request& request, const ParamValue& value);
using TapGetter = void (*)(CTap& tap, const Request& request, std::string& out);

// Binds one parameter number to the functions that write and read it on a tap. SetTapParam and
// GetTapParam pick the row through FindTapRow. Every row in kTapRows has a getter, which is why
// GetTapParam calls it without a null check.
struct TapRow {
    // Compared with request.param. Each number appears once in kTapRows, so the first match found
    // by the linear scan is the only one.
    uint32_t param;
    TapSetter set;  // null: read only
    // Never null in kTapRows. A row added with a null getter would be called through a null
    // pointer.
    TapGetter get;
};

// The same selector goes to LinkThermostat, GetThermostatRef and GetThermHeaterNumberByIndex, so
// that linking, reading back and listing all address one thermostat list. Vaporizers pass a
// different selector in the thermostat parameters.
constexpr uint8_t kTapThermSelector = 3;
// The upper bound handed to SetOwnerGasType for both the first and the second gas.
constexpr uint8_t kTapGasTypeHighest = 4;
// Written by SetTapSecondRegulatorNumber into every method slot of the newly linked second
// regulator.
constexpr uint8_t kTapSecondRegulatorMode = 3;  // the channel gives no flow of its own
// SetTapNewID stores any byte above this as 0. For example, 9 is kept and 10 becomes 0.
constexpr uint8_t kTapHighestNewID = 9;
// GetTapValveName returns only names shorter than this. A 49-character name is returned; one of 50
// or more leaves the output as the caller had it.
constexpr size_t kTapNameShownBelow = 50;

// Null for a tap that is not a multi-position valve. Every valve row uses the null result to tell
// a plain tap apart.
CMultiPosValve* ValveOfTap(CTap& tap) {
    return tap.IsMultiPosValve() ? MultiPosValveOf(tap) : nullptr;
}
// A multi-position valve that is not of this virtual type answers as a plain tap.
CMultiPosValve* ValveOfTap(CTap& tap, uint8_t virtualType) {
    // For example, a framed valve asked for with TAP_MPV_SERIAL gives null, so GetTapPosCount
    // blanks it like a plain tap.
    return tap.GetVirtualType() == virtualType ? ValveOfTap(tap) : nullptr;
}

// Writes a single space. Valve rows use it to answer for taps that have no valve behind them.
void Blank(std::string& out) { out.assign(1, ' '); }

// Thermostat ---------------------------------------------------------------------------------------------------

void SetTapThermostat(CTap& t, const Request& r, const ParamValue& v) {
    // Differs from SetTapThermostatNumber only in reading the value as a byte and passing 0
    // instead of 1 as the fifth argument of LinkThermostat.
    LinkThermostat(r.panel, t, kTapThermSelector, v.GetByte(), 0, r.source);
}
void GetTapThermostat(CTap& t, const Request& r, std::string& out) {
    GetThermostatRef(r.panel, t, kTapThermSelector, out, r.source);
}

void SetTapThermostatNumber(CTap& t, const Request& r, const ParamValue& v) {
    // The integer is truncated to a byte before linking, so 257 arrives as 1.
    LinkThermostat(r.panel, t, kTapThermSelector, static_cast<uint8_t>(v.GetInt()), 1, r.source);
}
void GetTapThermostatNumber(CTap& t, const Request&, std::string& out) {
    // A tap with no linked thermostat leaves the output untouched.
    if (const CThermostat* thermostat = t.GetThermostat()) {
        FormatParam(out, "%d", thermostat->GetHeaterNumber());
    }
}

void GetTapThermostatByIndex(CTap&, const Request& r, std::string& out) {
    // Indices above 255 are ignored rather than truncated. Without the check, a sub of 256 would
    // read index 0.
    if (r.sub <= UINT8_MAX) {
        GetThermHeaterNumberByIndex(r.panel, kTapThermSelector, static_cast<uint8_t>(r.sub), out);
    }
}

// Regulators ---------------------------------------------------------------------------------------------------

template <uint8_t Slot>
void SetTapRegulator(CTap& t, const Request& r, const ParamValue& v) {
    // Slot is 0 or 1 in kTapRows and chooses the tap's first or second regulator. The reference is
    // resolved by SetRegulatorRef.
    SetRegulatorRef(r.panel, t, Slot, REG_SELECT_GM, v, r.source, 0);
}
template <uint8_t Slot>
void GetTapRegulator(CTap& t, const Request& r, std::string& out) {
    GetRegulatorRef(r.panel, t, Slot, REG_SELECT_GM, out, r.source);
}
// Both "RegulatorFirst#" and "RegulatorSecond#" route here, so the list they read does not depend
// on the slot.
void GetTapRegulatorByIndex(CTap&, const Request& r, std::string& out) { GetGasBoardRegulatorByIndex(r, out); }

void SetTapFirstRegulatorNumber(CTap& t, const Request& r, const ParamValue& v) {
    // A value that matches no regulator clears slot 0 instead of keeping the old link.
    if (CRegulator* regulator = TakeRegulatorByPhysNumber(r, v)) {
        t.SetRegulator(0, regulator);
    } else {
        t.ClearRegulator(0);
    }
    // The refresh is flagged whether the regulator was linked or cleared.
    r.panel.Methods().SetRefreshNewMethod();
}

// The second regulator feeds the tap without flow control of its own, in every method.
void SetTapSecondRegulatorNumber(CTap& t, const Request& r, const ParamValue& v) {
    // Clearing touches only the tap's link. The modes written into a regulator by an earlier link
    // stay as they were.
    if (CRegulator* regulator = TakeRegulatorByPhysNumber(r, v)) {
        t.SetRegulator(1, regulator);
        // Covers all kMethodSlotCount slots, with 0 as the second argument of SetMode, so each
        // method sees the same mode.
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            regulator->SetMode(slot, 0, kTapSecondRegulatorMode);
        }
    } else {
        t.ClearRegulator(1);
    }
    r.panel.Methods().SetRefreshNewMethod();
}
template <uint8_t Slot>
void GetTapRegulatorNumber(CTap& t, const Request&, std::string& out) { GetRegulatorPhysNumber(t, Slot, out); }

void SetTapGasType(CTap& t, const Request& r, const ParamValue& v) {
    // The first gas writes its type and then flags a method refresh. SetTapGasTypeSecond writes
    // without flagging one.
    SetOwnerGasType(t, 0, v, kTapGasTypeHighest);
    r.panel.Methods().SetRefreshNewMethod();
}
// GetTapGasType and GetTapGasTypeSecond read the two type fields directly, without going through
// the owner routines.
void GetTapGasType(CTap& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetGasType()); }
void SetTapGasTypeSecond(CTap& t, const Request&, const ParamValue& v) { SetOwnerGasType(t, 1, v, kTapGasTypeHighest); }
void GetTapGasTypeSecond(CTap& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetGasTypeSecond()); }

// GasIndex runs from 0 to 3 across the GCA to GCD rows.
template <uint8_t GasIndex>
void GetTapGasChannel(CTap& t, const Request&, std::string& out) { GetOwnerGasChannelNumber(t, GasIndex, out); }

template <uint8_t GasIndex>
void SetTapGasParam(CTap& t, const Request& r, const ParamValue& v) { SetOwnerGasChannelParam(r, t, GasIndex, v); }
template <uint8_t GasIndex>
void GetTapGasParam(CTap& t, const Request& r, std::string& out) { GetOwnerGasChannelParam(r, t, GasIndex, out); }

// The mode is written for the method slot in r.slot, with r.source passed on to the shared
// routine.
void SetTapMode(CTap& t, const Request& r, const ParamValue& v) { SetOwnerRegulatorParam(r, t, r.source, r.slot, v); }
void GetTapMode(CTap& t, const Request& r, std::string& out) { GetOwnerRegulatorParam(r, t, out); }

// Switching ----------------------------------------------------------------------------------------------------

void SetTapStartPosition(CTap& t, const Request& r, const ParamValue& v) { ::SetTapStartPosition(r.panel, t, v); }
void GetTapStartPosition(CTap& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetStartPosition()); }

void SetTapSwitchingsCount(CTap& t, const Request& r, const ParamValue& v) {
    // Stored per method slot, and the integer is truncated to 16 bits, so 70000 becomes 4464.
    t.SetSwitchingsCount(r.slot, static_cast<uint16_t>(v.GetInt()));
}
void GetTapSwitchingsCount(CTap& t, const Request& r, std::string& out) {
    FormatParam(out, "%d", t.GetSwitchingsCount(r.slot));
}

// r.sub selects the switching field. The value, source and method slot are passed through
// unchanged.
void SetTapSwitching(CTap& t, const Request& r, const ParamValue& v) {
    ::SetTapSwitching(t, r.sub, v, r.source, r.slot);
}
void GetTapSwitching(CTap& t, const Request& r, std::string& out) {
    // The last argument tells GetSwitchingField whether the tap is a serial multi-position valve,
    // which changes how the field is written.
    GetSwitchingField(t, r.slot, r.sub, t.GetVirtualType() == TAP_MPV_SERIAL, out);
}

// Prelaunch is kept per method slot. The write goes through the shared routine and the read comes
// straight from the tap.
void SetTapPrelaunch(CTap& t, const Request& r, const ParamValue& v) { ::SetTapPrelaunch(t, v, r.slot); }
void GetTapPrelaunch(CTap& t, const Request& r, std::string& out) { FormatParam(out, "%d", t.GetPrelaunch(r.slot)); }

// Not kept per slot: the setting is one value for the tap.
void SetTapNotRetToStartPos(CTap& t, const Request&, const ParamValue& v) { ::SetTapNotRetToStartPos(t, v); }
void GetTapNotRetToStartPos(CTap& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetNotRetToStartPos()); }

// The position text depends on r.source, so the same tap may read differently for different
// requesters.
void GetTapPosition(CTap& t, const Request& r, std::string& out) { GetTapPositionText(out, t, r.source); }
// The counter, physical number and type are read only. None of these rows has a setter.
void GetTapCounter(CTap& t, const Request&, std::string& out) { FormatParam(out, "%u", t.GetCounter()); }
void GetTapPhysicalNumber(CTap& t, const Request&, std::string& out) { FormatParam(out, "%u", t.GetPhysicalNumber()); }
void GetTapType(CTap& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetTapType()); }

// Multi-position valves ----------------------------------------------------------------------------------------

// A new name may allow less heat: the linked thermostat's maximum comes down to the new limit.
void SetTapValveName(CTap& t, const Request& r, const ParamValue& v) {
    // A plain tap ignores the write, so it has no name to change.
    CMultiPosValve* valve = ValveOfTap(t);
    if (valve == nullptr) {
        return;
    }
    valve->SetValveName(v.GetText());
    if (CThermostat* thermostat = t.GetThermostat()) {
        // The limit is taken after the name is stored. The maximum is only ever lowered here: a
        // limit above the current maximum leaves it alone.
        const float limit = GetThermMaxTempLimit(r.panel, r.chromatograph, *thermostat);
        if (thermostat->GetMaxTemp() > limit) {
            thermostat->SetMaxTemp(limit);
        }
    }
}
void GetTapValveName(CTap& t, const Request&, std::string& out) {
    const CMultiPosValve* valve = ValveOfTap(t);
    // A plain tap answers with a blank. A valve whose name is too long leaves the output
    // untouched.
    if (valve == nullptr) {
        Blank(out);
    } else if (valve->GetValveName().size() < kTapNameShownBelow) {
        out = valve->GetValveName();
    }
}

void GetTapPosCount(CTap& t, const Request&, std::string& out) {
    // Only serial valves report a position count. Framed valves and plain taps get a blank.
    if (const CMultiPosValve* valve = ValveOfTap(t, TAP_MPV_SERIAL)) {
        FormatParam(out, "%d", valve->GetPosCount());
    } else {
        Blank(out);
    }
}

void GetTapVersion(CTap& t, const Request&, std::string& out) {
    // Any multi-position valve reports its version and date. Plain taps get a blank.
    if (const CMultiPosValve* valve = ValveOfTap(t)) {
        out = valve->GetVersion();
    } else {
        Blank(out);
    }
}

void GetTapDate(CTap& t, const Request&, std::string& out) {
    if (const CMultiPosValve* valve = ValveOfTap(t)) {
        out = valve->GetDate();
    } else {
        Blank(out);
    }
}

void SetTapNewID(CTap& t, const Request&, const ParamValue& v) {
    if (CMultiPosValve* valve = ValveOfTap(t, TAP_MPV_FRAMED)) {
        // Only framed valves take a new ID, and other taps ignore the write. For example, 12 is
        // stored as 0.
        valve->SetNewID(v.GetByte() > kTapHighestNewID ? 0 : v.GetByte());
    }
}
void GetTapNewID(CTap& t, const Request&, std::string& out) {
    // Other taps leave the output untouched instead of blanking it.
    if (const CMultiPosValve* valve = ValveOfTap(t, TAP_MPV_FRAMED)) {
        FormatParam(out, "%d", valve->GetNewID());
    }
}

// The three error rows always read as "1", whatever the tap's state.
void GetTapOne(CTap&, const Request&, std::string& out) { out.assign(1, '1'); }

// clang-format off
constexpr TapRow kTapRows[] = {
    {123,  SetTapThermostat,            GetTapThermostat},          // "Thermostat="
    {142,  SetTapThermostatNumber,      GetTapThermostatNumber},    // "ThermostatNumber_Remove_me_please="
    {155,  nullptr,                     GetTapThermostatByIndex},   // "Thermostat#"
    {139,  SetTapRegulator<0>,          GetTapRegulator<0>},        // "RegulatorFirst="
    {140,  SetTapRegulator<1>,          GetTapRegulator<1>},        // "RegulatorSecond="
    {156,  nullptr,                     GetTapRegulatorByIndex},    // "RegulatorFirst#"
    {157,  nullptr,                     GetTapRegulatorByIndex},    // "RegulatorSecond#"
    {143,  SetTapFirstRegulatorNumber,  GetTapRegulatorNumber<0>},  // "RegulatorFirstNumber_Remove_me_please="
    {144,  SetTapSecondRegulatorNumber, GetTapRegulatorNumber<1>},  // "RegulatorSecondNumber_Remove_me_please="
    {137,  SetTapGasType,               GetTapGasType},             // "GasType="
    {181,  SetTapGasTypeSecond,         GetTapGasTypeSecond},       // "GasTypeSecond="
    {169,  nullptr,                     GetTapGasChannel<0>},       // "GCA="
    {170,  nullptr,                     GetTapGasChannel<1>},       // "GCB="
    {171,  nullptr,                     GetTapGasChannel<2>},       // "GCC="
    {172,  nullptr,                     GetTapGasChannel<3>},       // "GCD=": no channel serves index 3
    {166,  SetTapStartPosition,         GetTapStartPosition},       // "StartPosition="
    {165,  SetTapSwitchingsCount,       GetTapSwitchingsCount},     // "SwitchingsCount~"
    {134,  SetTapSwitching,             GetTapSwitching},           // "Switch~"
    {191,  SetTapPrelaunch,             GetTapPrelaunch},           // "Prelaunch~"
    {194,  SetTapNotRetToStartPos,      GetTapNotRetToStartPos},    // "NotRetToStartPos="
    {167,  nullptr,                     GetTapPosition},            // "CurrentPosition"
    {1429, nullptr,                     GetTapCounter},             // "Cnt"
    {190,  nullptr,                     GetTapPhysicalNumber},      // "PhysicalNumber="
    {353,  nullptr,                     GetTapType},                // "TapType="
    {186,  SetTapValveName,             GetTapValveName},           // "Name="
    {364,  nullptr,                     GetTapPosCount},            // "PosCount"
    {365,  nullptr,                     GetTapVersion},             // "Version"
    {366,  nullptr,                     GetTapDate},                // "Date"
    {367,  SetTapNewID,                 GetTapNewID},               // "NewID="
    {457,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "CoolingGas="
    {466,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "CountIsoBar~"
    {474,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "EconomyGas="
    {458,  SetTapGasParam<1>,           GetTapGasParam<1>},         // "CoolingGasSecond="
    {467,  SetTapGasParam<1>,           GetTapGasParam<1>},         // "CountIsoBarSecond~"
    {475,  SetTapGasParam<1>,           GetTapGasParam<1>},         // "EconomyGasSecond="
    {470,  SetTapGasParam<1>,           GetTapGasParam<1>},         // "IsoBarSecond~"
    {469,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "IsoBar~"
    {490,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "IsoPress~"
    {491,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "IsoSpeed~"
    {492,  SetTapGasParam<0>,           GetTapGasParam<0>},         // "IsoFlow~"
    {472,  SetTapMode,                  GetTapMode},                // "Mode~"
    {1520, nullptr,                     GetTapOne},                 // "ErrorLost"
    {1521, nullptr,                     GetTapOne},                 // "ErrorPosAnalysis"
    {1522, nullptr,                     GetTapOne},                 // "ErrorPosSampling"
};
// clang-format on

const TapRow* FindTapRow(uint32_t param) {
    // A linear scan over kTapRows, in table order.
    for (const TapRow& row : kTapRows) {
        if (row.param == param) {
            return &row;
        }
    }
    // An unknown number makes both entry points do nothing.
    return nullptr;
}

}  // namespace

// TableElement resolves the addressed tap from the request.
void SetTapParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* tap = TableElement<CTap>(request);
    const TapRow* row = FindTapRow(request.param);
    // A missing tap, an unknown parameter or a read-only row makes the write a silent no-op.
    if (tap != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*tap, request, value);
    }
}

void GetTapParam(const ElementParamRequest& request, std::string& out) {
    auto* tap = TableElement<CTap>(request);
    const TapRow* row = FindTapRow(request.param);
    // A missing tap or an unknown parameter leaves the output untouched.
    if (tap != nullptr && row != nullptr) {
        row->get(*tap, request, out);
    }
}
