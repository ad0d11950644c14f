// The parameters of a thermostat: limits, temperature programmes, heating, controller gains, power and
// cryogenic cooling, with what each write keeps consistent elsewhere; and the few rows of a vaporizer, most of
// which are those of its thermostat.
#include <algorithm>
#include <cfloat>

#include "base/NumberConversion.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/InPort.h"
#include "model/Vaporizer.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "params/ThermostatRules.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "regulation/TempControl.h"
#include "regulation/Thermostat.h"

namespace {

using Request = ElementParamRequest;
using ThermSetter = void (*)(CThermostat& t, const Request& r, const ParamValue& v);
using ThermGetter = void (*)(CThermostat& t, const Request& r, std::string& out);

// Binds one parameter number to its handlers on a thermostat. FindThermostatRow picks the row, and
// the two public entry points call it.
struct ThermostatRow {
    uint32_t param;
    ThermSetter set;  // null: read only
    ThermGetter get;  // null: write only
};

// The "MaxTemp=" row's number. SetHeatingType announces it after it overwrites a wide-range
// heater's maximum.
constexpr uint32_t kThermParamMaxTemp = 503;
// SetCoolantType announces 641 through 645, which are the LimitTemp, MinTemp, CritTemp,
// CryoTimeout and CryoTimefault rows: the five fields it resets.
constexpr uint32_t kThermParamLimitTemp = 641;
constexpr uint32_t kThermParamCryoTimefault = 645;
// Announced against the in-port after SetHeatingType changes a vaporizer's heating.
constexpr uint32_t kThermParamInPortType = 280;  // "InPortType="
// SetHeatingType sets the in-port to heated when heating type 1 is chosen. It sets it back to
// plain only if it was heated.
constexpr uint8_t kThermInPortHeated = 2;
constexpr uint8_t kThermInPortPlain = 1;
// Caps what SetCryoTimeout stores; larger inputs are cut down to it.
constexpr uint32_t kCryoTimeoutCap = 720000;    // 120 minutes in hundredths of a second
// Caps what SetCryoTimefault stores.
constexpr uint32_t kCryoTimefaultCap = 180000;  // 30 minutes
// 20 minutes in the same unit. SetCoolantType resets the timeout to this.
constexpr uint32_t kCryoTimeoutDefault = 120000;
// 15 minutes, which SetCoolantType resets the timefault to.
constexpr uint32_t kCryoTimefaultDefault = 90000;
// The selector for thermostats linked to vaporizers, used by GetVaporizerParam for the reference
// and the list.
constexpr uint16_t kThermVaporizerSelector = 2;

// The maximum temperature that each heating type of a wide-range heater allows.
constexpr float kWideHeaterMaxTemps[] = {400.0f, 400.0f, 250.0f, 80.0f, 350.0f};

// Coolant defaults, by coolant type: limit, minimum and critical temperatures.
struct CoolantDefaults {
    float limit;
    float minimum;
    float critical;
};
// Indexed by coolant type. SetCoolantType rejects types above 1, so only these two rows are
// reached.
constexpr CoolantDefaults kCoolantDefaults[] = {
    {40.0f, -40.0f, -70.0f},
    {40.0f, -80.0f, -90.0f},
};

// The unique number finds the element a thermostat belongs to and is the number that change
// notices carry.
uint32_t ThermUid(const CElement& element) { return element.GetUniqueNumber(); }

// The notice class comes from the request's method slot.
uint8_t ThermNoticeClass(const Request& r) { return CPanel::GetCompSlotOfClass(r.slot); }

// Notices name the element number, the parameter and, optionally, the sub index. The last two
// arguments are always 0 here.
void ThermNotify(const Request& r, uint32_t number, uint32_t param, uint32_t sub = 0) {
    r.panel.NotifyChanged(ThermNoticeClass(r), number, param, sub, 0, 0);
}

// A switch byte: 0 and 1 as they come, anything larger as `other`.
uint8_t ThermSwitch(const ParamValue& v, uint8_t other) { return v.GetByte() > 1 ? other : v.GetByte(); }

// Clamps instead of wrapping: -5 becomes 0 and 70000 becomes 65535. ThermByte does the same at
// 255.
uint16_t ThermWord(const ParamValue& v) { return static_cast<uint16_t>(std::clamp<int32_t>(v.GetInt(), 0, UINT16_MAX)); }
uint8_t ThermByte(const ParamValue& v) { return static_cast<uint8_t>(std::clamp<int32_t>(v.GetInt(), 0, UINT8_MAX)); }

template <typename Store>
void WithReal(const ParamValue& v, Store store) {
    // A value that cannot be read as a real number leaves the field unchanged.
    if (const std::optional<float> real = v.GetFloat()) {
        store(*real);
    }
}

// A time in minutes, capped at `cap` hundredths of a second.
void SetCappedMinutes(TimeValue& time, const ParamValue& v, uint32_t cap) {
    // A value that cannot be read as minutes leaves the time unchanged. Larger counts are cut to
    // the cap, not rejected.
    if (const std::optional<uint32_t> count = MinutesToTimeCount(v)) {
        time.Set(std::min(*count, cap));
    }
}

// Setters ---------------------------------------------------------------------------------------------------

void SetPrelaunch(CThermostat& t, const Request& r, const ParamValue& v) { t.SetPrelaunch(r.slot, ThermSwitch(v, 0)); }

void SetMaxTemp(CThermostat& t, const Request& r, const ParamValue& v) {
    // The new maximum is held at the panel's limit for this thermostat. For example, 450 with a
    // limit of 400 stores 400.
    WithReal(v, [&](float x) { t.SetMaxTemp(std::min(x, GetThermMaxTempLimit(r.panel, r.chromatograph, t))); });
}

// More than one channel cannot share the column oven's programme steps: it keeps one step.
void SetIsoThermsCount(CThermostat& t, const Request& r, const ParamValue& v) {
    // The count is stored first and then forced back to 1. For example, five steps asked for on a
    // column oven with two channels end up as one.
    t.SetIsoThermsCount(r.slot, ThermWord(v));
    if (therm_rules::HeatsColumn(r.chromatograph.GetElementByThermostat(ThermUid(t))) &&
        r.chromatograph.GetChannelsCount() > 1) {
        t.SetIsoThermsCount(r.slot, 1);
    }
}

void SetIsoTherm(CThermostat& t, const Request& r, const ParamValue& v) { therm_rules::SetIsoThermStep(t, r, v); }

void SetBlowingTemp(CThermostat& t, const Request&, const ParamValue& v) {
    // Unlike SetMaxTemp, the blowing temperature has no limit applied.
    WithReal(v, [&](float x) { t.SetBlowingTemp(x); });
}

void SetHeatingType(CThermostat& t, const Request& r, const ParamValue& v) {
    // Wide-range heaters accept types 0 to 4, and all others accept 0 and 1. Anything else becomes
    // 1, so a wide-range 7 or a plain 2 both store 1.
    const uint8_t limit = t.GetSubType() == CThermostat::kSubTypeWideTolerance ? 5 : 2;
    t.SetHeatingType(v.GetByte() < limit ? v.GetByte() : 1);
    // A vaporizer gets its heater gains reset to defaults before its in-port is brought into line
    // with the new type.
    if (t.GetSubType() == CThermostat::kSubTypeVaporizer) {
        SetHeaterKoefDefaults(r.panel, t);
        // The dynamic_cast gives null when the thermostat's element is not a vaporizer, and then
        // the in-port step is skipped.
        auto* vaporizer = dynamic_cast<CVaporizer*>(r.chromatograph.GetElementByThermostat(ThermUid(t)));
        CInPort* inPort = vaporizer != nullptr ? r.chromatograph.GetInPortByVaporizer(vaporizer) : nullptr;
        if (inPort != nullptr) {
            if (t.GetHeatingType() == 1) {
                inPort->SetInPortType(kThermInPortHeated);
            } else if (inPort->GetInPortType() == kThermInPortHeated) {
                inPort->SetInPortType(kThermInPortPlain);
            }
            // Applied and announced even when the in-port type did not change.
            ApplyInPortType(r.panel, *inPort, ThermNoticeClass(r), r.sub, r.source);
            ThermNotify(r, ThermUid(*inPort), kThermParamInPortType, r.sub);
        }
    } else if (t.GetSubType() == CThermostat::kSubTypeWideTolerance) {
        // The maximum is overwritten with the type's table value, even when it was lower. For
        // example, type 3 sets 80.
        t.SetMaxTemp(kWideHeaterMaxTemps[t.GetHeatingType()]);
        ThermNotify(r, ThermUid(t), kThermParamMaxTemp);
    }
}

// The gains live in the power module's controller; without one, or without a row, there is nothing to set.
template <uint8_t Table>
void SetKoef(CThermostat& t, const Request& r, const ParamValue& v) {
    // A negative index means the thermostat has no gain row.
    const int8_t row = GetThermCoefIndex(t);
    if (CPowerModule* power = FindPowerModule(r.panel.GetDeviceList()); power != nullptr && row >= 0) {
        // Table 0, 1 or 2 chooses the proportional, integral or differential gain. The value
        // passes through model::SaturateToInt16 before it is stored.
        power->GetTempControl().SetKoef(Table, static_cast<uint8_t>(row), model::SaturateToInt16(v.GetInt()));
    }
}

// A power that breaks the instrument's power budget is taken back.
template <uint16_t (CThermostat::*Get)() const, void (CThermostat::*Set)(uint16_t)>
void SetWithinBudget(CThermostat& t, const Request& r, const ParamValue& v) {
    // The old value is kept so that it can be written back.
    const uint16_t previous = (t.*Get)();
    (t.*Set)(ThermWord(v));
    // The budget is checked with the new value already stored. On failure the old value returns,
    // so a rejected write leaves the setting as it was.
    if (!r.panel.IsPowerBudgetKept()) {
        (t.*Set)(previous);
    }
}

void SetFastHeat(CThermostat& t, const Request&, const ParamValue& v) { t.SetFastHeat(ThermSwitch(v, 0)); }

void SetCryo(CThermostat& t, const Request& r, const ParamValue& v) {
    // A value above 1 leaves the cryo switch unchanged, but the cryo valves are reassigned in
    // every case.
    if (v.GetByte() <= 1) {
        t.SetCryo(v.GetByte());
    }
    therm_rules::AssignCryoValves(t, r);
}

void SetCoolantType(CThermostat& t, const Request& r, const ParamValue& v) {
    const uint8_t type = v.GetByte();
    // A type above 1 changes nothing and sends no notices.
    if (type > 1) {
        return;
    }
    t.SetCoolantType(type);
    // Choosing a type resets all five cryogenic settings. Type 1, for example, gives a limit of
    // 40, a minimum of -80 and a critical of -90.
    t.SetLimitTemp(kCoolantDefaults[type].limit);
    t.SetMinTemp(kCoolantDefaults[type].minimum);
    t.SetCritTemp(kCoolantDefaults[type].critical);
    t.GetCryoTimeout().Set(kCryoTimeoutDefault);
    t.GetCryoTimefault().Set(kCryoTimefaultDefault);
    // One notice per row from LimitTemp to CryoTimefault, five in all.
    for (uint32_t param = kThermParamLimitTemp; param <= kThermParamCryoTimefault; ++param) {
        ThermNotify(r, ThermUid(t), param);
    }
}

void SetLimitTemp(CThermostat& t, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { t.SetLimitTemp(x); }); }
void SetMinTemp(CThermostat& t, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { t.SetMinTemp(x); }); }
void SetCritTemp(CThermostat& t, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { t.SetCritTemp(x); }); }
void SetCryoTimeout(CThermostat& t, const Request&, const ParamValue& v) { SetCappedMinutes(t.GetCryoTimeout(), v, kCryoTimeoutCap); }
void SetCryoTimefault(CThermostat& t, const Request&, const ParamValue& v) { SetCappedMinutes(t.GetCryoTimefault(), v, kCryoTimefaultCap); }

