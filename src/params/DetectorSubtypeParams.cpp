// The detector parameters that only some kinds have: the flame settings, the filament bridge of the thermal-
// conductivity detectors, the sources and amplifier ranges, and the lamp switching programme of the photo-
// ionisation detector. Each row serves the subtypes its masks name.

#include <algorithm>

#include "base/TextUtils.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/ChannelParts.h"
#include "params/DetectorRows.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/Ezd.h"
#include "regulation/Pid.h"

namespace detector_subtype_params {
namespace {

using namespace detector_rows;
using Request = ElementParamRequest;

constexpr uint16_t kFlame = Subtypes({DET_FID, DET_NPD, DET_FPD});
constexpr uint16_t kFlameAndPid = Subtypes({DET_FID, DET_NPD, DET_PID, DET_FPD});
constexpr uint16_t kFpd = Subtypes({DET_FPD});
constexpr uint16_t kBridges = Subtypes({DET_TCD, DET_CCD});
constexpr uint16_t kTcd = Subtypes({DET_TCD});
constexpr uint16_t kCcd = Subtypes({DET_CCD});
constexpr uint16_t kEcd = Subtypes({DET_ECD});
constexpr uint16_t kHid = Subtypes({DET_HID});
constexpr uint16_t kAdc = Subtypes({DET_ADC});
constexpr uint16_t kAad = Subtypes({DET_AAD});
constexpr uint16_t kPid = Subtypes({DET_PID});
constexpr uint16_t kAll = kAllSubtypes;

constexpr uint8_t kHighestCandle = 2;
constexpr uint8_t kHighestGasTypeSecond = 4;
constexpr uint8_t kHighestGain = 9;
// Passes of the channel cycle in which the filament stays off after its power was written.
constexpr uint8_t kSpiralHoldOffPasses = 2;

// The row's class; the masks have chosen the subtypes that are built of it.
template <typename Kind, void (*F)(Kind&, const Request&, const ParamValue&)>
void Set(CDetector& d, const Request& r, const ParamValue& v) {
    if (auto* k = dynamic_cast<Kind*>(&d)) {
        F(*k, r, v);
    }
}
template <typename Kind, void (*F)(Kind&, const Request&, std::string&)>
void Get(CDetector& d, const Request& r, std::string& out) {
    if (auto* k = dynamic_cast<Kind*>(&d)) {
        F(*k, r, out);
    }
}

// Reals that are no finite number change nothing.
template <typename Store>
void WithReal(const ParamValue& v, Store store) {
    if (const std::optional<float> real = v.GetFloat()) {
        store(*real);
    }
}

void ShowDisplayText(std::string& out, uint16_t langString, uint16_t index) {
    Utf8ToDisplayString(out, GetLangString(langString, index).c_str());
    out.pop_back();  // the zero the conversion appends; the string keeps its own
}

// Flame detectors.
void SetBurningLevel(CPID& d, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { d.SetBurningLevel(x); }); }
void GetBurningLevel(CPID& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetBurningLevel())); }
void SetHydrogenInc(CPID& d, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { d.SetHydrogenInc(x); }); }
void GetHydrogenInc(CPID& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetHydrogenInc())); }
// Without a candle a running ignition ends.
void SetCandle(CPID& d, const Request&, const ParamValue& v) {
    d.SetCandle(v.GetByte() > kHighestCandle ? 0 : v.GetByte());
    if (d.GetCandle() == 0) {
        d.EndBurning(0, 0, 0);
    }
}
void GetCandle(CPID& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetCandle()); }
// Flame control off ends a running ignition; a PID's lamp also goes out and its supervision starts over.
void SetFlameControl(CPID& d, const Request&, const ParamValue& v) {
    d.SetFlameControl(SwitchOf(v));
    if (d.GetFlameControl() != 0) {
        return;
    }
    d.EndBurning(0, 0, 0);
    if (d.GetSubType() == DET_PID) {
        d.SetIgnitionState(CDetector::IGN_IDLE);
        d.SetCurrentPosition(0);
        d.SetSourceState(d.GetCurrentPosition());
    }
}
void GetFlameControl(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetFlameControl()); }
void SetSupplyFEY(CPID& d, const Request&, const ParamValue& v) { d.SetSupplyFEY(SwitchOf(v)); }
void GetSupplyFEY(CPID& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetSupplyFEY()); }
void SetZeroBackground(CPID& d, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { d.SetZeroBackground(x); }); }
void GetZeroBackground(CPID& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetZeroBackground())); }

// Thermal-conductivity detectors. The filament rows re-apply the running methods whatever the kind.
using channel_parts::Bridge;

