// The parameters of a gas indicator (a gas line shown or regulated on its own) and of a single thermostat (a
// heated zone of its own). Both hold one regulator and share its rows; each adds a few of its own.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/GasIndicator.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "params/RegulatorOwnerRows.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using Request = ElementParamRequest;

// Passed to NotifyChanged as the parameter number, together with the linked thermostat's unique
// number, so that a prelaunch set through the zone is reported as a change of the thermostat's own
// row.
constexpr uint32_t kSingleParamPrelaunch = 191;  // "Prelaunch~" of the linked thermostat
// Upper bound that SetOwnerGasTypeRow hands to SetOwnerGasType for a gas indicator; a single
// thermostat gets the lower bound on the next line.
constexpr uint8_t kIndicatorGasTypeHighest = 5;
constexpr uint8_t kSingleGasTypeHighest = 4;

// Rows shared by both kinds -------------------------------------------------------------------------------------

// The rows of either kind see the element through its regulator part and these two differences.
struct OwnerView {
    // Both CGasIndicator and CSingleTherm bind to this reference in IndicatorView and SingleView.
    // The view is built again for each call, so it never outlives the element.
    CRegulatorOwner& owner;
    // Highest gas type this kind accepts. It is only passed along to SetOwnerGasType.
    uint8_t gasTypeHighest;
    // When true, SetOwnerMode ignores the request's source and slot and always writes with
    // kSourceUnit into METHOD_SLOT_WORK.
    bool modeInWorkSlot;  // the gas indicator's regulator mode is one for all methods
};

using SharedSetter = void (*)(const OwnerView& view, const Request& request, const ParamValue& value);
using SharedGetter = void (*)(const OwnerView& view, const Request& request, std::string& out);

// One shared parameter row. The dispatchers look the row up by param number and call it with the
// element's OwnerView.
struct SharedRow {
    uint32_t param;
    SharedSetter set;  // null: read only
    SharedGetter get;
};

// The owner's first regulator, index 0, is the only one these rows touch, selected with
// REG_SELECT_GM.
void SetOwnerRegulator(const OwnerView& o, const Request& r, const ParamValue& v) {
    SetRegulatorRef(r.panel, o.owner, 0, REG_SELECT_GM, v, r.source, 0);
}
void GetOwnerRegulator(const OwnerView& o, const Request& r, std::string& out) {
    GetRegulatorRef(r.panel, o.owner, 0, REG_SELECT_GM, out, r.source);
}
// The answer depends only on the request, so the view is not used.
void GetOwnerRegulatorByIndex(const OwnerView&, const Request& r, std::string& out) { GetGasBoardRegulatorByIndex(r, out); }

void SetOwnerRegulatorNumber(const OwnerView& o, const Request& r, const ParamValue& v) {
    // A physical number that yields a regulator attaches it at index 0. Any other number detaches
    // whatever was there, so an unknown number clears the link rather than keeping the old one.
    if (CRegulator* regulator = TakeRegulatorByPhysNumber(r, v)) {
        o.owner.SetRegulator(0, regulator);
    } else {
        o.owner.ClearRegulator(0);
    }
    // The refresh is requested in both branches, after an attach and after a clear.
    r.panel.Methods().SetRefreshNewMethod();
}
void GetOwnerRegulatorNumber(const OwnerView& o, const Request&, std::string& out) { GetRegulatorPhysNumber(o.owner, 0, out); }

void SetOwnerGasTypeRow(const OwnerView& o, const Request& r, const ParamValue& v) {
    // The accepted range comes from the view: up to 5 for a gas indicator and up to 4 for a single
    // thermostat.
    SetOwnerGasType(o.owner, 0, v, o.gasTypeHighest);
    r.panel.Methods().SetRefreshNewMethod();
}
// Reads the owner's gas type directly rather than through index 0, as the setter does.
void GetOwnerGasTypeRow(const OwnerView& o, const Request&, std::string& out) { FormatParam(out, "%d", o.owner.GetGasType()); }

