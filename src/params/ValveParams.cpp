// The parameters of an on/off valve (its switching programmes, start position and regulator) and of the
// oven door (its drive settings and the door gains kept by the power module's heater controller).
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/Door.h"
#include "model/InPort.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "params/RegulatorOwnerRows.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/TempControl.h"

namespace {

using Request = ElementParamRequest;

// Valve ---------------------------------------------------------------------------------------------------------

using ValveSetter = void (*)(CClapan& valve, const Request& request, const ParamValue& value);
using ValveGetter = void (*)(CClapan& valve, const Request& request, std::string& out);

// One row of the valve table, looked up by parameter number; a null setter makes the parameter
// read only, so SetClapanParam ignores writes to it while GetClapanParam still answers.
struct ValveRow {
    uint32_t param;
    ValveSetter set;  // null: read only
    ValveGetter get;
};

// The parameter number reported through NotifyChanged when MoveSplitProgramStarts shifts a gas
// channel's first programme point, so listeners see it as that channel's IsoBar changing.
constexpr uint32_t kValveParamIsoBar = 469;  // "IsoBar~"
constexpr uint8_t kValveGasBoardHighest = 4;

// The in-port whose split the valve makes, when that split follows the valve in the slot.
CInPort* SplittingInPort(CClapan& valve, const Request& r) {
    // Yields the in-port only when, in the request's slot, its split mode is driven by this valve;
    // any other split mode, or no in-port, gives null and the valve acts on its own.
    CInPort* inPort = r.chromatograph.GetInPortByValve(&valve);
    return inPort != nullptr && inPort->GetSplitMode(r.slot) == CInPort::kSplitModeValve ? inPort : nullptr;
}

void SetValveStartPosition(CClapan& v, const Request& r, const ParamValue& value) {
    v.SetStartPosition(SwitchOf(value));
    // Changing the start position runs the method again from the current clock second, or from 0
    // when the panel has no clock yet.
    const ClockThread* clock = r.panel.GetGlobalTime();
    r.chromatograph.ReRunMethod(clock != nullptr ? clock->GetValueInSecondsOnly() : 0);
}
void GetValveStartPosition(CClapan& v, const Request&, std::string& out) { FormatParam(out, "%d", v.GetStartPosition()); }

void SetValveSwitchingsCount(CClapan& v, const Request& r, const ParamValue& value) {
    v.SetSwitchingsCount(r.slot, static_cast<uint16_t>(value.GetInt()));
}
void GetValveSwitchingsCount(CClapan& v, const Request& r, std::string& out) {
    FormatParam(out, "%d", v.GetSwitchingsCount(r.slot));
}

// The split's carrier programmes start when the valve's first step does: their first points follow its time.
void MoveSplitProgramStarts(CClapan& valve, const Request& r, const TimeValue& firstStep) {
    CInPort* inPort = SplittingInPort(valve, r);
    if (inPort == nullptr) {
        return;
    }
    for (uint8_t gasIndex : {1, 2}) {
        CGasChannel* channel = inPort->GetGasChannel(gasIndex);
        IsoBar* point = channel != nullptr ? channel->FindProgramPoint(r.slot, 0) : nullptr;
        if (point == nullptr) {
            continue;
        }
        point->GetTime().Set(firstStep.Get());
        r.panel.NotifyChanged(r.addrClass, channel->GetUniqueNumber(), kValveParamIsoBar, 0, 0, 0);
    }
}

void SetValveSwitching(CClapan& v, const Request& r, const ParamValue& value) {
    // The sub number packs step and field as 2 x step + field: an even sub is the step's enable
    // flag, an odd one its time. For example, sub 5 gives index 2, the time of the third step.
    const uint32_t index = r.sub / 2;
    if (index >= CSwitcher::kMaxSwitchings) {
        return;  // no programme holds that many steps
    }
    const bool fromPc = CPanel::IsCompClass(r.source);
    // A PC's write sets the count to index + 1, so writing steps in order grows the programme one
    // step at a time, and writing an earlier step cuts the count back to that step.
    if (fromPc) {
        v.SetSwitchingsCount(r.slot, static_cast<uint16_t>(index + 1));
    }
    // Only a PC's write makes the programme long enough; anyone else's write past its end lands nowhere.
    Switching* step = v.FindSwitching(r.slot, static_cast<uint16_t>(index));
    if (step == nullptr) {
        return;
    }
    if (r.sub % 2 == 0) {
        // A PC's value is read as an int and narrowed to 8 bits; any other source's value is read
        // as a byte.
        step->SetEnabled(fromPc ? static_cast<uint8_t>(value.GetInt()) : value.GetByte());
        return;
    }
    SetTimeInMinutes(step->GetTime(), value);
    // Only the first step's time (sub 1) moves the split's carrier programmes; later steps and
    // enable flags leave them alone.
    if (r.sub == 1) {
        MoveSplitProgramStarts(v, r, step->GetTime());
    }
}
void GetValveSwitching(CClapan& v, const Request& r, std::string& out) { GetSwitchingField(v, r.slot, r.sub, false, out); }

// A split that follows the valve needs the valve's programme to run before the start.
void SetValvePrelaunch(CClapan& v, const Request& r, const ParamValue& value) {
    // When an in-port's split follows this valve, prelaunch is forced to 1 and the written value
    // is ignored; otherwise the written switch value is stored.
    v.SetPrelaunch(r.slot, SplittingInPort(v, r) != nullptr ? 1 : SwitchOf(value));
}
void GetValvePrelaunch(CClapan& v, const Request& r, std::string& out) { FormatParam(out, "%d", v.GetPrelaunch(r.slot)); }

void SetValveNotRetToStartPos(CClapan& v, const Request&, const ParamValue& value) { v.SetNotRetToStartPos(SwitchOf(value)); }
void GetValveNotRetToStartPos(CClapan& v, const Request&, std::string& out) { FormatParam(out, "%d", v.GetNotRetToStartPos()); }

void GetValvePosition(CClapan& v, const Request& r, std::string& out) { GetClapanPositionText(out, v, r.source); }
void GetValveCounter(CClapan& v, const Request&, std::string& out) { FormatParam(out, "%u", v.GetCounter()); }
void GetValvePhysicalNumber(CClapan& v, const Request&, std::string& out) { FormatParam(out, "%u", v.GetPhysicalNumber()); }

void SetValveRegulator(CClapan& v, const Request& r, const ParamValue& value) {
    // The valve has a single regulator place, index 0, chosen from the gas-board regulators
    // selected by REG_SELECT_GM; the getter reads the same place.
    SetRegulatorRef(r.panel, v, 0, REG_SELECT_GM, value, r.source, 0);
}
void GetValveRegulator(CClapan& v, const Request& r, std::string& out) {
    GetRegulatorRef(r.panel, v, 0, REG_SELECT_GM, out, r.source);
}
void GetValveRegulatorByIndex(CClapan&, const Request& r, std::string& out) { GetGasBoardRegulatorByIndex(r, out); }

void SetValveRegulatorNumber(CClapan& v, const Request& r, const ParamValue& value) {
    // A physical number that yields no regulator clears place 0 rather than keeping the old one;
    // in both cases the method is refreshed so the change takes effect.
    if (CRegulator* regulator = TakeRegulatorByPhysNumber(r, value)) {
        v.SetRegulator(0, regulator);
    } else {
        v.ClearRegulator(0);
    }
    r.panel.Methods().SetRefreshNewMethod();
}
void GetValveRegulatorNumber(CClapan& v, const Request&, std::string& out) { GetRegulatorPhysNumber(v, 0, out); }

void SetValveGasType(CClapan& v, const Request& r, const ParamValue& value) {
    SetOwnerGasType(v, 0, value, kValveGasBoardHighest);
    r.panel.Methods().SetRefreshNewMethod();
}
void GetValveGasType(CClapan& v, const Request&, std::string& out) { FormatParam(out, "%d", v.GetGasType()); }

void GetValveGasChannel(CClapan& v, const Request&, std::string& out) { GetOwnerGasChannelNumber(v, 0, out); }

void SetValveGasParam(CClapan& v, const Request& r, const ParamValue& value) { SetOwnerGasChannelParam(r, v, 0, value); }
void GetValveGasParam(CClapan& v, const Request& r, std::string& out) { GetOwnerGasChannelParam(r, v, 0, out); }

// The valve's regulator keeps one mode for all: whoever writes it writes the working slot.
void SetValveMode(CClapan& v, const Request& r, const ParamValue& value) {
    // The request's source and slot are ignored: the write always goes to METHOD_SLOT_WORK as from
    // the unit, so every slot reads the same mode back.
    SetOwnerRegulatorParam(r, v, kSourceUnit, METHOD_SLOT_WORK, value);
}
void GetValveMode(CClapan& v, const Request& r, std::string& out) { GetOwnerRegulatorParam(r, v, out); }

// The answer is always the single character '1', whatever the valve's state.
void GetValveOne(CClapan&, const Request&, std::string& out) { out.assign(1, '1'); }

// clang-format off
constexpr ValveRow kValveRows[] = {
    {166,  SetValveStartPosition,    GetValveStartPosition},     // "StartPosition="
    {165,  SetValveSwitchingsCount,  GetValveSwitchingsCount},   // "SwitchingsCount~"
    {134,  SetValveSwitching,        GetValveSwitching},         // "Switch~"
    {191,  SetValvePrelaunch,        GetValvePrelaunch},         // "Prelaunch~"
    {194,  SetValveNotRetToStartPos, GetValveNotRetToStartPos},  // "NotRetToStartPos="
    {167,  nullptr,                  GetValvePosition},          // "CurrentPosition"
    {1429, nullptr,                  GetValveCounter},           // "Cnt"
    {190,  nullptr,                  GetValvePhysicalNumber},    // "PhysicalNumber="
    {139,  SetValveRegulator,        GetValveRegulator},         // "RegulatorFirst="
    {156,  nullptr,                  GetValveRegulatorByIndex},  // "RegulatorFirst#"
    {143,  SetValveRegulatorNumber,  GetValveRegulatorNumber},   // "RegulatorFirstNumber_Remove_me_please="
    {137,  SetValveGasType,          GetValveGasType},           // "GasType="
    {169,  nullptr,                  GetValveGasChannel},        // "GCA="
    {466,  SetValveGasParam,         GetValveGasParam},          // "CountIsoBar~"
    {469,  SetValveGasParam,         GetValveGasParam},          // "IsoBar~"
    {472,  SetValveMode,             GetValveMode},              // "Mode~"
    {1520, nullptr,                  GetValveOne},               // "ErrorLost"
};
// clang-format on

const ValveRow* FindValveRow(uint32_t param) {
    // A linear scan of kValveRows in which the first row with a matching number wins; an unknown
    // number gives null, and the public entry points then do nothing.
    for (const ValveRow& row : kValveRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

// Door ----------------------------------------------------------------------------------------------------------

using DoorSetter = void (*)(CDoor& door, const Request& request, const ParamValue& value);
using DoorGetter = void (*)(CDoor& door, const Request& request, std::string& out);

// Unlike ValveRow, every door row has both a setter and a getter, so SetDoorParam calls the setter
// without a null check.
struct DoorRow {
    uint32_t param;
    DoorSetter set;
    DoorGetter get;
};

// Upper bounds for the door's drive settings: MaxSteps up to 50000, and CountStepsOn and AddSteps
// up to 250, so those two fit the 8-bit fields they are stored in.
constexpr uint16_t kDoorMaxStepsLimit = 50000;
constexpr uint16_t kDoorStepCountLimit = 250;

uint16_t DoorStepsOf(const ParamValue& value, uint16_t limit) {
    // The value is read as an int, narrowed to 16 bits and then clamped to the limit; for example,
    // 300 with the 250 limit stores 250.
    const auto steps = static_cast<uint16_t>(value.GetInt());
    return steps > limit ? limit : steps;
}

void SetDoorMaxSteps(CDoor& d, const Request&, const ParamValue& v) { d.SetMaxSteps(DoorStepsOf(v, kDoorMaxStepsLimit)); }
void GetDoorMaxSteps(CDoor& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetMaxSteps()); }

void SetDoorCountStepsOn(CDoor& d, const Request&, const ParamValue& v) {
    // The value is clamped to 250 before the 8-bit cast, so the narrowing keeps the clamped
    // number.
    d.SetCountStepsOn(static_cast<uint8_t>(DoorStepsOf(v, kDoorStepCountLimit)));
}
void GetDoorCountStepsOn(CDoor& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetCountStepsOn()); }

void SetDoorAddSteps(CDoor& d, const Request&, const ParamValue& v) {
    d.SetAddSteps(static_cast<uint8_t>(DoorStepsOf(v, kDoorStepCountLimit)));
}
void GetDoorAddSteps(CDoor& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetAddSteps()); }

