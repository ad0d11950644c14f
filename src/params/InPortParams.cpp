// The parameters of an in-port: its type and what feeds it (vaporizer or tap, and a split valve), its method
// values per slot with the reshaping of the split and carrier programmes they bring, its regulators, and the
// settings of its tap reached through it.
#include <algorithm>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "params/InletParams.h"
#include "params/ParamAccess.h"
#include "params/ProgramTimes.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {
// Named within, so a unity batch that holds the injector table too meets no second SetGasType.
namespace inport_rows {

using Request = ElementParamRequest;
using InPortSetter = void (*)(CInPort& inPort, const Request& request, const ParamValue& value);
using InPortGetter = void (*)(CInPort& inPort, const Request& request, std::string& out);

// One row of the in-port table: FindInPortRow matches `param`, and SetInPortParam and
// GetInPortParam call a handler only when it is not null.
struct InPortRow {
    uint32_t param;
    InPortSetter set;  // null: read only
    InPortGetter get;  // null: write only
};

// Parameter numbers under which other elements are notified of a change; the strings are the names
// the table rows give them.
constexpr uint32_t kPortParamSwitch = 134;            // "Switch~"
constexpr uint32_t kPortParamElementDescription = 163;
constexpr uint32_t kPortParamPrelaunch = 191;         // "Prelaunch~"
constexpr uint32_t kPortParamPressureSplit = 272;     // "PressureSplit="
constexpr uint32_t kPortParamIsoBar = 469;            // "IsoBar~"
constexpr uint32_t kPortParamHeatingType = 618;
// Selectors handed to the shared regulator and thermostat helpers; the regulator rows use 2 for
// the first to third regulators and 1 for the single carrier regulator.
constexpr uint8_t kPortRegulatorSelectorAll = 2;
constexpr uint8_t kPortRegulatorSelectorCarrier = 1;
constexpr uint8_t kPortTapThermSelector = 3;
// Types 0 to 4 are kept; PortMapped turns any larger byte into type 1.
constexpr uint8_t kPortMaxType = 4;
constexpr uint8_t kPortTypeOutOfRange = 1;
constexpr uint8_t kPortTypeHeatedBlock = 2;  // its vaporizer's heater is driven as heating type 1
// Gas types above 4 are clamped to 4, while split modes above 2 and solvent types above 20 become
// 0.
constexpr uint8_t kPortMaxGasType = 4;
constexpr uint8_t kPortMaxSplitMode = 2;
constexpr uint8_t kPortMaxSolventType = 20;
// A label longer than this is not reported: GetLabel then leaves `out` as it was.
constexpr size_t kPortMaxLabelLength = 49;
// Notice scopes: every connection, or only the connection of the slot passed along.
constexpr uint8_t kPortAllConnections = 0;
constexpr uint8_t kPortOnlyOne = 1;
// Indexes of the in-port's gas channels for GetGasChannel: carrier, split line and purge line.
constexpr uint8_t kPortCarrier = 0;
constexpr uint8_t kPortSplitLine = 1;
constexpr uint8_t kPortPurgeLine = 2;
// One minute in that unit: 60 s x 100 = 6000.
constexpr uint32_t kPortMinute = 6000;  // hundredths of a second
// Flows the shapes and the gas saver write: a rate of 200 on the split line and a value of 10 on a
// last point.
constexpr float kPortSplitRate = 200.0f;
constexpr float kPortSaverFlow = 10.0f;

uint32_t PortUid(const CElement& element) { return element.GetUniqueNumber(); }

void PortRefresh(const Request& r) { r.panel.Methods().SetRefreshNewMethod(); }

// A byte above `maximum` becomes `outOfRange`.
uint8_t PortMapped(const ParamValue& v, uint8_t maximum, uint8_t outOfRange) {
    // E.g. with maximum 1 and outOfRange 0, byte 1 stays 1 and byte 5 becomes 0.
    return v.GetByte() > maximum ? outOfRange : v.GetByte();
}

// The request's sub-index, saturated at 255 so a large one does not wrap when narrowed to a byte.
uint8_t PortListIndex(const Request& r) { return static_cast<uint8_t>(std::min<uint32_t>(r.sub, UINT8_MAX)); }

uint8_t PortSlotClass(const Request& r) { return CPanel::GetCompSlotOfClass(r.slot); }

// Notifies every connection; sub stays 0 for parameters that have no sub-index.
void PortNotify(const Request& r, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub = 0) {
    r.panel.NotifyChanged(addrClass, number, param, sub, kPortAllConnections, 0);
}

// A notice for the PC whose method copy the slot is; the panel's and the working slots reach no PC.
void PortNotifySlotConnection(const Request& r, uint32_t number, uint32_t param) {
    // kPortOnlyOne with r.slot as its target keeps the notice to that slot's connection.
    r.panel.NotifyChanged(PortSlotClass(r), number, param, 0, kPortOnlyOne, r.slot);
}

// Null when no injector is built on this in-port; every caller then skips its injector step.
CInjector* PortInjector(CInPort& p, const Request& r) { return r.chromatograph.GetInjectorByInPort(&p); }

// The injector's split and carrier values follow a change of what the in-port feeds.
void PortRecalc(CInPort& p, const Request& r, uint8_t direction) {
    // `direction` is passed on unchanged: division and septum purge pass 1, the split mode passes
    // 0.
    if (CInjector* injector = PortInjector(p, r)) {
        RecalcInjectorGasProgram(r.panel, r.chromatograph, PortUid(*injector), direction, r.slot);
    }
}

// In-port settings --------------------------------------------------------------------------------------------

// The type decides what feeds the in-port; a vaporizer it keeps heats as the new type needs.
void SetInPortType(CInPort& p, const Request& r, const ParamValue& v) {
    // A type above 4 becomes 1 before ApplyInPortType acts on it.
    p.SetInPortType(PortMapped(v, kPortMaxType, kPortTypeOutOfRange));
    ApplyInPortType(r.panel, p, r.addrClass, r.sub, r.source);
    // A type that takes no vaporizer releases the present one; what follows acts only on a
    // vaporizer the in-port still holds, and only if it has a thermostat.
    if (!p.IsVaporizerType()) {
        ReleaseInPortVaporizer(r.panel, r.addrClass, p, 1);
    }
    CVaporizer* vaporizer = p.GetVaporizer();
    if (vaporizer == nullptr || !vaporizer->HasThermostat()) {
        return;
    }
    CThermostat& thermostat = *vaporizer->GetThermostat();
    // Type 2 gives heating type 1 and any other type heating type 0; the defaults are set after
    // it, and the notice carries the thermostat's number with the request's sub.
    thermostat.SetHeatingType(p.GetInPortType() == kPortTypeHeatedBlock ? 1 : 0);
    SetHeaterKoefDefaults(r.panel, thermostat);
    PortNotify(r, r.addrClass, PortUid(thermostat), kPortParamHeatingType, r.sub);
}
void GetInPortType(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%d", p.GetInPortType()); }

void SetLabel(CInPort& p, const Request&, const ParamValue& v) { p.SetLabel(v.GetText()); }
void GetLabel(CInPort& p, const Request&, std::string& out) {
    const std::string label = p.GetLabel();
    if (label.size() <= kPortMaxLabelLength) {
        out = label;
    }
}

// On the column, the vaporizer is heated as the column is.
void SetOnColumn(CInPort& p, const Request& r, const ParamValue& v) {
    // Only 0 and 1 are kept; a larger byte turns it off.
    p.SetOnColumn(PortMapped(v, 1, 0));
    CVaporizer* vaporizer = p.GetVaporizer();
    CSingleTherm* column = r.chromatograph.GetColumnSingleTherm();
    // Vaporizer, column and both their thermostats must exist; the copy then runs on every write,
    // 0 included.
    if (vaporizer != nullptr && vaporizer->HasThermostat() && column != nullptr && column->HasThermostat()) {
        vaporizer->GetThermostat()->CopyProgramsFrom(*column->GetThermostat());
    }
}
void GetOnColumn(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%d", p.GetOnColumn()); }

void SetLargeVolume(CInPort& p, const Request&, const ParamValue& v) { p.SetLargeVolume(PortMapped(v, 1, 0)); }
void GetLargeVolume(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%d", p.GetLargeVolume()); }

void SetPressureSplit(CInPort& p, const Request& r, const ParamValue& v) {
    p.SetPressureSplit(PortMapped(v, 1, 0));
    // The notice goes out under the injector's number; with no injector none is sent, though the
    // value is stored.
    if (CInjector* injector = PortInjector(p, r)) {
        PortNotify(r, r.addrClass, PortUid(*injector), kPortParamPressureSplit, r.sub);
    }
}
void GetPressureSplit(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%d", p.GetPressureSplit()); }

void SetLeaklessControl(CInPort& p, const Request&, const ParamValue& v) { p.SetLeaklessControl(SwitchOf(v)); }
void GetLeaklessControl(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%u", p.GetLeaklessControl()); }

void SetLeaklessValue(CInPort& p, const Request&, const ParamValue& v) {
    // Text that gives no float leaves the value as it was.
    if (const std::optional<float> real = v.GetFloat()) {
        p.SetLeaklessValue(*real);
    }
}
void GetLeaklessValue(CInPort& p, const Request&, std::string& out) {
    FormatParam(out, "%1.1f", static_cast<double>(p.GetLeaklessValue()));
}

void GetColumnType(CInPort& p, const Request& r, std::string& out) {
    // With no injector on the in-port nothing is written.
    if (const CInjector* injector = PortInjector(p, r)) {
        FormatParam(out, "%d", injector->GetColumnType());
    }
}

// With the valve doing the splitting (split mode 2) there is no division to keep.
void SetDivision(CInPort& p, const Request& r, const ParamValue& v) {
    // In valve mode the division is stored as 0 whatever the text, even text that is no number; in
    // other modes a non-number changes nothing. Once stored, the injector's programme is
    // recalculated in direction 1.
    const bool valveOnly = p.GetSplitMode(r.slot) == CInPort::kSplitModeValve;
    const std::optional<float> real = v.GetFloat();
    if (!valveOnly && !real) {
        return;
    }
    p.SetDivision(r.slot, valveOnly ? 0.0f : *real);
    PortRecalc(p, r, 1);
}
void GetDivision(CInPort& p, const Request& r, std::string& out) {
    // Sources of a comp class get four decimals, others one: 12.34567 shows as 12.3457 or 12.3.
    FormatParam(out, CPanel::IsCompClass(r.source) ? "%1.4f" : "%1.1f", static_cast<double>(p.GetDivision(r.slot)));
}

// The shapes the split mode gives a programme: points are set by index from the front, `last` on the last
// point; a field left unset keeps what it held.
struct ShapedPoint {
    // A field left as nullopt is skipped by ShapePoint, so the point keeps its own.
    std::optional<float> value;
    std::optional<uint32_t> time;
    std::optional<float> rate;
};
struct ProgramShape {
    // Set as the programme's point count before any point is shaped.
    uint16_t count;
    ShapedPoint first;
    ShapedPoint middle;  // point 1 of a three-point shape
    ShapedPoint last;    // applied only when the shape has more than one point
};

// clang-format off
// By split mode 0, 1 and 2 (the valve splits): the second gas line, then the third.
const ProgramShape kSplitLineShapes[] = {
    {1, {{},     0,               {}},              {}, {}},
    {2, {{},     kPortMinute,     kPortSplitRate},  {}, {kPortSaverFlow, 0, {}}},
    {3, {0.0f,   kPortMinute,     0.0f},            {30.0f, 3 * kPortMinute, kPortSplitRate}, {kPortSaverFlow, 0, {}}},
};
// Indexed by split mode as the table above: mode 0 sets one point to 3.0 at time 0, mode 1 moves
// the first point to one minute and sets the last to 1.0, mode 2 sets 0 at one minute then 3.0.
const ProgramShape kPurgeLineShapes[] = {
    {1, {3.0f,   0,               {}},              {}, {}},
    {2, {{},     kPortMinute,     {}},              {}, {1.0f, 0, {}}},
    {2, {0.0f,   kPortMinute,     {}},              {}, {3.0f, 0, {}}},
};
// clang-format on

void ShapePoint(CGasChannel& gas, uint8_t slot, uint16_t index, const ShapedPoint& shape) {
    // An index the programme lacks is skipped.
    IsoBar* point = gas.FindProgramPoint(slot, index);
    if (point == nullptr) {
        return;
    }
    if (shape.value) {
        point->SetValue(*shape.value);
    }
    if (shape.time) {
        point->GetTime().Set(*shape.time);
    }
    if (shape.rate) {
        point->SetRate(*shape.rate);
    }
}

void ShapeProgram(CGasChannel& gas, uint8_t slot, const ProgramShape& shape) {
    // The count goes first so the points named exist; e.g. split line mode 2 gives point 0 value 0
    // at 6000 with rate 0, point 1 value 30 at 18000 with rate 200, point 2 value 10 at time 0.
    gas.SetProgramPointCount(slot, shape.count);
    ShapePoint(gas, slot, 0, shape.first);
    // A two-point shape has no middle point, so `middle` is ignored there.
    if (shape.count > 2) {
        ShapePoint(gas, slot, 1, shape.middle);
    }
    // With one point, index 0 is both first and last, so `last` is not applied over `first`.
    if (shape.count > 1) {
        ShapePoint(gas, slot, static_cast<uint16_t>(shape.count - 1), shape.last);
    }
}

void SetValvePrelaunch(CClapan& valve, const Request& r) {
    // Every method slot gets prelaunch 1, not only the request's, and one notice for the valve
    // follows.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        valve.SetPrelaunch(slot, 1);
    }
    PortNotify(r, r.addrClass, PortUid(valve), kPortParamPrelaunch);
}

// The split and purge lines take the programmes of the mode (a packed column's in-port keeps its own); with
// the valve splitting, the valve opens at the split line's first step and is started before the analysis.
void SetSplitMode(CInPort& p, const Request& r, const ParamValue& v) {
    // The mode is stored, then read back, so a byte above 2 has already become 0 when it indexes
    // the shape tables; that keeps the index within their three rows.
    p.SetSplitMode(r.slot, PortMapped(v, kPortMaxSplitMode, 0));
    const uint8_t mode = p.GetSplitMode(r.slot);
    CGasChannel* split = p.GetGasChannel(kPortSplitLine);
    CGasChannel* purge = p.GetGasChannel(kPortPurgeLine);
    // Only types other than 0 are reshaped; the split line's change also recalculates the
    // injector's programme in direction 0.
    if (p.GetInPortType() != 0) {
        if (split != nullptr) {
            ShapeProgram(*split, r.slot, kSplitLineShapes[mode]);
            PortNotifySlotConnection(r, PortUid(*split), kPortParamIsoBar);
            PortRecalc(p, r, 0);
        }
        if (purge != nullptr) {
            ShapeProgram(*purge, r.slot, kPurgeLineShapes[mode]);
            PortNotifySlotConnection(r, PortUid(*purge), kPortParamIsoBar);
        }
    }
    CClapan* valve = p.GetValve();
    // The valve steps below need valve mode, a split line and a valve.
    if (split == nullptr || valve == nullptr || mode != CInPort::kSplitModeValve) {
        return;
    }
    SetValvePrelaunch(*valve, r);
    // Read after the reshape, so for a type other than 0 it is the 6000 (one minute) that the mode
    // 2 shape put on the split line's first point.
    const uint32_t opening = split->GetProgramPoint(r.slot, 0).GetTime().Get();
    // The valve's first switching and then the purge line's first point move to that time; a
    // missing step or point is skipped.
    if (Switching* step = valve->FindSwitching(r.slot, 0)) {
        step->GetTime().Set(opening);
    }
    // These two notices go to the slot's class, not to r.addrClass.
    PortNotify(r, PortSlotClass(r), PortUid(*valve), kPortParamSwitch);
    if (purge != nullptr) {
        if (IsoBar* first = purge->FindProgramPoint(r.slot, 0)) {
            first->GetTime().Set(opening);
        }
        PortNotify(r, PortSlotClass(r), PortUid(*purge), kPortParamIsoBar);
    }
}
void GetSplitMode(CInPort& p, const Request& r, std::string& out) { FormatParam(out, "%d", p.GetSplitMode(r.slot)); }

// The gas saver turns a packed column's constant carrier into a run at its value and a saving flow after it,
// and starts the carrier before the analysis.
void SetGasSaver(CInPort& p, const Request& r, const ParamValue& v) {
    // Stored before the type check, so in-ports of another type keep the flag without any carrier
    // change.
    p.SetGasSaver(r.slot, PortMapped(v, 1, 0));
    CGasChannel* carrier = p.GetGasChannel(kPortCarrier);
    if (p.GetInPortType() != 0 || carrier == nullptr) {
        return;
    }
    const uint8_t saver = p.GetGasSaver(r.slot);
    // Only a one-point carrier gains a second point, set to 10.0 after point 0; a carrier with
    // more points keeps its shape.
    if (saver != 0 && carrier->GetProgramPointCount(r.slot) == 1) {
        FitInPortGasProgram(r.panel, p, *carrier, r.slot);
        carrier->SetProgramPointCount(r.slot, 2);
        if (IsoBar* last = carrier->FindProgramPoint(r.slot, 1)) {
            last->SetValue(kPortSaverFlow);
        }
        PortNotifySlotConnection(r, PortUid(*carrier), kPortParamIsoBar);
    }
    // Prelaunch follows the saver flag for the slot, and its notice goes out only when it actually
    // changed.
    if (carrier->GetPrelaunch(r.slot) != saver) {
        carrier->SetPrelaunch(r.slot, saver);
        PortNotify(r, r.addrClass, PortUid(*carrier), kPortParamPrelaunch);
    }
}
void GetGasSaver(CInPort& p, const Request& r, std::string& out) { FormatParam(out, "%d", p.GetGasSaver(r.slot)); }

void SetSeptumPurge(CInPort& p, const Request& r, const ParamValue& v) {
    // A non-number leaves the purge as it was and recalculates nothing.
    if (const std::optional<float> real = v.GetFloat()) {
        p.SetSeptumPurge(r.slot, *real);
        PortRecalc(p, r, 1);
    }
}
void GetSeptumPurge(CInPort& p, const Request& r, std::string& out) {
    FormatParam(out, "%1.1f", static_cast<double>(p.GetSeptumPurge(r.slot)));
}

void SetSampleVolume(CInPort& p, const Request& r, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        p.SetSampleVolume(r.slot, *real);
    }
}
void GetSampleVolume(CInPort& p, const Request& r, std::string& out) {
    FormatParam(out, "%1.1f", static_cast<double>(p.GetSampleVolume(r.slot)));
}

void SetSolventType(CInPort& p, const Request& r, const ParamValue& v) {
    p.SetSolventType(r.slot, PortMapped(v, kPortMaxSolventType, 0));
}
void GetSolventType(CInPort& p, const Request& r, std::string& out) {
    FormatParam(out, "%d", p.GetSolventType(r.slot));
}

// Regulators and gas -------------------------------------------------------------------------------------------

template <uint8_t Slot, uint8_t Selector>
void SetRegulatorRef(CInPort& p, const Request& r, const ParamValue& v) {
    ::SetRegulatorRef(r.panel, p, Slot, Selector, v, r.source, 0);
}
// Slot and selector are fixed by each table row, so one instance of these templates serves each
// regulator parameter; the setter passes 0 as its last argument.
template <uint8_t Slot, uint8_t Selector>
void GetRegulatorRef(CInPort& p, const Request& r, std::string& out) {
    ::GetRegulatorRef(r.panel, p, Slot, Selector, out, r.source);
}

template <uint8_t Selector>
void GetRegulatorChoice(CInPort&, const Request& r, std::string& out) {
    // Reads the entry at the request's sub-index, capped at 255, in the selector's list.
    GetRegPhysNumberByIndex(r.panel, Selector, PortListIndex(r), out);
}

// The third slot takes any regulator, of either gas board generation.
void SetThirdRegulatorByPhysNumber(CInPort& p, const Request& r, const ParamValue& v) {
    constexpr uint8_t kThirdSlot = 2;
    // A number naming no regulator clears the third slot; a found one is unlinked from the
    // chromatograph before the in-port takes it.
    CRegulator* regulator = FindInletRegulator(r.chromatograph, v);
    if (regulator != nullptr) {
        r.chromatograph.UnlinkRegulator(regulator, 0, kThirdSlot);
        p.SetRegulator(kThirdSlot, regulator);
    } else {
        p.ClearRegulator(kThirdSlot);
    }
    // The methods are marked for refresh in either case.
    PortRefresh(r);
}
void GetThirdRegulatorByPhysNumber(CInPort& p, const Request&, std::string& out) {
    // Reports the physical number with board of slot 2's regulator; an empty slot writes nothing.
    if (const CRegulator* regulator = p.GetRegulator(2)) {
        FormatParam(out, "%d", regulator->GetPhysicalNumberWithBoard());
    }
}

void SetGasType(CInPort& p, const Request& r, const ParamValue& v) {
    // The CRegulatorOwner version is named explicitly; a byte above 4 is clamped, e.g. 7 gives 4,
    // rather than reset to 0 as PortMapped does.
    p.CRegulatorOwner::SetGasType(std::min(v.GetByte(), kPortMaxGasType));
    PortRefresh(r);
    // With an injector on the in-port, its carrier follow-up runs for the slot after the refresh
    // is requested.
    if (CInjector* injector = PortInjector(p, r)) {
        RunInjectorCarrierFollowUp(r.panel, r.chromatograph, *injector, r.slot, true);
    }
}
void GetGasType(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%d", p.CRegulatorOwner::GetGasType()); }

void SetUseOldGasBoard(CInPort& p, const Request&, const ParamValue& v) { p.SetUseOldGasBoard(SwitchOf(v)); }
void GetUseOldGasBoard(CInPort& p, const Request&, std::string& out) { FormatParam(out, "%d", p.GetUseOldGasBoard()); }

// Vaporizer, tap and valve links ----------------------------------------------------------------------------

// Only an in-port of a vaporizer type takes a vaporizer; anything else, or a number naming none, lets the
// present one go.
void SetVaporizer(CInPort& p, const Request& r, const ParamValue& v) {
    const uint8_t number = v.GetByte();
    // Number 0 or a type that takes no vaporizer releases the present one without any lookup.
    CVaporizer* vaporizer =
        p.IsVaporizerType() && number != 0 ? r.chromatograph.GetVaporizerByCompNumber(number) : nullptr;
    if (vaporizer == nullptr) {
        ReleaseInPortVaporizer(r.panel, r.addrClass, p, 1);
        return;
    }
    // A vaporizer and a tap exclude each other: the tap is released first, and the vaporizer is
    // unlinked from the chromatograph before the in-port takes it.
    ReleaseInPortTap(r.panel, r.addrClass, p, 1);
    r.chromatograph.UnlinkVaporizer(vaporizer);
    p.SetVaporizer(vaporizer);
    if (CInjector* injector = PortInjector(p, r)) {
        // The injector on the in-port passes its channel membership on to the new vaporizer.
        CopyChannelMembership(r.panel, r.addrClass, *injector, *vaporizer);
    }
}
void GetVaporizer(CInPort& p, const Request&, std::string& out) {
    if (CVaporizer* vaporizer = p.GetVaporizer()) {
        FormatParam(out, "%d", vaporizer->GetCompNumber());
    }
}
void GetVaporizerChoice(CInPort&, const Request& r, std::string& out) {
    // sub is 1-based: sub 1 reads the vaporizer of equal number 0, while 0 or a sub past the count
    // writes nothing.
    if (r.sub == 0 || r.sub > r.chromatograph.GetVaporizersCount()) {
        return;
    }
    if (const CVaporizer* vaporizer = r.chromatograph.GetVaporizerByEqualNumber(static_cast<uint16_t>(r.sub - 1))) {
        FormatParam(out, "%d", vaporizer->GetNumber());
    }
}

// A tap handed to an in-port is no longer switched by itself and leaves its own gas supply to the in-port.
void SetTap(CInPort& p, const Request& r, const ParamValue& v) {
    const uint8_t number = v.GetByte();
    // As for the vaporizer: number 0 or a type that takes no tap releases the present one.
    CTap* tap = p.IsTapType() && number != 0 ? r.chromatograph.GetTapByCompNumber(number) : nullptr;
    if (tap == nullptr) {
        ReleaseInPortTap(r.panel, r.addrClass, p, 1);
        return;
    }
    // The vaporizer goes before the tap is taken, the mirror of SetVaporizer.
    ReleaseInPortVaporizer(r.panel, r.addrClass, p, 1);
    // The tap is disabled and its first two regulators cleared before it is unlinked and handed
    // over.
    tap->SetEnabled(0);
    tap->ClearFirstTwoRegulators();
    r.chromatograph.UnlinkTap(tap);
    p.SetTap(tap);
    if (CInjector* injector = PortInjector(p, r)) {
        CopyChannelMembership(r.panel, r.addrClass, *injector, *tap);
    }
    // The notice goes to address class 0 under the tap's own number.
    PortNotify(r, 0, PortUid(*tap), kPortParamElementDescription);
}
void GetTap(CInPort& p, const Request&, std::string& out) {
    if (CTap* tap = p.GetTap()) {
        FormatParam(out, "%d", tap->GetCompNumber());
    }
}
void GetTapChoice(CInPort&, const Request& r, std::string& out) {
    if (r.sub == 0 || r.sub > r.chromatograph.GetTapsCount()) {
        return;
    }
    if (CTap* tap = r.chromatograph.GetTapByEqualNumber(static_cast<uint16_t>(r.sub - 1))) {
        FormatParam(out, "%d", tap->GetCompNumber());
    }
}

// The split valve: named by its physical number + 1, 0 for none. Every programme that has steps switches at
// its first one.
void SetValve(CInPort& p, const Request& r, const ParamValue& v) {
    const uint8_t number = v.GetByte();
    // Numbers are 1-based: 3 looks up physical valve 2, and 0 clears the valve; unlike vaporizer
    // and tap, no in-port type is checked.
    CClapan* valve = number != 0 ? r.chromatograph.GetClapanByPhysNumber(static_cast<uint8_t>(number - 1)) : nullptr;
    if (valve == nullptr) {
        p.ClearValve();
        return;
    }
    r.chromatograph.UnlinkValve(valve);
    p.SetValve(valve);
    // Prelaunch is set for all slots only when the request's slot is in valve mode.
    if (p.GetSplitMode(r.slot) == CInPort::kSplitModeValve) {
        SetValvePrelaunch(*valve, r);
    }
    // In every slot the first switching, where one exists, is enabled whatever the split mode.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        if (Switching* first = valve->FindSwitching(slot, 0)) {
            first->SetEnabled(1);
        }
    }
    PortNotify(r, r.addrClass, PortUid(*valve), kPortParamSwitch);
}
void GetValve(CInPort& p, const Request&, std::string& out) {
    if (const CClapan* valve = p.GetValve()) {
        // Reported 1-based, as SetValve reads it.
        FormatParam(out, "%d", valve->GetPhysicalNumber() + 1);
    }
}
void GetValveChoice(CInPort&, const Request& r, std::string& out) {
    // sub is 1-based here too; sub 0 or past the count writes nothing.
    if (r.sub == 0 || r.sub > r.chromatograph.GetClapansCount()) {
        return;
    }
    if (CClapan* valve = r.chromatograph.GetClapan(static_cast<uint16_t>(r.sub - 1))) {
        FormatParam(out, "%d", valve->GetCompNumber());
    }
}

// The in-port's tap ----------------------------------------------------------------------------------------------

void SetTapThermostat(CInPort& p, const Request& r, const ParamValue& v) {
    // Each setting below acts on the in-port's tap; without one a write is dropped and a read
    // leaves `out` as it was.
    if (CTap* tap = p.GetTap()) {
        // Selector 3 is used both here and by the reference and choice reads, so all three name
        // the same list.
        LinkThermostat(r.panel, *tap, kPortTapThermSelector, v.GetByte(), 0, r.source);
    }
}
void GetTapThermostat(CInPort& p, const Request& r, std::string& out) {
    if (const CTap* tap = p.GetTap()) {
        GetThermostatRef(r.panel, *tap, kPortTapThermSelector, out, r.source);
    }
}
void GetTapThermostatChoice(CInPort&, const Request& r, std::string& out) {
    GetThermHeaterNumberByIndex(r.panel, kPortTapThermSelector, PortListIndex(r), out);
}

void SetTapSwitch(CInPort& p, const Request& r, const ParamValue& v) {
    if (CTap* tap = p.GetTap()) {
        SetTapSwitching(*tap, r.sub, v, r.source, r.slot);
    }
}
// Sub-index = step x 2 + field: field 0 the step's switch, field 1 its time in minutes.
void GetTapSwitch(CInPort& p, const Request& r, std::string& out) {
    const CTap* tap = p.GetTap();
    // E.g. sub 5 reads step 2's time and sub 4 its switch; a step at or past the slot's switching
    // count writes nothing.
    const uint32_t step = r.sub / 2;
    if (tap == nullptr || step >= tap->GetSwitchingsCount(r.slot)) {
        return;
    }
    const Switching& switching = tap->GetSwitching(r.slot, static_cast<uint16_t>(step));
    if (r.sub % 2 == 1) {
        FormatTimeInMinutes(out, switching.GetTime());
    } else {
        FormatParam(out, "%d", switching.IsEnabled());
    }
}

void GetTapSwitchingsCount(CInPort& p, const Request& r, std::string& out) {
    if (const CTap* tap = p.GetTap()) {
        FormatParam(out, "%d", tap->GetSwitchingsCount(r.slot));
    }
}

void SetTapStartPosition(CInPort& p, const Request& r, const ParamValue& v) {
    // The global helpers are named with :: because these local setters share their names; without
    // it, lookup would find only the local setter.
    if (CTap* tap = p.GetTap()) {
        ::SetTapStartPosition(r.panel, *tap, v);
    }
}
void GetTapStartPosition(CInPort& p, const Request&, std::string& out) {
    if (const CTap* tap = p.GetTap()) {
        FormatParam(out, "%d", tap->GetStartPosition());
    }
}

void GetTapCurrentPosition(CInPort& p, const Request& r, std::string& out) {
    if (const CTap* tap = p.GetTap()) {
        // The position text is formatted for the request's source.
        GetTapPositionText(out, *tap, r.source);
    }
}

void SetTapPrelaunch(CInPort& p, const Request& r, const ParamValue& v) {
    // Prelaunch is per method slot, taken from the request.
    if (CTap* tap = p.GetTap()) {
        ::SetTapPrelaunch(*tap, v, r.slot);
    }
}
void GetTapPrelaunch(CInPort& p, const Request& r, std::string& out) {
    if (const CTap* tap = p.GetTap()) {
        FormatParam(out, "%d", tap->GetPrelaunch(r.slot));
    }
}

void SetTapNotRetToStartPos(CInPort& p, const Request&, const ParamValue& v) {
    if (CTap* tap = p.GetTap()) {
        ::SetTapNotRetToStartPos(*tap, v);
    }
}
void GetTapNotRetToStartPos(CInPort& p, const Request&, std::string& out) {
    if (const CTap* tap = p.GetTap()) {
        FormatParam(out, "%d", tap->GetNotRetToStartPos());
    }
}

// clang-format off
constexpr InPortRow kInPortRows[] = {
    // In-port settings
    {280, SetInPortType,      GetInPortType},       // "InPortType="
    {289, SetLabel,           GetLabel},            // "Label="
    {287, SetOnColumn,        GetOnColumn},         // "OnColumn="
    {291, SetLargeVolume,     GetLargeVolume},      // "LargeVolume="
    {272, SetPressureSplit,   GetPressureSplit},    // "PressureSplit="
    {265, SetLeaklessControl, GetLeaklessControl},  // "LeaklessControl="
    {266, SetLeaklessValue,   GetLeaklessValue},    // "LeaklessValue="
    {264, nullptr,            GetColumnType},       // "ColumnType="
    {261, SetDivision,        GetDivision},         // "Division~"
    {285, SetSplitMode,       GetSplitMode},        // "SplitMode~"
    {286, SetGasSaver,        GetGasSaver},         // "GasSaver~"
    {290, SetSeptumPurge,     GetSeptumPurge},      // "SeptumPurge~"
    {292, SetSampleVolume,    GetSampleVolume},     // "SampleVolume~"
    {293, SetSolventType,     GetSolventType},      // "SolventType~"
    // Regulators and gas
    {139, SetRegulatorRef<0, kPortRegulatorSelectorAll>,     GetRegulatorRef<0, kPortRegulatorSelectorAll>},     // "RegulatorFirst="
    {140, SetRegulatorRef<1, kPortRegulatorSelectorAll>,     GetRegulatorRef<1, kPortRegulatorSelectorAll>},     // "RegulatorSecond="
    {141, SetRegulatorRef<2, kPortRegulatorSelectorAll>,     GetRegulatorRef<2, kPortRegulatorSelectorAll>},     // "RegulatorThird="
    {160, SetRegulatorRef<0, kPortRegulatorSelectorCarrier>, GetRegulatorRef<0, kPortRegulatorSelectorCarrier>}, // "Regulator="
    {156, nullptr,            GetRegulatorChoice<kPortRegulatorSelectorAll>},      // "RegulatorFirst#"
    {157, nullptr,            GetRegulatorChoice<kPortRegulatorSelectorAll>},      // "RegulatorSecond#"
    {158, nullptr,            GetRegulatorChoice<kPortRegulatorSelectorAll>},      // "RegulatorThird#"
    {161, nullptr,            GetRegulatorChoice<kPortRegulatorSelectorCarrier>},  // "Regulator#"
    {145, SetThirdRegulatorByPhysNumber, GetThirdRegulatorByPhysNumber},  // "RegulatorThirdNumber_Remove_me_please="
    {137, SetGasType,         GetGasType},          // "GasType="
    {175, SetUseOldGasBoard,  GetUseOldGasBoard},   // "UseOldGasBoard="
    // Vaporizer, tap and valve links
    {281, SetVaporizer,       GetVaporizer},        // "Vaporizer="
    {282, nullptr,            GetVaporizerChoice},  // "Vaporizer#"
    {294, SetTap,             GetTap},              // "Tap="
    {295, nullptr,            GetTapChoice},        // "Tap#"
    {283, SetValve,           GetValve},            // "Valve="
    {284, nullptr,            GetValveChoice},      // "Valve#"
    // The in-port's tap
    {123, SetTapThermostat,   GetTapThermostat},        // "Thermostat="
    {155, nullptr,            GetTapThermostatChoice},  // "Thermostat#"
    {134, SetTapSwitch,       GetTapSwitch},            // "Switch~"
    {165, nullptr,            GetTapSwitchingsCount},   // "SwitchingsCount~"
    {166, SetTapStartPosition, GetTapStartPosition},    // "StartPosition="
    {167, nullptr,            GetTapCurrentPosition},   // "CurrentPosition"
    {191, SetTapPrelaunch,    GetTapPrelaunch},         // "Prelaunch~"
    {194, SetTapNotRetToStartPos, GetTapNotRetToStartPos},  // "NotRetToStartPos="
};
// clang-format on

const InPortRow* FindInPortRow(uint32_t param) {
    // A linear search; the first row with the number wins, and an unknown number gives null.
    for (const InPortRow& row : kInPortRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace inport_rows
}  // namespace

void SetInPortParam(const ElementParamRequest& request, const ParamValue& value) {
    // The handler runs only when the request names an in-port and a row with a setter, so unknown
    // or read-only parameters do nothing.
    auto* inPort = TableElement<CInPort>(request);
    const inport_rows::InPortRow* row = inport_rows::FindInPortRow(request.param);
    if (inPort != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*inPort, request, value);
    }
}

void GetInPortParam(const ElementParamRequest& request, std::string& out) {
    // Likewise for reads: with no in-port, row or getter, `out` stays as the caller passed it.
    auto* inPort = TableElement<CInPort>(request);
    const inport_rows::InPortRow* row = inport_rows::FindInPortRow(request.param);
    if (inPort != nullptr && row != nullptr && row->get != nullptr) {
        row->get(*inPort, request, out);
    }
}
