// The parameters of the manual external device (ED): the three cycle times of each method slot, its links to a
// tap, a valve and a regulator, how it waits for its external ready input, and the rows it passes on to its
// regulator and gas channel. No row marks the device: it has no link to send anything over.
#include "accessories/ManualExtDev.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "params/ElementRoutines.h"
#include "params/ExtDevRows.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

using Request = ElementParamRequest;

// The tap's thermostats are those of heater kind 3; the regulators it may use are those of kind 2.
constexpr uint8_t kEdThermostatSelector = 3;
constexpr uint8_t kEdRegulatorSelector = 2;
constexpr uint8_t kEdRegulatorSlot = 0;
constexpr uint8_t kEdGasIndex = 0;
constexpr uint32_t kEdParamElementDescription = 163;
constexpr uint8_t kEdAllConnections = 0;

CManualExtDev& EdOf(CExtDev& device) { return static_cast<CManualExtDev&>(device); }
ManualMethodRecord& EdRecord(CExtDev& device, const Request& r) { return *EdOf(device).GetMethod(r.slot); }

template <TimeValue& (ManualMethodRecord::*Time)()>
void SetEdSeconds(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTimeInSeconds((EdRecord(d, r).*Time)(), v);
}
template <TimeValue& (ManualMethodRecord::*Time)()>
void GetEdSeconds(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInSeconds(out, (EdRecord(d, r).*Time)());
}

// Thermostat and regulator references ---------------------------------------------------------------------------

void SetEdThermostat(CExtDev& d, const Request& r, const ParamValue& v) {
    if (CTap* tap = EdOf(d).GetTap()) {
        LinkThermostat(r.panel, *tap, kEdThermostatSelector, v.GetByte(), 0, r.source);
    }
}
void GetEdThermostat(CExtDev& d, const Request& r, std::string& out) {
    if (const CTap* tap = EdOf(d).GetTap()) {
        GetThermostatRef(r.panel, *tap, kEdThermostatSelector, out, r.source);
    }
}
void GetEdThermostatByIndex(CExtDev&, const Request& r, std::string& out) {
    if (r.sub <= UINT8_MAX) {  // a larger index would wrap onto a thermostat that exists
        GetThermHeaterNumberByIndex(r.panel, kEdThermostatSelector, static_cast<uint8_t>(r.sub), out);
    }
}