void SetCryoPrelaunch(CThermostat& t, const Request& r, const ParamValue& v) {
    t.SetCryoPrelaunch(ThermSwitch(v, 0));
    // The method is run again from the panel's current time, so the new prelaunch setting takes
    // effect.
    r.chromatograph.ReRunMethod(therm_rules::NowSeconds(r.panel));
}

// Both times are clamped to 0 through 255, so 300 stores 255.
void SetCryoTimeOn(CThermostat& t, const Request&, const ParamValue& v) { t.SetCryoTimeOn(ThermByte(v)); }
void SetCryoTimeOff(CThermostat& t, const Request&, const ParamValue& v) { t.SetCryoTimeOff(ThermByte(v)); }
// Unlike the other switches, values above 1 become 1 here, not 0.
void SetEnableHighMaxTemp(CThermostat& t, const Request&, const ParamValue& v) { t.SetEnableHighMaxTemp(ThermSwitch(v, 1)); }
void SetCoolTime(CThermostat& t, const Request&, const ParamValue& v) { t.SetCoolTime(ThermSwitch(v, 0)); }
void SetIgnorePermit(CThermostat& t, const Request&, const ParamValue& v) { t.SetIgnorePermit(ThermSwitch(v, 0)); }
// The speeds and the minimum destination temperature are stored as given, with no limits.
void SetCoolingSpeed(CThermostat& t, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { t.SetCoolingSpeed(x); }); }
void SetMinDestTemp(CThermostat& t, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { t.SetMinDestTemp(x); }); }
void SetHeatingSpeed(CThermostat& t, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { t.SetHeatingSpeed(x); }); }