void SetDoorReverse(CDoor& d, const Request&, const ParamValue& v) { d.SetReverse(SwitchOf(v)); }
void GetDoorReverse(CDoor& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetReverse()); }

// The door gains live in the power module's heater controller: without one they are neither kept nor shown.
template <uint8_t Kind>
void SetDoorKoef(CDoor&, const Request& r, const ParamValue& v) {
    // The power module is looked up on each write; without one, or when the value cannot be read
    // as a float, the write is dropped with no error. Kind 0, 1 and 2 pick the proportional,
    // integral and differential gain, as listed in kDoorRows.
    CPowerModule* power = FindPowerModule(r.panel.GetDeviceList());
    const std::optional<float> real = v.GetFloat();
    if (power != nullptr && real) {
        power->GetTempControl().SetDoorKoef(Kind, *real);
    }
}
template <uint8_t Kind>
void GetDoorKoef(CDoor&, const Request& r, std::string& out) {
    // Without a power module, out is left untouched, so the reply carries whatever the caller put
    // in it.
    if (CPowerModule* power = FindPowerModule(r.panel.GetDeviceList())) {
        FormatParam(out, "%f", static_cast<double>(power->GetTempControl().GetDoorKoef(Kind)));
    }
}

// clang-format off
constexpr DoorRow kDoorRows[] = {
    {401, SetDoorMaxSteps,     GetDoorMaxSteps},      // "MaxSteps="
    {402, SetDoorCountStepsOn, GetDoorCountStepsOn},  // "CountStepsOn="
    {403, SetDoorAddSteps,     GetDoorAddSteps},      // "AddSteps="
    {404, SetDoorReverse,      GetDoorReverse},       // "Reverse="
    {628, SetDoorKoef<0>,      GetDoorKoef<0>},       // "KoefProp="
    {629, SetDoorKoef<1>,      GetDoorKoef<1>},       // "KoefInt="
    {630, SetDoorKoef<2>,      GetDoorKoef<2>},       // "KoefDiff="
};
// clang-format on