// Read only: the gas channel follows from the regulator and is never set here.
void GetOwnerGasChannel(const OwnerView& o, const Request&, std::string& out) { GetOwnerGasChannelNumber(o.owner, 0, out); }

// Rows 466 and 469 both use this pair. Only request.param, passed along inside the request, tells
// them apart.
void SetOwnerGasParam(const OwnerView& o, const Request& r, const ParamValue& v) { SetOwnerGasChannelParam(r, o.owner, 0, v); }
void GetOwnerGasParam(const OwnerView& o, const Request& r, std::string& out) { GetOwnerGasChannelParam(r, o.owner, 0, out); }

void SetOwnerMode(const OwnerView& o, const Request& r, const ParamValue& v) {
    // For a gas indicator the mode lives in the working slot. For example, a request for slot 3
    // from any source still lands in METHOD_SLOT_WORK with kSourceUnit.
    if (o.modeInWorkSlot) {
        SetOwnerRegulatorParam(r, o.owner, kSourceUnit, METHOD_SLOT_WORK, v);
    } else {
        SetOwnerRegulatorParam(r, o.owner, r.source, r.slot, v);
    }
}
// The getter does not look at modeInWorkSlot; it reads whatever GetOwnerRegulatorParam returns for
// the request.
void GetOwnerMode(const OwnerView& o, const Request& r, std::string& out) { GetOwnerRegulatorParam(r, o.owner, out); }

// clang-format off
constexpr SharedRow kSharedRows[] = {
    {139, SetOwnerRegulator,       GetOwnerRegulator},         // "RegulatorFirst="
    {156, nullptr,                 GetOwnerRegulatorByIndex},  // "RegulatorFirst#"
    {143, SetOwnerRegulatorNumber, GetOwnerRegulatorNumber},   // "RegulatorFirstNumber_Remove_me_please="
    {137, SetOwnerGasTypeRow,      GetOwnerGasTypeRow},        // "GasType="
    {169, nullptr,                 GetOwnerGasChannel},        // "GCA="
    {466, SetOwnerGasParam,        GetOwnerGasParam},          // "CountIsoBar~"
    {469, SetOwnerGasParam,        GetOwnerGasParam},          // "IsoBar~"
    {472, SetOwnerMode,            GetOwnerMode},              // "Mode~"
};
// clang-format on

const SharedRow* FindSharedRow(uint32_t param) {
    // Linear search over the table, where the first match wins, so a duplicated param number would
    // hide the later row.
    for (const SharedRow& row : kSharedRows) {
        if (row.param == param) {
            return &row;
        }
    }
    // Null tells the dispatcher to try the kind's own table next.
    return nullptr;
}

// Gas indicator ---------------------------------------------------------------------------------------------------

using IndicatorSetter = void (*)(CGasIndicator& indicator, const Request& request, const ParamValue& value);
using IndicatorGetter = void (*)(CGasIndicator& indicator, const Request& request, std::string& out);

// Unlike SharedRow, the setter here is never checked for null by SetGasIndicatorParam, so every
// indicator row must have one.
struct IndicatorRow {
    uint32_t param;
    IndicatorSetter set;
    IndicatorGetter get;
};

void SetIndicatorFactor(CGasIndicator& g, const Request&, const ParamValue& v) {
    // A value that does not read as a float leaves the factor unchanged.
    if (const std::optional<float> real = v.GetFloat()) {
        g.SetFactor(*real);
    }
}
void GetIndicatorFactor(CGasIndicator& g, const Request&, std::string& out) {
    // Always two decimals; a factor of 1.5 reads back as "1.50".
    FormatParam(out, "%1.2f", static_cast<double>(g.GetFactor()));
}

// Anything but a plain 1 watches the range again.
void SetIndicatorIgnoreOutOfRange(CGasIndicator& g, const Request&, const ParamValue& v) {
    // GetByte is read twice. For example, 0 stores 0, 1 stores 1, and 7 stores 0.
    g.SetIgnoreOutOfRange(v.GetByte() > 1 ? 0 : v.GetByte());
}
void GetIndicatorIgnoreOutOfRange(CGasIndicator& g, const Request&, std::string& out) {
    FormatParam(out, "%d", g.GetIgnoreOutOfRange());
}