// Getters ---------------------------------------------------------------------------------------------------

void Real(std::string& out, const char* format, float value) { FormatParam(out, format, static_cast<double>(value)); }

// Nothing is taken off the queues: the PC's own readers do that.
void GetBufSize(CThermostat& t, const Request&, std::string& out) {
    // Both counts are read at index 0, and the trace count also at sub index 0.
    FormatParam(out, "%u %u", t.GetHistoryCount(0), t.GetTraceCount(0, 0));
}
void GetPrelaunch(CThermostat& t, const Request& r, std::string& out) { FormatParam(out, "%d", t.GetPrelaunch(r.slot)); }
void GetTemperature(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetTemperature()); }
// The desired temperature is read at index 0, not at the request's slot.
void GetDesiredTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.2f", t.GetDesiredTemp(0)); }
void GetMaxTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetMaxTemp()); }
void GetIsoThermsCount(CThermostat& t, const Request& r, std::string& out) { FormatParam(out, "%d", t.GetIsoThermsCount(r.slot)); }

// A step past the programme's end has no value to show: the text stays as the caller set it.
void GetIsoTherm(CThermostat& t, const Request& r, std::string& out) {
    // r.sub packs the step and the field as step * 3 + field. For example, sub 7 is step 2, field
    // 1, which is the time.
    const uint32_t index = r.sub / 3;
    if (index >= t.GetIsoThermsCount(r.slot)) {
        return;
    }
    const IsoTherm& step = t.GetIsoTherm(r.slot, static_cast<uint16_t>(index));
    // Field 0 is the value, 1 is the time in minutes, and anything else is the rate.
    switch (r.sub % 3) {
        case 0:
            Real(out, "%1.2f", step.GetValue());
            break;
        case 1:
            FormatTimeInMinutes(out, step.GetTime());
            break;
        default:
            Real(out, "%1.1f", step.GetRate());
            break;
    }
}