void SetEdGasType(CExtDev& d, const Request& r, const ParamValue& v) {
    EdOf(d).SetGasType(ExtByteForm(v, 5, 4));
    r.panel.Methods().SetRefreshNewMethod();
}
void GetEdGasType(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", EdOf(d).GetGasType()); }

void SetEdRegulator(CExtDev& d, const Request& r, const ParamValue& v) {
    SetRegulatorRef(r.panel, EdOf(d), kEdRegulatorSlot, kEdRegulatorSelector, v, r.source, 0);
}
void GetEdRegulator(CExtDev& d, const Request& r, std::string& out) {
    GetRegulatorRef(r.panel, EdOf(d), kEdRegulatorSlot, kEdRegulatorSelector, out, r.source);
}
void GetEdRegulatorByIndex(CExtDev&, const Request& r, std::string& out) {
    if (r.sub <= UINT8_MAX) {
        GetRegPhysNumberByIndex(r.panel, kEdRegulatorSelector, static_cast<uint8_t>(r.sub), out);
    }
}

// The regulator by board (high byte) and channel on the board (low byte).
void SetEdRegulatorNumber(CExtDev& d, const Request& r, const ParamValue& v) {
    CManualExtDev& device = EdOf(d);
    if (CRegulator* regulator = r.chromatograph.GetRegByPhysNumberWithBoard(static_cast<uint16_t>(ExtIntegerForm(v)))) {
        r.chromatograph.UnlinkRegulator(regulator, 0, 0);
        device.SetRegulator(kEdRegulatorSlot, regulator);
    } else {
        device.ClearRegulator(kEdRegulatorSlot);
    }
    r.panel.Methods().SetRefreshNewMethod();
}
void GetEdRegulatorNumber(CExtDev& d, const Request&, std::string& out) {
    if (const CRegulator* regulator = EdOf(d).GetRegulator(kEdRegulatorSlot)) {
        FormatParam(out, "%d", regulator->GetPhysicalNumberWithBoard());
    }
}

// Tap --------------------------------------------------------------------------------------------------------------

void SetEdStartPosition(CExtDev& d, const Request& r, const ParamValue& v) {
    if (CTap* tap = EdOf(d).GetTap()) {
        SetTapStartPosition(r.panel, *tap, v);
    }
}
void GetEdStartPosition(CExtDev& d, const Request&, std::string& out) {
    if (const CTap* tap = EdOf(d).GetTap()) {
        FormatParam(out, "%d", tap->GetStartPosition());
    }
}
void GetEdTapPosition(CExtDev& d, const Request& r, std::string& out) {
    if (const CTap* tap = EdOf(d).GetTap()) {
        GetTapPositionText(out, *tap, r.source);
    }
}

// The tap by its component number; 0 or an unknown number releases the tap linked so far. A new tap serves only
// this device: it is disabled, loses its own regulators and every other link.
void SetEdTap(CExtDev& d, const Request& r, const ParamValue& v) {
    CManualExtDev& device = EdOf(d);
    const uint8_t number = v.GetByte();
    CTap* tap = number != 0 ? r.chromatograph.GetTapByCompNumber(number) : nullptr;
    ReleaseExtDevTap(r.panel, r.addrClass, device, 1);
    if (tap == nullptr) {
        return;
    }
    tap->SetEnabled(0);
    tap->ClearFirstTwoRegulators();
    r.chromatograph.UnlinkTap(tap);
    device.SetTap(tap);
    r.panel.NotifyChanged(0, tap->GetUniqueNumber(), kEdParamElementDescription, 0, kEdAllConnections, 0);
}
void GetEdTap(CExtDev& d, const Request&, std::string& out) {
    CTap* tap = EdOf(d).GetTap();
    FormatParam(out, "%d", tap != nullptr ? tap->GetCompNumber() : 0);
}
void GetEdTapByIndex(CExtDev&, const Request& r, std::string& out) {
    if (r.sub == 0) {
        out.assign(1, '0');
    } else if (r.sub <= r.chromatograph.GetTapsCount()) {
        if (CTap* tap = r.chromatograph.GetTapByEqualNumber(static_cast<uint16_t>(r.sub - 1))) {
            FormatParam(out, "%d", tap->GetCompNumber());
        }
    }
}

// Valve ------------------------------------------------------------------------------------------------------------

// The valve by its physical number + 1. 0 or an unknown number releases the valve linked so far from its channels
// but keeps the link itself.
void SetEdValve(CExtDev& d, const Request& r, const ParamValue& v) {
    CManualExtDev& device = EdOf(d);
    const uint8_t number = v.GetByte();
    CClapan* valve = number != 0 ? r.chromatograph.GetClapanByPhysNumber(static_cast<uint8_t>(number - 1)) : nullptr;
    ReleaseExtDevValve(r.panel, r.addrClass, device);
    if (valve == nullptr) {
        return;
    }
    valve->SetEnabled(0);
    r.chromatograph.UnlinkValve(valve);
    device.SetValve(valve);
    r.panel.NotifyChanged(0, valve->GetUniqueNumber(), kEdParamElementDescription, 0, kEdAllConnections, 0);
}
void GetEdValve(CExtDev& d, const Request&, std::string& out) {
    const CClapan* valve = EdOf(d).GetValve();
    FormatParam(out, "%d", valve != nullptr ? valve->GetPhysicalNumber() + 1 : 0);
}
void GetEdValveByIndex(CExtDev&, const Request& r, std::string& out) {
    if (r.sub == 0) {
        out.assign(1, '0');
    } else if (r.sub <= r.chromatograph.GetClapansCount()) {
        FormatParam(out, "%d", r.chromatograph.GetClapan(static_cast<uint16_t>(r.sub - 1))->GetCompNumber());
    }
}

// 0 or 1; anything larger is 1. The running channels take the new start position at once.
void SetEdValveStartPosition(CExtDev& d, const Request& r, const ParamValue& v) {
    CClapan* valve = EdOf(d).GetValve();
    if (valve == nullptr) {
        return;
    }
    valve->SetStartPosition(SwitchOf(v));
    const ClockThread* clock = r.panel.GetGlobalTime();
    r.chromatograph.ReRunMethod(clock != nullptr ? clock->GetValueInSecondsOnly() : 0);
}
void GetEdValveStartPosition(CExtDev& d, const Request&, std::string& out) {
    if (const CClapan* valve = EdOf(d).GetValve()) {
        FormatParam(out, "%d", valve->GetStartPosition());
    }
}
void GetEdValvePosition(CExtDev& d, const Request& r, std::string& out) {
    if (const CClapan* valve = EdOf(d).GetValve()) {
        GetClapanPositionText(out, *valve, r.source);
    }
}

// External type and ready input ------------------------------------------------------------------------------------

void SetEdType(CExtDev& d, const Request&, const ParamValue& v) { d.SetExtType(ExtByteForm(v, 6, 5)); }
void GetEdType(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetExtType()); }
void SetEdPort(CExtDev& d, const Request&, const ParamValue& v) { d.SetExtPort(ExtByteForm(v, 3, 2)); }
void GetEdPort(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetExtPort()); }

// Passes to the gas channel and the regulator ------------------------------------------------------------------------

void GetEdGasChannelNumber(CExtDev& d, const Request&, std::string& out) {
    const CGasChannel* channel = EdOf(d).GetGasChannel(kEdGasIndex);
    FormatParam(out, "%d", channel != nullptr ? channel->GetEqualNumber() + 1 : 0);
}

