// The parameters of the samplers: the liquid autosampler (AS, and ASD, which answers every AS row alike), the
// headspace sampler (HSS) and the gas autosampler (GAS).
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "instrument/Panel.h"
#include "params/ElementRoutines.h"
#include "params/ExtDevRows.h"
#include "regulation/Thermostat.h"

namespace {

using Request = ElementParamRequest;

// The thermostats a liquid autosampler may be linked to are those of heater kind 10.
constexpr uint8_t kAlsThermostatSelector = 10;

// The samplers keep their tenths in single precision: the parsed number becomes a float before it is
// multiplied, and the stored tenths are divided as a float.
template <typename Raw>
std::string& FormatSamplerTenths(std::string& out, Raw tenths) {
    // The cast and the division are both in float. For example, a raw 255 becomes 25.5f before
    // FormatExtTenths prints it.
    return FormatExtTenths(out, static_cast<float>(tenths) / 10.0f);
}

// AS and ASD ---------------------------------------------------------------------------------------------------

CALS& AlsOf(CExtDev& device) { return static_cast<CALS&>(device); }
// AlsOf downcasts without a check, relying on IsExtDevOf<CALS> in kAlsParamTable below. The record
// for r.slot is dereferenced directly, so every method-record handler here assumes GetMethod
// returns one for that slot.
AlsMethodRecord& AlsRecord(CExtDev& device, const Request& r) { return *AlsOf(device).GetMethod(r.slot); }

// The value goes through ExtIntegerForm and is then cut to 8 bits, so 300 stores 44.
template <void (AlsMethodRecord::*Set)(uint8_t)>
void SetAlsByte(CExtDev& d, const Request& r, const ParamValue& v) {
    (AlsRecord(d, r).*Set)(static_cast<uint8_t>(ExtIntegerForm(v)));
}
// The uint8_t is promoted to int for "%d", so a stored 200 prints as 200.
template <uint8_t (AlsMethodRecord::*Get)() const>
void GetAlsByte(CExtDev& d, const Request& r, std::string& out) {
    FormatParam(out, "%d", (AlsRecord(d, r).*Get)());
}
// The member pointer yields a reference to the record's TimeValue. One accessor therefore serves
// both this write and the matching read, as the table rows pair them.
template <TimeValue& (AlsMethodRecord::*Time)()>
void SetAlsSeconds(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTimeInSeconds((AlsRecord(d, r).*Time)(), v);
}
template <TimeValue& (AlsMethodRecord::*Time)()>
void GetAlsSeconds(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInSeconds(out, (AlsRecord(d, r).*Time)());
}

// "Thermostat=" links by the value's raw byte and passes 0. "ThermostatNumber" below links by the
// integer form and passes 1. Both limit the choice to heater kind 10.
void SetAlsThermostat(CExtDev& d, const Request& r, const ParamValue& v) {
    LinkThermostat(r.panel, d, kAlsThermostatSelector, v.GetByte(), 0, r.source);
}
// The answer comes from GetThermostatRef with the same heater-kind selector and the request's
// source passed through.
void GetAlsThermostat(CExtDev& d, const Request& r, std::string& out) {
    GetThermostatRef(r.panel, d, kAlsThermostatSelector, out, r.source);
}

void SetAlsThermostatNumber(CExtDev& d, const Request& r, const ParamValue& v) {
    LinkThermostat(r.panel, d, kAlsThermostatSelector, static_cast<uint8_t>(ExtIntegerForm(v)), 1, r.source);
}
// Prints the heater number of the thermostat the device is linked to. With none linked, `out` is
// left as it came.
void GetAlsThermostatNumber(CExtDev& d, const Request&, std::string& out) {
    if (const CThermostat* thermostat = d.GetThermostat()) {
        FormatParam(out, "%d", thermostat->GetHeaterNumber());
    }
}

// The index selects among the panel's kind-10 heaters, not among anything held by the device, so
// the device argument is not used.
void GetAlsThermostatByIndex(CExtDev&, const Request& r, std::string& out) {
    if (r.sub <= UINT8_MAX) {  // a larger index would wrap onto a thermostat that exists
        GetThermHeaterNumberByIndex(r.panel, kAlsThermostatSelector, static_cast<uint8_t>(r.sub), out);
    }
}

// V and P are read from the device itself rather than from a method record, so r.slot has no
// effect on them.
void GetAlsV(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", AlsOf(d).GetV()); }
void GetAlsP(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", AlsOf(d).GetP()); }

// Both "C~" and "C" arrive here and hand the text on with the last flag set to true. Neither row
// has a read side.
void SetAlsHexData(CExtDev& d, const Request& r, const ParamValue& v) {
    QueueExtDevHexData(r.panel, d, v.GetText(), true);
}

using AlsFields = AlsMethodRecord;

// 365 "Version" and the notices are rows every kind shares, answered by the dispatch.
// clang-format off
constexpr ExtDevRow kAlsRows[] = {
    {123,  EXT_MARK_NONE,   SetAlsThermostat,       GetAlsThermostat},         // "Thermostat="
    {142,  EXT_MARK_NONE,   SetAlsThermostatNumber, GetAlsThermostatNumber},   // "ThermostatNumber_Remove_me_please="
    {155,  EXT_MARK_NONE,   nullptr,                GetAlsThermostatByIndex},  // "Thermostat#"
    {1002, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetFirstVial>,           GetAlsByte<&AlsFields::GetFirstVial>},
    {1003, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetLastVial>,            GetAlsByte<&AlsFields::GetLastVial>},
    {1004, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetInputProbeVolume>,    GetAlsByte<&AlsFields::GetInputProbeVolume>},
    {1005, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetFillSpeed>,           GetAlsByte<&AlsFields::GetFillSpeed>},
    {1006, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetInputSpeed>,          GetAlsByte<&AlsFields::GetInputSpeed>},
    {1007, EXT_MARK_METHOD, SetAlsSeconds<&AlsFields::GetRinseTime>,        GetAlsSeconds<&AlsFields::GetRinseTime>},
    {1008, EXT_MARK_METHOD, SetAlsSeconds<&AlsFields::GetInjectionTime>,    GetAlsSeconds<&AlsFields::GetInjectionTime>},
    {1009, EXT_MARK_NONE,   SetAlsByte<&AlsFields::SetPumpingCount>,        GetAlsByte<&AlsFields::GetPumpingCount>},
    {1010, EXT_MARK_NONE,   SetAlsByte<&AlsFields::SetInjectionsCount>,     GetAlsByte<&AlsFields::GetInjectionsCount>},
    {1011, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetTopAirVolume>,        GetAlsByte<&AlsFields::GetTopAirVolume>},
    {1012, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetSolventVolume>,       GetAlsByte<&AlsFields::GetSolventVolume>},
    {1013, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetMiddleAirVolume>,     GetAlsByte<&AlsFields::GetMiddleAirVolume>},
    {1014, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetBottomAirVolume>,     GetAlsByte<&AlsFields::GetBottomAirVolume>},
    {1015, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetPumpingCountInRinse>, GetAlsByte<&AlsFields::GetPumpingCountInRinse>},
    {1016, EXT_MARK_METHOD, SetAlsByte<&AlsFields::SetRinseLinerVolume>,    GetAlsByte<&AlsFields::GetRinseLinerVolume>},
    {1017, EXT_MARK_NONE,   nullptr,                GetAlsV},                  // "V"
    {1018, EXT_MARK_NONE,   nullptr,                GetAlsP},                  // "P"
    {1019, EXT_MARK_NONE,   SetAlsHexData,          nullptr},                  // "C~"
    {1020, EXT_MARK_NONE,   SetAlsHexData,          nullptr},                  // "C"
};
// clang-format on

// HSS ----------------------------------------------------------------------------------------------------------

CAVS& AvsOf(CExtDev& device) { return static_cast<CAVS&>(device); }
// As with the AS rows, this downcast relies on IsExtDevOf<CAVS> in kAvsParamTable, and the slot's
// record is dereferenced without a check.
AvsMethodRecord& AvsRecord(CExtDev& device, const Request& r) { return *AvsOf(device).GetMethod(r.slot); }

template <TimeValue& (AvsMethodRecord::*Time)()>
void SetAvsSeconds(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTimeInSeconds((AvsRecord(d, r).*Time)(), v);
}
template <TimeValue& (AvsMethodRecord::*Time)()>
void GetAvsSeconds(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInSeconds(out, (AvsRecord(d, r).*Time)());
}
// A value that does not parse as a float leaves the record unchanged. The parsed number is passed
// to the setter as it comes, while the read side divides the stored raw value by ten.
template <void (AvsMethodRecord::*Set)(float)>
void SetAvsTenths(CExtDev& d, const Request& r, const ParamValue& v) {
    if (const std::optional<float> degrees = v.GetFloat()) {
        (AvsRecord(d, r).*Set)(*degrees);
    }
}
// Raw is the getter's integer type. The table uses uint32_t for the probe and tap temperatures and
// uint16_t for the two pressures.
template <typename Raw, Raw (AvsMethodRecord::*GetRaw)() const>
void GetAvsTenths(CExtDev& d, const Request& r, std::string& out) {
    FormatSamplerTenths(out, (AvsRecord(d, r).*GetRaw)());
}

// Here the injection count keeps 16 bits, unlike the AS byte row 1010: 70000 stores 4464.
void SetAvsInjectionsCount(CExtDev& d, const Request& r, const ParamValue& v) {
    AvsRecord(d, r).SetInjectionsCount(static_cast<uint16_t>(ExtIntegerForm(v)));
}
void GetAvsInjectionsCount(CExtDev& d, const Request& r, std::string& out) {
    FormatParam(out, "%d", AvsRecord(d, r).GetInjectionsCount());
}

// The measured readings come straight from the device and do not depend on the method slot.
void GetAvsP(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", AvsOf(d).GetP()); }
void GetAvsProbeTemp(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenths(out, AvsOf(d).GetMeasuredProbeTemp());
}
void GetAvsTapTemp(CExtDev& d, const Request&, std::string& out) { FormatExtTenths(out, AvsOf(d).GetMeasuredTapTemp()); }
// Pressure readings A and B are indices 0 and 1 of the device's measured pressures.
void GetAvsPressureA(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenths(out, AvsOf(d).GetMeasuredPressure(0));
}
void GetAvsPressureB(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenths(out, AvsOf(d).GetMeasuredPressure(1));
}

using AvsFields = AvsMethodRecord;

// 365 "Version" and the notices are rows every kind shares, answered by the dispatch.
// clang-format off
constexpr ExtDevRow kAvsRows[] = {
    {89,   EXT_MARK_METHOD, SetAvsSeconds<&AvsFields::GetBlowingTime>,  GetAvsSeconds<&AvsFields::GetBlowingTime>},
    {1010, EXT_MARK_METHOD, SetAvsInjectionsCount,                GetAvsInjectionsCount},
    {1018, EXT_MARK_NONE,   nullptr,                              GetAvsP},                 // "P"
    {1043, EXT_MARK_METHOD, SetAvsTenths<&AvsFields::SetProbeTemp>,     GetAvsTenths<uint32_t, &AvsFields::GetProbeTempRaw>},
    {1044, EXT_MARK_METHOD, SetAvsTenths<&AvsFields::SetTapTemp>,       GetAvsTenths<uint32_t, &AvsFields::GetTapTempRaw>},
    {1046, EXT_MARK_METHOD, SetAvsSeconds<&AvsFields::GetSamplingTime>, GetAvsSeconds<&AvsFields::GetSamplingTime>},
    {1047, EXT_MARK_NONE,   nullptr,                              GetAvsProbeTemp},         // "PT"
    {1048, EXT_MARK_NONE,   nullptr,                              GetAvsTapTemp},           // "TT"
    {1049, EXT_MARK_METHOD, SetAvsTenths<&AvsFields::SetPressure1>,     GetAvsTenths<uint16_t, &AvsFields::GetPressure1Raw>},
    {1050, EXT_MARK_METHOD, SetAvsTenths<&AvsFields::SetPressure2>,     GetAvsTenths<uint16_t, &AvsFields::GetPressure2Raw>},
    {1051, EXT_MARK_NONE,   nullptr,                              GetAvsPressureA},         // "PA"
    {1052, EXT_MARK_NONE,   nullptr,                              GetAvsPressureB},         // "PB"
};
// clang-format on

// GAS ----------------------------------------------------------------------------------------------------------

CAGS& AgsOf(CExtDev& device) { return static_cast<CAGS&>(device); }
// This downcast relies on IsExtDevOf<CAGS> in kAgsParamTable, and the record for r.slot is
// dereferenced without a check.
AgsMethodRecord& AgsRecord(CExtDev& device, const Request& r) { return *AgsOf(device).GetMethod(r.slot); }

template <TimeValue& (AgsMethodRecord::*Time)()>
void SetAgsSeconds(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTimeInSeconds((AgsRecord(d, r).*Time)(), v);
}
template <TimeValue& (AgsMethodRecord::*Time)()>
void GetAgsSeconds(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInSeconds(out, (AgsRecord(d, r).*Time)());
}

// Cut to 16 bits as for the HSS, so both sampler kinds store the same count for the same value.
void SetAgsInjectionsCount(CExtDev& d, const Request& r, const ParamValue& v) {
    AgsRecord(d, r).SetInjectionsCount(static_cast<uint16_t>(ExtIntegerForm(v)));
}
void GetAgsInjectionsCount(CExtDev& d, const Request& r, std::string& out) {
    FormatParam(out, "%d", AgsRecord(d, r).GetInjectionsCount());
}
// As with the HSS temperatures, a value that is not a number changes nothing. The read side
// divides the stored raw tenths as a float.
void SetAgsTapTemp(CExtDev& d, const Request& r, const ParamValue& v) {
    if (const std::optional<float> degrees = v.GetFloat()) {
        AgsRecord(d, r).SetTapTemp(*degrees);
    }
}
void GetAgsTapTemp(CExtDev& d, const Request& r, std::string& out) {
    FormatSamplerTenths(out, AgsRecord(d, r).GetTapTempRaw());
}
void GetAgsP(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", AgsOf(d).GetP()); }
void GetAgsMeasuredTapTemp(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenths(out, AgsOf(d).GetMeasuredTapTemp());
}

using AgsFields = AgsMethodRecord;

// 365 "Version" and the notices are rows every kind shares, answered by the dispatch.
// clang-format off
constexpr ExtDevRow kAgsRows[] = {
    {203,  EXT_MARK_METHOD, SetAgsSeconds<&AgsFields::GetAnalysisTime>, GetAgsSeconds<&AgsFields::GetAnalysisTime>},
    {1010, EXT_MARK_METHOD, SetAgsInjectionsCount,                GetAgsInjectionsCount},
    {1018, EXT_MARK_NONE,   nullptr,                              GetAgsP},                 // "P"
    {1044, EXT_MARK_METHOD, SetAgsTapTemp,                        GetAgsTapTemp},
    {1046, EXT_MARK_METHOD, SetAgsSeconds<&AgsFields::GetSamplingTime>, GetAgsSeconds<&AgsFields::GetSamplingTime>},
    {1048, EXT_MARK_NONE,   nullptr,                              GetAgsMeasuredTapTemp},   // "TT"
};
// clang-format on

}  // namespace

// Each table pairs its rows with a type check, and the handlers above downcast on the strength of
// it. The AS, HSS and GAS tables reuse numbers such as 1010, 1018 and 1044 with different
// handlers, so the same number means a different field for each sampler kind.
const ExtDevTable kAlsParamTable = {kAlsRows, IsExtDevOf<CALS>};
const ExtDevTable kAvsParamTable = {kAvsRows, IsExtDevOf<CAVS>};
const ExtDevTable kAgsParamTable = {kAgsRows, IsExtDevOf<CAGS>};