void GetFormulaTemp(CThermostat& t, const Request&, std::string& out) { out = t.GetFormulaTemp(); }
// Serves "T!" and the three error rows, which always read as "1".
void GetOne(CThermostat&, const Request&, std::string& out) { out.assign(1, '1'); }
void GetReadingsCount(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%u", t.GetReadingsCount()); }
void GetBlowingTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetBlowingTemp()); }
void GetHeaterNumber(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%u", static_cast<unsigned>(t.GetHeaterNumber())); }
void GetHeatingType(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetHeatingType()); }
void GetThermType(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetSubType()); }
// The total trace count, as opposed to the per-index counts in GetBufSize.
void GetDCount(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%u", t.GetTraceTotal()); }

template <uint8_t Table>
void GetKoef(CThermostat& t, const Request& r, std::string& out) {
    const int8_t row = GetThermCoefIndex(t);
    // With no power module or no gain row, the output is left untouched.
    if (CPowerModule* power = FindPowerModule(r.panel.GetDeviceList()); power != nullptr && row >= 0) {
        FormatParam(out, "%d", power->GetTempControl().GetKoef(Table, static_cast<uint8_t>(row)));
    }
}

void GetHeaterPower(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetHeaterPower()); }
void GetPowerLimit(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetPowerLimit()); }
void GetPhysNumberWithBoard(CThermostat& t, const Request&, std::string& out) {
    // The board number goes above the heater number. For example, board 2 with heater 5 reads 517.
    FormatParam(out, "%d", t.GetBoardNumber() * 256 + t.GetHeaterNumber());
}
void GetFastHeat(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetFastHeat()); }
void GetCryo(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetCryo()); }
void GetCoolantType(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetCoolantType()); }
void GetLimitTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetLimitTemp()); }
void GetMinTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetMinTemp()); }
void GetCritTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetCritTemp()); }
void GetCryoTimeout(CThermostat& t, const Request&, std::string& out) { FormatTimeInMinutes(out, t.GetCryoTimeout()); }
void GetCryoTimefault(CThermostat& t, const Request&, std::string& out) { FormatTimeInMinutes(out, t.GetCryoTimefault()); }
void GetCryoPrelaunch(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetCryoPrelaunch()); }
void GetCryoTimeOn(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetCryoTimeOn()); }
void GetCryoTimeOff(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetCryoTimeOff()); }
void GetEnableHighMaxTemp(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetEnableHighMaxTemp()); }
void GetCoolTime(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetCoolTime()); }
void GetIgnorePermit(CThermostat& t, const Request&, std::string& out) { FormatParam(out, "%d", t.GetIgnorePermit()); }
void GetCoolingSpeed(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetCoolingSpeed()); }
void GetMinDestTemp(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetMinDestTemp()); }
void GetHeatingSpeed(CThermostat& t, const Request&, std::string& out) { Real(out, "%1.1f", t.GetHeatingSpeed()); }
void GetCryoValveOpen(CThermostat& t, const Request& r, std::string& out) {
    // Reported as 1 or 0, from the chromatograph's state and not from a stored field.
    FormatParam(out, "%d", therm_rules::IsCryoValveOpen(r.chromatograph, t) ? 1 : 0);
}