// A TCD's filament goes off while its power changes and stays off for two passes of the channel cycle.
void SetPower(CDetector& d, const Request& r, const ParamValue& v) {
    if (CDTP* bridge = Bridge(d)) {
        bridge->SetPower(SwitchOf(v));
        if (d.GetSubType() == DET_TCD) {
            if (bridge->IsSpiralOn() != 0) {
                bridge->SpiralOff();
                bridge->SetSpiralMode(CDTP::SPIRAL_OFF);
            }
            bridge->SetSpiralHoldOff(kSpiralHoldOffPasses);
        }
    }
    ReRun(r);
}
void GetPower(CDetector& d, const Request&, std::string& out) {
    if (CDTP* bridge = Bridge(d)) {
        FormatParam(out, "%d", bridge->GetPower());
    } else {
        platform::Con().Print("ERROR: CPanel:Get - Power\n");
    }
}
void SetOffset(CDetector& d, const Request& r, const ParamValue& v) {
    if (CDTP* bridge = Bridge(d)) {
        bridge->SetOffset(static_cast<uint16_t>(v.GetInt()));
    } else {
        platform::Con().Print("ERROR: CPanel:SetParametr - Offset\n");
    }
    ReRun(r);
}
void GetOffset(CDetector& d, const Request&, std::string& out) {
    if (CDTP* bridge = Bridge(d)) {
        FormatParam(out, "%u", bridge->GetOffset());
    } else {
        platform::Con().Print("ERROR: CPanel:Get - Offset\n");
    }
}
void SetInversion(CDetector& d, const Request& r, const ParamValue& v) {
    if (CDTP* bridge = Bridge(d)) {
        bridge->SetInversion(SwitchOf(v));
    } else {
        platform::Con().Print("ERROR: CPanel:SetParametr - Inversion\n");
    }
    ReRun(r);
}
void GetInversion(CDTP& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetInversion()); }
// The TCD's filament is its spiral, the CCD's its sensor.
template <uint16_t Kind>
void SetSpiral(CDetector& d, const Request& r, const ParamValue& v) {
    if (CDTP* bridge = Bridge(d); bridge != nullptr && d.GetSubType() == Kind) {
        bridge->SetSpiral(SwitchOf(v));
    }
    ReRun(r);
}
void GetSpiral(CDTP& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetSpiral()); }
void SetBalanceControl(CDTP& d, const Request&, const ParamValue& v) { d.SetBalanceControl(SwitchOf(v)); }
void GetBalanceControl(CDTP& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetBalanceControl()); }
void SetGasTypeSecond(CDetector& d, const Request& r, const ParamValue& v) {
    d.SetGasTypeSecond(std::min(v.GetByte(), kHighestGasTypeSecond));
    Refresh(r);
}
void GetGasTypeSecond(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetGasTypeSecond()); }

// Sources and amplifier ranges; each setter also sends the board its new source state.
void SetCurrent(CEZD& d, const Request&, const ParamValue& v) { d.SetCurrent(static_cast<uint16_t>(v.GetInt())); }
void GetCurrent(CEZD& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetCurrent()); }
void SetVoltage(CDetector& d, const Request&, const ParamValue& v) { WithReal(v, [&](float x) { d.SetVoltage(x); }); }
void GetVoltage(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetVoltage())); }
void SetPolarity(CDetector& d, const Request&, const ParamValue& v) { d.SetPolarity(v.GetByte() > 1 ? 0 : v.GetByte()); }
void GetPolarity(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetPolarity()); }
void SetGain(CDetector& d, const Request&, const ParamValue& v) { d.SetGain(v.GetByte() > kHighestGain ? 0 : v.GetByte()); }
void GetGain(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetGain()); }
void SetRange(CDetector& d, const Request&, const ParamValue& v) { d.SetRange(v.GetByte() > 1 ? 0 : v.GetByte()); }
void GetRange(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetRange()); }

