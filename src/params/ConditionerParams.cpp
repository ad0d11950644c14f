// The parameters of the accessories that keep their values in the device rather than in method slots: the
// conditioner (CND), the hydrogen sensor (HS) and the cryo hub (CHB). Every row reads the same whatever the slot.
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/HydroSensor.h"
#include "base/NumberConversion.h"
#include "instrument/Panel.h"
#include "params/ExtDevRows.h"

namespace {

using Request = ElementParamRequest;

// CND ----------------------------------------------------------------------------------------------------------

CConditioner& CndOf(CExtDev& device) { return static_cast<CConditioner&>(device); }

// A value that GetFloat cannot read as a number leaves the limit as it was. The setter takes
// degrees as a float, while the getter formats the raw count from GetLimitTempRaw through
// FormatExtTenthsCount, so writing and reading go through different forms.
void SetCndLimitTemp(CExtDev& d, const Request&, const ParamValue& v) {
    if (const std::optional<float> degrees = v.GetFloat()) {
        CndOf(d).SetLimitTemp(*degrees);
    }
}
void GetCndLimitTemp(CExtDev& d, const Request&, std::string& out) { FormatExtTenthsCount(out, CndOf(d).GetLimitTempRaw()); }
// The conditioner's reported time is formatted in seconds. The row has no setter, so it is read
// only.
void GetCndReportedTime(CExtDev& d, const Request&, std::string& out) {
    FormatTimeInSeconds(out, CndOf(d).GetReportedTime());
}
// CMT, FNS and DRS are each printed as a plain integer. Their rows have no setter, so a write to
// them finds no setter and changes nothing.
void GetCndCMT(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", CndOf(d).GetCMT()); }
void GetCndFNS(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", CndOf(d).GetFNS()); }
void GetCndDRS(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", CndOf(d).GetDRS()); }
// The pointer-to-member template argument picks which TimeValue the conditioner hands back by
// reference. One setter and getter pair then serves both compressor times, rows 1037 and 1038. The
// setter writes through that reference, so the change lands in the conditioner itself.
template <TimeValue& (CConditioner::*Time)()>
void SetCndWholeMinutes(CExtDev& d, const Request&, const ParamValue& v) {
    // SetTimeInWholeMinutes writes into the reference that the selected member returned, not into
    // a copy.
    SetTimeInWholeMinutes((CndOf(d).*Time)(), v);
}
template <TimeValue& (CConditioner::*Time)()>
void GetCndWholeMinutes(CExtDev& d, const Request&, std::string& out) {
    FormatTimeInWholeMinutes(out, (CndOf(d).*Time)());
}

// clang-format off
constexpr ExtDevRow kConditionerRows[] = {
    {641,  EXT_MARK_METHOD, SetCndLimitTemp, GetCndLimitTemp},       // "LimitTemp="
    {1032, EXT_MARK_NONE,   nullptr,         GetCndReportedTime},    // "CT"
    {1034, EXT_MARK_NONE,   nullptr,         GetCndCMT},             // "CMT"
    {1035, EXT_MARK_NONE,   nullptr,         GetCndFNS},             // "FNS"
    {1036, EXT_MARK_NONE,   nullptr,         GetCndDRS},             // "DRS"
    {1037, EXT_MARK_METHOD, SetCndWholeMinutes<&CConditioner::GetComprWorkTime>,
                            GetCndWholeMinutes<&CConditioner::GetComprWorkTime>},  // "ComprWorkTime="
    {1038, EXT_MARK_METHOD, SetCndWholeMinutes<&CConditioner::GetComprMeltTime>,
                            GetCndWholeMinutes<&CConditioner::GetComprMeltTime>},  // "ComprMeltTime="
};
// clang-format on

// HS -----------------------------------------------------------------------------------------------------------

constexpr uint32_t kHsParamZeroLevel = 1163;
// The limits are in whole base units, and the two ranges do not overlap. The zero level stays
// within 1000 to 9999, and the high level within 10000 to 25000.
constexpr uint32_t kHsParamHiLevel = 1164;
constexpr int64_t kHsMinZeroLevel = 1000;
constexpr int64_t kHsMaxZeroLevel = 9999;
constexpr int64_t kHsMinHiLevel = 10000;
constexpr int64_t kHsMaxHiLevel = 25000;

// The cast does no check of its own. These rows are paired with IsExtDevOf<CHydroSensor> in
// kHydroSensorParamTable.
CHydroSensor& HsOf(CExtDev& device) { return static_cast<CHydroSensor&>(device); }

// Base units in one unit of the text: 1 the base unit itself, 10 000 for units 1 and 400 for units 2.
float HsUnitScale(uint8_t measUnits) {
    // Only the units codes 1 and 2 scale. Code 0 and any code above 2 fall to the default of 1, so
    // the text is taken as base units.
    switch (measUnits) {
    case 1:
        return 10000.0f;
    case 2:
        return 400.0f;
    default:
        return 1.0f;
    }
}

void SetHsGasType(CExtDev& d, const Request&, const ParamValue& v) { HsOf(d).SetGasType(ExtByteForm(v, 4, 0)); }
void GetHsGasType(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", HsOf(d).GetGasType()); }

// Config indices 0 to 2 are written through ExtByteForm, and indices 3 and 4 through
// ExtIntegerForm. All five read back as plain integers through GetHsConfig.
template <uint8_t Index>
void SetHsConfigByte(CExtDev& d, const Request&, const ParamValue& v) {
    HsOf(d).SetConfigValue(Index, ExtByteForm(v, 2, 0));
}
template <uint8_t Index>
void SetHsConfigInteger(CExtDev& d, const Request&, const ParamValue& v) {
    HsOf(d).SetConfigValue(Index, ExtIntegerForm(v));
}
template <uint8_t Index>
void GetHsConfig(CExtDev& d, const Request&, std::string& out) {
    FormatParam(out, "%d", HsOf(d).GetConfigValue(Index));
}

// A level comes in the unit MeasUnits names and is kept in whole base units within the level's limits.
template <uint8_t Index, int64_t Min, int64_t Max>
void SetHsLevel(CExtDev& d, const Request&, const ParamValue& v) {
    // A value that is not a number leaves the stored level unchanged.
    const std::optional<float> number = v.GetFloat();
    if (!number) {
        return;
    }
    // The text is multiplied by the current units' scale, truncated by model::TruncToInt64, and
    // clamped to the level's limits. With units 2 and a text of 30, the result is 12000. That is
    // kept as is for HiLevel, but clamped to 9999 for ZeroLevel. With units 1, a text of 0.5 gives
    // 5000.
    const float baseUnits = *number * HsUnitScale(HsOf(d).GetMeasUnits());
    HsOf(d).SetConfigValue(Index, static_cast<int32_t>(std::clamp(model::TruncToInt64(baseUnits), Min, Max)));
}
template <uint8_t Index>
void GetHsLevel(CExtDev& d, const Request&, std::string& out) {
    // Reading divides by the same scale, so a clamped or truncated value reads back differently
    // from what was written. For example, 12000 base units in units 2 read "30.0000".
    const float level = static_cast<float>(HsOf(d).GetConfigValue(Index)) / HsUnitScale(HsOf(d).GetMeasUnits());
    FormatParam(out, "%1.4f", static_cast<double>(level));
}

// The levels are kept in base units, so a new unit changes their texts: the PCs read them again.
void SetHsMeasUnits(CExtDev& d, const Request& r, const ParamValue& v) {
    // The units change first, and the notices follow. Both are addressed by the device's unique
    // number, with the request's class and sub.
    HsOf(d).SetMeasUnits(ExtByteForm(v, 3, 0));
    const uint32_t number = d.GetUniqueNumber();
    r.panel.NotifyChanged(r.addrClass, number, kHsParamZeroLevel, r.sub, 0, 0);
    r.panel.NotifyChanged(r.addrClass, number, kHsParamHiLevel, r.sub, 0, 0);
}
void GetHsMeasUnits(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", HsOf(d).GetMeasUnits()); }

// clang-format off
constexpr ExtDevRow kHydroSensorRows[] = {
    {137,  EXT_MARK_NONE,   SetHsGasType,          GetHsGasType},    // "GasType="
    {1158, EXT_MARK_CONFIG, SetHsConfigByte<0>,    GetHsConfig<0>},  // "AlarmReset="
    {1159, EXT_MARK_CONFIG, SetHsConfigByte<1>,    GetHsConfig<1>},  // "SensorCalibr="
    {1160, EXT_MARK_CONFIG, SetHsConfigByte<2>,    GetHsConfig<2>},  // "ValveMode="
    {1161, EXT_MARK_CONFIG, SetHsConfigInteger<3>, GetHsConfig<3>},  // "CalibrZeroLevel="
    {1162, EXT_MARK_CONFIG, SetHsConfigInteger<4>, GetHsConfig<4>},  // "CalibrHiLevel="
    {kHsParamZeroLevel, EXT_MARK_CONFIG, SetHsLevel<CHydroSensor::kConfigZeroLevel, kHsMinZeroLevel, kHsMaxZeroLevel>,
                                         GetHsLevel<CHydroSensor::kConfigZeroLevel>},  // "ZeroLevel="
    {kHsParamHiLevel,   EXT_MARK_CONFIG, SetHsLevel<CHydroSensor::kConfigHiLevel, kHsMinHiLevel, kHsMaxHiLevel>,
                                         GetHsLevel<CHydroSensor::kConfigHiLevel>},    // "HiLevel="
    {1165, EXT_MARK_NONE,   SetHsMeasUnits,        GetHsMeasUnits},  // "MeasUnits="
};
// clang-format on

// CHB ----------------------------------------------------------------------------------------------------------

CCryoHub& ChbOf(CExtDev& device) { return static_cast<CCryoHub&>(device); }

// The hub applies its own limits, so a value read back may differ from the one written.
template <uint8_t Index>
void SetChbInteger(CExtDev& d, const Request&, const ParamValue& v) {
    // The conversion to uint16_t wraps modulo 65536. A value outside 0 to 65535 is therefore
    // stored as its low 16 bits.
    ChbOf(d).SetMethodParam(Index, static_cast<uint16_t>(ExtIntegerForm(v)));
}
template <uint8_t Index>
void SetChbByte(CExtDev& d, const Request&, const ParamValue& v) {
    // Start positions go through ExtByteForm, unlike the other method values, which go through
    // ExtIntegerForm.
    ChbOf(d).SetMethodParam(Index, ExtByteForm(v, 2, 0));
}
template <uint8_t Index>
void GetChbInteger(CExtDev& d, const Request&, std::string& out) {
    FormatParam(out, "%d", ChbOf(d).GetMethodParam(Index));
}
// The 16-bit tenths are unsigned: -12.5 is kept as 65411 and reads 6541.1.
void SetChbTemp(CExtDev& d, const Request&, const ParamValue& v) {
    // A value that ExtTenthsForm cannot read leaves the temperature as it was.
    if (const std::optional<int64_t> tenths = ExtTenthsForm(v)) {
        ChbOf(d).SetMethodParam(CCryoHub::kTemp, static_cast<uint16_t>(*tenths));
    }
}
// The speed is kept in tenths: a text of 1.5 is stored as 15. A value that is not a number changes
// nothing.
void SetChbSpeed(CExtDev& d, const Request&, const ParamValue& v) {
    if (const std::optional<float> speed = v.GetFloat()) {
        ChbOf(d).SetMethodParam(CCryoHub::kSpeed, static_cast<uint16_t>(model::TruncToInt64(*speed * 10.0f)));
    }
}
// Temperature and speed both read back through FormatExtTenthsCount from the raw 16-bit method
// value.
template <uint8_t Index>
void GetChbTenths(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenthsCount(out, ChbOf(d).GetMethodParam(Index));
}
// HU, TU and SW are plain integer readings with no setter.
void GetChbHU(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", ChbOf(d).GetHU()); }
void GetChbTU(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", ChbOf(d).GetTU()); }
void GetChbSW(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", ChbOf(d).GetSW()); }
// The status index selects the stage status for row 201, and indices 0 to 4 for the CPA, CPB, CPC,
// CPD and LN rows.
template <uint8_t Index>
void GetChbStatus(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", ChbOf(d).GetStatus(Index)); }
// The charge goes through SetCharge rather than through a method slot, and its row is marked
// EXT_MARK_NONE. The value wraps to 16 bits like the other integer forms.
void SetChbCharge(CExtDev& d, const Request&, const ParamValue& v) {
    ChbOf(d).SetCharge(static_cast<uint16_t>(ExtIntegerForm(v)));
}
void GetChbCharge(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", ChbOf(d).GetCharge()); }

// clang-format off
constexpr ExtDevRow kCryoHubRows[] = {
    {201,  EXT_MARK_NONE,   nullptr,                              GetChbStatus<CCryoHub::kStageStatus>},  // "Stage"
    {1170, EXT_MARK_METHOD, SetChbTemp,                           GetChbTenths<CCryoHub::kTemp>},         // "Temp~"
    {1171, EXT_MARK_METHOD, SetChbInteger<CCryoHub::kCoolTime>,   GetChbInteger<CCryoHub::kCoolTime>},    // "CoolTime~"
    {1172, EXT_MARK_NONE,   nullptr,                              GetChbHU},                              // "HU"
    {1173, EXT_MARK_NONE,   nullptr,                              GetChbTU},                              // "TU"
    {1174, EXT_MARK_NONE,   nullptr,                              GetChbSW},                              // "SW"
    {1175, EXT_MARK_METHOD, SetChbInteger<CCryoHub::kCleanTime>,  GetChbInteger<CCryoHub::kCleanTime>},   // "CleanTime~"
    {1176, EXT_MARK_METHOD, SetChbByte<CCryoHub::kStartPosA>,     GetChbInteger<CCryoHub::kStartPosA>},   // "StartPosA~"
    {1177, EXT_MARK_METHOD, SetChbByte<CCryoHub::kStartPosB>,     GetChbInteger<CCryoHub::kStartPosB>},   // "StartPosB~"
    {1179, EXT_MARK_NONE,   nullptr,                              GetChbStatus<0>},                       // "CPA"
    {1180, EXT_MARK_NONE,   nullptr,                              GetChbStatus<1>},                       // "CPB"
    {1181, EXT_MARK_NONE,   nullptr,                              GetChbStatus<2>},                       // "CPC"
    {1182, EXT_MARK_NONE,   nullptr,                              GetChbStatus<3>},                       // "CPD"
    {1183, EXT_MARK_NONE,   nullptr,                              GetChbStatus<4>},                       // "LN"
    {1184, EXT_MARK_NONE,   SetChbCharge,                         GetChbCharge},                          // "Char~"
    {1185, EXT_MARK_METHOD, SetChbInteger<CCryoHub::kVolume>,     GetChbInteger<CCryoHub::kVolume>},      // "Vol~"
    {1186, EXT_MARK_METHOD, SetChbSpeed,                          GetChbTenths<CCryoHub::kSpeed>},        // "Spd~"
    {1187, EXT_MARK_METHOD, SetChbInteger<CCryoHub::kPart>,       GetChbInteger<CCryoHub::kPart>},        // "Part~"
};
// clang-format on

}  // namespace

// Each table pairs its rows with the type test for its accessory class. That test goes with the
// unchecked casts in CndOf, HsOf and ChbOf.
const ExtDevTable kConditionerParamTable = {kConditionerRows, IsExtDevOf<CConditioner>};
const ExtDevTable kHydroSensorParamTable = {kHydroSensorRows, IsExtDevOf<CHydroSensor>};
const ExtDevTable kCryoHubParamTable = {kCryoHubRows, IsExtDevOf<CCryoHub>};