// clang-format off
constexpr ThermostatRow kThermostatRows[] = {
    {138,  nullptr,              GetBufSize},              // "BufSize"
    {191,  SetPrelaunch,         GetPrelaunch},            // "Prelaunch~"
    {501,  nullptr,              GetTemperature},          // "T"
    {502,  nullptr,              GetDesiredTemp},          // "T*"
    {503,  SetMaxTemp,           GetMaxTemp},              // "MaxTemp="
    {504,  SetIsoThermsCount,    GetIsoThermsCount},       // "CountIsoTherm~"
    {505,  SetIsoTherm,          GetIsoTherm},             // "IsoTherm~"
    {507,  nullptr,              GetFormulaTemp},          // "FormulaTemp="
    {508,  nullptr,              GetOne},                  // "T!"
    {509,  nullptr,              GetReadingsCount},        // "T+"
    {510,  SetBlowingTemp,       GetBlowingTemp},          // "BlowingTemp="
    {613,  nullptr,              GetHeaterNumber},         // "ThermPhysNumber="
    {618,  SetHeatingType,       GetHeatingType},          // "ThermHeatingType="
    {619,  nullptr,              GetThermType},            // "ThermType="
    {621,  nullptr,              GetDCount},               // "D+"
    {628,  SetKoef<0>,           GetKoef<0>},              // "KoefProp="
    {629,  SetKoef<1>,           GetKoef<1>},              // "KoefInt="
    {630,  SetKoef<2>,           GetKoef<2>},              // "KoefDiff="
    {631,  SetWithinBudget<&CThermostat::GetHeaterPower, &CThermostat::SetHeaterPower>,
                                 GetHeaterPower},          // "HeaterPower="
    {632,  SetWithinBudget<&CThermostat::GetPowerLimit, &CThermostat::SetPowerLimit>,
                                 GetPowerLimit},           // "PowerLimit="
    {636,  nullptr,              GetPhysNumberWithBoard},  // "RegPhysNumberWithBoard="
    {638,  SetFastHeat,          GetFastHeat},             // "TempControlMode="
    {639,  SetCryo,              GetCryo},                 // "Cryo="
    {640,  SetCoolantType,       GetCoolantType},          // "CoolantType="
    {641,  SetLimitTemp,         GetLimitTemp},            // "LimitTemp="
    {642,  SetMinTemp,           GetMinTemp},              // "MinTemp="
    {643,  SetCritTemp,          GetCritTemp},             // "CritTemp="
    {644,  SetCryoTimeout,       GetCryoTimeout},          // "CryoTimeout="
    {645,  SetCryoTimefault,     GetCryoTimefault},        // "CryoTimefault="
    {646,  SetCryoPrelaunch,     GetCryoPrelaunch},        // "CryoPrelaunch="
    {647,  SetCryoTimeOn,        GetCryoTimeOn},           // "CryoTimeOn="
    {648,  SetCryoTimeOff,       GetCryoTimeOff},          // "CryoTimeOff="
    {649,  SetEnableHighMaxTemp, GetEnableHighMaxTemp},    // "EnableHighMaxTemp="
    {650,  SetCoolTime,          GetCoolTime},             // "AlarmCondition="
    {651,  SetIgnorePermit,      GetIgnorePermit},         // "IgnorePermit="
    {652,  SetCoolingSpeed,      GetCoolingSpeed},         // "CoolingSpeed="
    {653,  SetMinDestTemp,       GetMinDestTemp},          // "MinDestTemp="
    {654,  SetHeatingSpeed,      GetHeatingSpeed},         // "HeatingSpeed="
    {655,  nullptr,              GetCryoValveOpen},        // "CE!"
    {1530, nullptr,              GetOne},                  // "ErrorOverMax"
    {1531, nullptr,              GetOne},                  // "ErrorLessMin"
    {1532, nullptr,              GetOne},                  // "ErrorDontHeat"
};
// clang-format on