ElementParamRequest EdPassRequest(const Request& r, CElement& element, ParamSource source, uint8_t slot) {
    return {r.panel, r.chromatograph, element, r.addrClass, r.param, r.sub, source, slot};
}
// A PC's source word is read by its low byte.
ParamSource EdSourceLowByte(const Request& r) { return static_cast<ParamSource>(r.source & 0xFF); }

void SetEdGasChannel(CExtDev& d, const Request& r, const ParamValue& v) {
    if (CGasChannel* channel = EdOf(d).GetGasChannel(kEdGasIndex)) {
        SetGasChannelParam(EdPassRequest(r, *channel, r.source, r.slot), v);
    }
}
void GetEdGasChannel(CExtDev& d, const Request& r, std::string& out) {
    if (CGasChannel* channel = EdOf(d).GetGasChannel(kEdGasIndex)) {
        GetGasChannelParam(EdPassRequest(r, *channel, EdSourceLowByte(r), r.slot), out);
    }
}

// The device's regulator runs the working values: a write changes slot 0 whoever sends it.
void SetEdRegulatorParam(CExtDev& d, const Request& r, const ParamValue& v) {
    if (CRegulator* regulator = EdOf(d).GetRegulator(kEdRegulatorSlot)) {
        SetRegulatorParam(EdPassRequest(r, *regulator, kSourceUnit, METHOD_SLOT_WORK), v);
    }
}
void GetEdRegulatorParam(CExtDev& d, const Request& r, std::string& out) {
    if (CRegulator* regulator = EdOf(d).GetRegulator(kEdRegulatorSlot)) {
        GetRegulatorParam(EdPassRequest(r, *regulator, EdSourceLowByte(r), r.slot), out);
    }
}

using EdFields = ManualMethodRecord;

// clang-format off
constexpr ExtDevRow kManualExtDevRows[] = {
    {89,   EXT_MARK_NONE, SetEdSeconds<&EdFields::GetBlowingTime>,  GetEdSeconds<&EdFields::GetBlowingTime>},  // "BlowingTime~"
    {123,  EXT_MARK_NONE, SetEdThermostat,         GetEdThermostat},          // "Thermostat="
    {137,  EXT_MARK_NONE, SetEdGasType,            GetEdGasType},             // "GasType="
    {139,  EXT_MARK_NONE, SetEdRegulator,          GetEdRegulator},           // "RegulatorFirst="
    {143,  EXT_MARK_NONE, SetEdRegulatorNumber,    GetEdRegulatorNumber},     // "RegulatorFirstNumber_Remove_me_please="
    {155,  EXT_MARK_NONE, nullptr,                 GetEdThermostatByIndex},   // "Thermostat#"
    {156,  EXT_MARK_NONE, nullptr,                 GetEdRegulatorByIndex},    // "RegulatorFirst#"
    {166,  EXT_MARK_NONE, SetEdStartPosition,      GetEdStartPosition},       // "StartPosition="
    {167,  EXT_MARK_NONE, nullptr,                 GetEdTapPosition},         // "CurrentPosition"
    {169,  EXT_MARK_NONE, nullptr,                 GetEdGasChannelNumber},    // "GCA="
    {188,  EXT_MARK_NONE, SetEdType,               GetEdType},                // "Type="
    {283,  EXT_MARK_NONE, SetEdValve,              GetEdValve},               // "Valve="
    {284,  EXT_MARK_NONE, nullptr,                 GetEdValveByIndex},        // "Valve#"
    {294,  EXT_MARK_NONE, SetEdTap,                GetEdTap},                 // "Tap="
    {295,  EXT_MARK_NONE, nullptr,                 GetEdTapByIndex},          // "Tap#"
    {466,  EXT_MARK_NONE, SetEdGasChannel,         GetEdGasChannel},          // "CountIsoBar~"
    {469,  EXT_MARK_NONE, SetEdGasChannel,         GetEdGasChannel},          // "IsoBar~"
    {472,  EXT_MARK_NONE, SetEdRegulatorParam,     GetEdRegulatorParam},      // "Mode~"
    {1046, EXT_MARK_NONE, SetEdSeconds<&EdFields::GetSamplingTime>, GetEdSeconds<&EdFields::GetSamplingTime>},  // "SamplingTime~"
    {1208, EXT_MARK_NONE, SetEdPort,               GetEdPort},                // "Port="
    {1209, EXT_MARK_NONE, SetEdValveStartPosition, GetEdValveStartPosition},  // "SPV="
    {1210, EXT_MARK_NONE, nullptr,                 GetEdValvePosition},       // "CP"
    {1211, EXT_MARK_NONE, SetEdSeconds<&EdFields::GetPurgeTime>,    GetEdSeconds<&EdFields::GetPurgeTime>},    // "PurgeTime~"
};
// clang-format on

}  // namespace

const ExtDevTable kManualExtDevParamTable = {kManualExtDevRows, IsExtDevOf<CManualExtDev>};