// The PID's lamp programme of the request's method slot: sub-index = step x 2 + field, field 1 the time in
// minutes, field 0 whether the step is enabled. A PC writing step i leaves exactly i + 1 steps; the unit
// itself writes only steps that exist.
void SetSwitch(CPID& d, const Request& r, const ParamValue& v) {
    const uint32_t step = r.sub / 2;
    if (step >= CSwitcher::kMaxSwitchings) {
        return;
    }
    const auto index = static_cast<uint16_t>(step);
    if (CPanel::IsCompClass(r.source)) {
        d.SetSwitchingsCount(r.slot, static_cast<uint16_t>(index + 1));
    }
    Switching* switching = d.FindSwitching(r.slot, index);
    if (switching == nullptr) {
        return;
    }
    if (r.sub % 2 == 1) {
        SetTimeInMinutes(switching->GetTime(), v);
    } else {
        switching->SetEnabled(static_cast<uint8_t>(r.source == kSourceUnit ? v.GetByte() : v.GetInt()));
    }
}
void GetSwitch(CPID& d, const Request& r, std::string& out) {
    const Switching& switching = d.GetSwitching(r.slot, static_cast<uint16_t>(std::min<uint32_t>(r.sub / 2, UINT16_MAX)));
    if (r.sub % 2 == 1) {
        FormatTimeInMinutes(out, switching.GetTime());
    } else {
        FormatParam(out, "%d", switching.IsEnabled());
    }
}
void SetSwitchingsCount(CPID& d, const Request& r, const ParamValue& v) { d.SetSwitchingsCount(r.slot, static_cast<uint16_t>(v.GetInt())); }
void GetSwitchingsCount(CPID& d, const Request& r, std::string& out) { FormatParam(out, "%d", d.GetSwitchingsCount(r.slot)); }
void SetStartPosition(CPID& d, const Request& r, const ParamValue& v) {
    d.SetStartPosition(SwitchOf(v));
    ReRun(r);
}
void GetStartPosition(CPID& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetStartPosition()); }
void GetCurrentPosition(CPID& d, const Request& r, std::string& out) {
    if (r.source != kSourceUnit) {
        FormatParam(out, "%d", d.GetCurrentPosition());
    } else {
        ShowDisplayText(out, d.GetCurrentPosition() == 0 ? kLangLampOff : kLangLampOn, 0);
    }
}
void GetCounter(CPID& d, const Request&, std::string& out) { FormatParam(out, "%u", d.GetCounter()); }

// clang-format off
constexpr DetectorParamRow kDetectorSubtypeRows[] = {
    {124,  kFlame,       Set<CPID, SetBurningLevel>,    kFlame,       Get<CPID, GetBurningLevel>},     // "BurningLevel="
    {125,  kFlame,       Set<CPID, SetHydrogenInc>,     kFlame,       Get<CPID, GetHydrogenInc>},      // "HydrogenInc="
    {146,  kFlame,       Set<CPID, SetCandle>,          kFlame,       Get<CPID, GetCandle>},           // "Candle="
    {154,  kFlameAndPid, Set<CPID, SetFlameControl>,    kFlameAndPid, GetFlameControl},                // "FlameControl="
    {126,  kFpd,         Set<CPID, SetSupplyFEY>,       kFpd,         Get<CPID, GetSupplyFEY>},        // "SupplyFEY="
    {127,  kFpd,         Set<CPID, SetZeroBackground>,  kFpd,         Get<CPID, GetZeroBackground>},   // "ZeroBackground="
    {128,  kAll,         SetPower,                      kAll,         GetPower},                       // "Power="
    {129,  kAll,         SetOffset,                     kAll,         GetOffset},                      // "Offset="
    {131,  kAll,         SetInversion,                  kBridges,     Get<CDTP, GetInversion>},        // "Inversion="
    {130,  kAll,         SetSpiral<DET_TCD>,            kTcd,         Get<CDTP, GetSpiral>},           // "Spiral="
    {132,  kAll,         SetSpiral<DET_CCD>,            kCcd,         Get<CDTP, GetSpiral>},           // "Sensor="
    {176,  kBridges,     Set<CDTP, SetBalanceControl>,  kBridges,     Get<CDTP, GetBalanceControl>},   // "BalanceControl="
    {181,  kTcd,         SetGasTypeSecond,              kAll,         GetGasTypeSecond},               // "GasTypeSecond="
    {133,  kEcd,         Set<CEZD, SetCurrent>,         kEcd,         Get<CEZD, GetCurrent>},          // "Current="
    {182,  kHid,         SetVoltage,                    kHid,         GetVoltage},                     // "Voltage="
    {183,  kAdc,         SetPolarity,                   kAdc,         GetPolarity},                    // "Polarity="
    {184,  kAdc,         SetGain,                       kAdc,         GetGain},                        // "Gain="
    {187,  kAad,         SetRange,                      kAad,         GetRange},                       // "Range="
    {134,  kPid,         Set<CPID, SetSwitch>,          kPid,         Get<CPID, GetSwitch>},           // "Switch~"
    {165,  kPid,         Set<CPID, SetSwitchingsCount>, kPid,         Get<CPID, GetSwitchingsCount>},  // "SwitchingsCount~"
    {166,  kPid,         Set<CPID, SetStartPosition>,   kPid,         Get<CPID, GetStartPosition>},    // "StartPosition="
    {167,  kPid,         nullptr,                       kPid,         Get<CPID, GetCurrentPosition>},  // "CurrentPosition"
    {1429, kPid,         nullptr,                       kPid,         Get<CPID, GetCounter>},          // "Cnt"
};
// clang-format on

}  // namespace
}  // namespace detector_subtype_params

const DetectorParamRow* FindDetectorSubtypeRow(uint32_t param) {
    for (const DetectorParamRow& row : detector_subtype_params::kDetectorSubtypeRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}