const ThermostatRow* FindThermostatRow(uint32_t param) {
    // A linear scan over kThermostatRows, in table order.
    for (const ThermostatRow& row : kThermostatRows) {
        if (row.param == param) {
            return &row;
        }
    }
    // An unknown number makes both entry points do nothing.
    return nullptr;
}

// The vaporizer's own rows; the temperature rows are its thermostat's.
constexpr uint32_t kVapParamThermostat = 123;      // "Thermostat="
// The vaporizer reads these two rows through its own element, with the vaporizer selector, not
// through its thermostat.
constexpr uint32_t kVapParamThermostatList = 155;  // "Thermostat#"

bool IsVaporizerThermostatRow(uint32_t param, bool set) {
    // Rows 501 through 505 (T, T*, MaxTemp, CountIsoTherm and IsoTherm) go both ways. Row 509
    // passes only on a write.
    return (param >= 501 && param <= 505) || (set && param == 509);
}

// The request as it reaches the vaporizer's thermostat; null when the vaporizer has none.
std::optional<Request> VaporizerThermostatRequest(const Request& request) {
    // A vaporizer without a thermostat gives nullopt, and the caller then does nothing.
    auto* vaporizer = TableElement<CVaporizer>(request);
    if (vaporizer == nullptr || !vaporizer->HasThermostat()) {
        return std::nullopt;
    }
    // Only the element changes: the panel, chromatograph, class, parameter, sub, source and slot
    // pass through as they came.
    return Request{request.panel, request.chromatograph, *vaporizer->GetThermostat(), request.addrClass,
                   request.param, request.sub, request.source, request.slot};
}

}  // namespace

void SetThermostatParam(const ElementParamRequest& request, const ParamValue& value) {
    // Same pattern as the tap entry points: resolve the element, find the row, then call the
    // handler.
    auto* thermostat = TableElement<CThermostat>(request);
    const ThermostatRow* row = FindThermostatRow(request.param);
    // A missing thermostat, an unknown parameter or a row without a setter makes the write a
    // silent no-op.
    if (thermostat != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*thermostat, request, value);
    }
}

void GetThermostatParam(const ElementParamRequest& request, std::string& out) {
    auto* thermostat = TableElement<CThermostat>(request);
    const ThermostatRow* row = FindThermostatRow(request.param);
    // A row without a getter is skipped, so the output stays as the caller set it.
    if (thermostat != nullptr && row != nullptr && row->get != nullptr) {
        row->get(*thermostat, request, out);
    }
}

void SetVaporizerParam(const ElementParamRequest& request, const ParamValue& value) {
    // Rows outside the thermostat set are rejected before the vaporizer is even looked up.
    if (!IsVaporizerThermostatRow(request.param, true)) {
        return;
    }
    if (const std::optional<Request> forThermostat = VaporizerThermostatRequest(request)) {
        SetThermostatParam(*forThermostat, value);
    }
}

void GetVaporizerParam(const ElementParamRequest& request, std::string& out) {
    auto* vaporizer = TableElement<CVaporizer>(request);
    if (vaporizer == nullptr) {
        return;
    }
    // The reference is read against the vaporizer itself, using the vaporizer selector.
    if (request.param == kVapParamThermostat) {
        GetThermostatRef(request.panel, *vaporizer, kThermVaporizerSelector, out, request.source);
    } else if (request.param == kVapParamThermostatList) {
        // A sub above 255 is clamped to 255, where the tap's list ignores it instead. For example,
        // a sub of 300 reads index 255.
        GetThermHeaterNumberByIndex(request.panel, kThermVaporizerSelector,
                                                  static_cast<uint8_t>(std::min<uint32_t>(request.sub, UINT8_MAX)),
                                                  out);
    } else if (IsVaporizerThermostatRow(request.param, false)) {
        // Forwarded unchanged to the thermostat's table. A vaporizer without a thermostat leaves
        // the output untouched.
        if (const std::optional<Request> forThermostat = VaporizerThermostatRequest(request)) {
            GetThermostatParam(*forThermostat, out);
        }
    }
}