const DoorRow* FindDoorRow(uint32_t param) {
    for (const DoorRow& row : kDoorRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void SetClapanParam(const ElementParamRequest& request, const ParamValue& value) {
    // TableElement yields the element the request addresses as a valve, or null; in that case, or
    // for an unknown or read-only parameter, the write is silently dropped.
    auto* valve = TableElement<CClapan>(request);
    const ValveRow* row = FindValveRow(request.param);
    if (valve != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*valve, request, value);
    }
}

void GetClapanParam(const ElementParamRequest& request, std::string& out) {
    // Reads go through the row's getter; an element that is not a valve, or an unknown parameter,
    // leaves out as it was.
    auto* valve = TableElement<CClapan>(request);
    const ValveRow* row = FindValveRow(request.param);
    if (valve != nullptr && row != nullptr) {
        row->get(*valve, request, out);
    }
}

void SetDoorParam(const ElementParamRequest& request, const ParamValue& value) {
    // Same dispatch as for valves, over kDoorRows; the element must resolve as a CDoor or the
    // write is dropped.
    auto* door = TableElement<CDoor>(request);
    const DoorRow* row = FindDoorRow(request.param);
    if (door != nullptr && row != nullptr) {
        row->set(*door, request, value);
    }
}

void GetDoorParam(const ElementParamRequest& request, std::string& out) {
    // An unknown door parameter, or an element that is not a door, leaves out unchanged.
    auto* door = TableElement<CDoor>(request);
    const DoorRow* row = FindDoorRow(request.param);
    if (door != nullptr && row != nullptr) {
        row->get(*door, request, out);
    }
}