// clang-format off
constexpr IndicatorRow kIndicatorRows[] = {
    {421, SetIndicatorFactor,           GetIndicatorFactor},            // "Factor="
    {422, SetIndicatorIgnoreOutOfRange, GetIndicatorIgnoreOutOfRange},  // "IgnoreOutOfRange="
};
// clang-format on

const IndicatorRow* FindIndicatorRow(uint32_t param) {
    // Same first-match search as FindSharedRow, over the indicator's own two rows.
    for (const IndicatorRow& row : kIndicatorRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

// Single thermostat -----------------------------------------------------------------------------------------------

using SingleSetter = void (*)(CSingleTherm& single, const Request& request, const ParamValue& value);
using SingleGetter = void (*)(CSingleTherm& single, const Request& request, std::string& out);

// Row of the single thermostat's own table; it is consulted only when the shared table has no row
// for the param.
struct SingleRow {
    uint32_t param;
    SingleSetter set;  // null: read only
    SingleGetter get;
};

// Cooling gas is the owner's gas-channel parameter at index 0, through the same helpers the shared
// IsoBar rows use.
void SetSingleCoolingGas(CSingleTherm& s, const Request& r, const ParamValue& v) { SetOwnerGasChannelParam(r, s, 0, v); }
void GetSingleCoolingGas(CSingleTherm& s, const Request& r, std::string& out) { GetOwnerGasChannelParam(r, s, 0, out); }

// The zone's programmes follow the new limit in every method at once.
void LimitSingleThermAllSlots(CPanel& panel) {
    // Slots run from 0 to kMethodSlotCount - 1, so the working slot and every stored method are
    // limited again.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        panel.LimitSingleThermTemps(slot);
    }
}

void SetSingleTempLessDet(CSingleTherm& s, const Request& r, const ParamValue& v) {
    // The switch is stored before the limits are applied, so LimitSingleThermTemps already sees
    // the new setting.
    s.SetTempLessDet(SwitchOf(v));
    LimitSingleThermAllSlots(r.panel);
}
void GetSingleTempLessDet(CSingleTherm& s, const Request&, std::string& out) { FormatParam(out, "%d", s.GetTempLessDet()); }

void SetSingleTempLessVap(CSingleTherm& s, const Request& r, const ParamValue& v) {
    s.SetTempLessVap(SwitchOf(v));
    LimitSingleThermAllSlots(r.panel);
}
void GetSingleTempLessVap(CSingleTherm& s, const Request&, std::string& out) { FormatParam(out, "%d", s.GetTempLessVap()); }

// The zone's prelaunch is its thermostat's, in every method.
void SetSinglePrelaunch(CSingleTherm& s, const Request& r, const ParamValue& v) {
    const uint8_t prelaunch = v.GetByte();
    // Only 0 and 1 are accepted. Any other value returns before the zone is touched.
    if (prelaunch > 1) {
        return;
    }
    // The zone keeps the value even without a linked thermostat; the early return below only skips
    // the thermostat and the notice.
    s.SetPrelaunch(prelaunch);
    CThermostat* thermostat = s.GetThermostat();
    if (thermostat == nullptr) {
        return;
    }
    // The thermostat's prelaunch is overwritten in every slot, whatever slot the request named.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        thermostat->SetPrelaunch(slot, prelaunch);
    }
    // The cast to CElement& reaches the thermostat's unique number, so the notice names the
    // thermostat rather than the zone.
    r.panel.NotifyChanged(r.addrClass, static_cast<CElement&>(*thermostat).GetUniqueNumber(), kSingleParamPrelaunch,
                          0, 0, 0);
}
void GetSinglePrelaunch(CSingleTherm& s, const Request&, std::string& out) { FormatParam(out, "%d", s.GetPrelaunch()); }

uint8_t LinkedThermSubType(const CSingleTherm& s) {
    const CThermostat* thermostat = s.GetThermostat();
    // 0 when no thermostat is linked, which GetSingleThermostatByIndex then passes on as the sub
    // type.
    return thermostat != nullptr ? static_cast<uint8_t>(thermostat->GetSubType()) : 0;
}

// Without a thermostat the panel's list shows "none" after the column thermostats: their count stands for it.
void GetSingleThermostat(CSingleTherm& s, const Request& r, std::string& out) {
    // Index 0 is the zone's only thermostat link.
    GetThermostatRef(r.panel, s, 0, out, r.source);
}

void GetSingleThermostatByIndex(CSingleTherm& s, const Request& r, std::string& out) {
    // A sub index above 255 cannot be passed as a uint8_t, so such a request leaves out untouched.
    if (r.sub <= UINT8_MAX) {
        GetThermHeaterNumberByIndex(r.panel, LinkedThermSubType(s), static_cast<uint8_t>(r.sub), out);
    }
}

// clang-format off
constexpr SingleRow kSingleRows[] = {
    {457, SetSingleCoolingGas,  GetSingleCoolingGas},         // "CoolingGas="
    {301, SetSingleTempLessDet, GetSingleTempLessDet},        // "TempLessDet="
    {303, SetSingleTempLessVap, GetSingleTempLessVap},        // "TempLessVap="
    {302, SetSinglePrelaunch,   GetSinglePrelaunch},          // "Prelnch="
    {123, nullptr,              GetSingleThermostat},         // "Thermostat="
    {155, nullptr,              GetSingleThermostatByIndex},  // "Thermostat#"
};
// clang-format on

const SingleRow* FindSingleRow(uint32_t param) {
    for (const SingleRow& row : kSingleRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

// The gas indicator accepts gas types up to 5 and keeps its mode in the working slot.
OwnerView IndicatorView(CGasIndicator& g) { return {g, kIndicatorGasTypeHighest, true}; }
// The single thermostat accepts gas types up to 4 and writes its mode into the requested source
// and slot.
OwnerView SingleView(CSingleTherm& s) { return {s, kSingleGasTypeHighest, false}; }

}  // namespace

void SetGasIndicatorParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* indicator = TableElement<CGasIndicator>(request);
    // A request that TableElement does not resolve to a gas indicator is dropped silently.
    if (indicator == nullptr) {
        return;
    }
    // The shared table is tried first. A shared row without a setter falls through to the
    // indicator table, which holds no such param, so the write is ignored.
    if (const SharedRow* row = FindSharedRow(request.param); row != nullptr && row->set != nullptr) {
        row->set(IndicatorView(*indicator), request, value);
    } else if (const IndicatorRow* own = FindIndicatorRow(request.param)) {
        // No null check here, which is why every IndicatorRow must carry a setter.
        own->set(*indicator, request, value);
    }
}

void GetGasIndicatorParam(const ElementParamRequest& request, std::string& out) {
    auto* indicator = TableElement<CGasIndicator>(request);
    if (indicator == nullptr) {
        return;
    }
    // Every shared row has a getter, so a shared match needs no further check.
    if (const SharedRow* row = FindSharedRow(request.param)) {
        row->get(IndicatorView(*indicator), request, out);
    } else if (const IndicatorRow* own = FindIndicatorRow(request.param)) {
        own->get(*indicator, request, out);
    }
}

void SetSingleThermParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* single = TableElement<CSingleTherm>(request);
    if (single == nullptr) {
        return;
    }
    if (const SharedRow* row = FindSharedRow(request.param); row != nullptr && row->set != nullptr) {
        row->set(SingleView(*single), request, value);
    } else if (const SingleRow* own = FindSingleRow(request.param); own != nullptr && own->set != nullptr) {
        own->set(*single, request, value);
    }
}

void GetSingleThermParam(const ElementParamRequest& request, std::string& out) {
    auto* single = TableElement<CSingleTherm>(request);
    if (single == nullptr) {
        return;
    }
    // The lookup order matches the setter: shared rows first, then the zone's own rows.
    if (const SharedRow* row = FindSharedRow(request.param)) {
        row->get(SingleView(*single), request, out);
    } else if (const SingleRow* own = FindSingleRow(request.param)) {
        own->get(*single, request, out);
    }
}
