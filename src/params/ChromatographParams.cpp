// The instrument-wide settings held on the chromatograph element and on the panel: work mode, failure wait,
// sounds, calibrations of the ambient readings, regulation windows, the link's own settings and the method
// names.

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/TextUtils.h"
#include "bus/Device.h"
#include "instrument/Panel.h"
#include "model/LangStrings.h"
#include "services/MethodIndex.h"
#include "model/ChannelParts.h"
#include "model/Chromatograph.h"
#include "params/ChromatographRows.h"
#include "params/ElementParams.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "model/LangStringNumbers.h"

namespace {

constexpr uint32_t kParamCalibration = 86;
constexpr uint8_t kWorkModeEndsIgnition = 1;
constexpr int32_t kFailWaitMinSeconds = 5;
constexpr int32_t kFailWaitMaxSeconds = 120;
constexpr uint8_t kModelCount = 100;
constexpr uint8_t kMethodLoadModeCount = 3;
// Calibration texts closer to zero than this reset the offsets instead of calibrating.
constexpr float kCalibrationZero = 0.01f;

using Request = ElementParamRequest;

uint8_t LowByte(const ParamValue& value) { return static_cast<uint8_t>(value.GetInt()); }

// A sub-index names a COM port; one beyond a byte still reaches the port check as out of range.
uint8_t PortOf(const Request& request) { return static_cast<uint8_t>(std::min<uint32_t>(request.sub, UINT8_MAX)); }

// A method's text for whoever reads it: the front panel gets it in its display code page, a PC in UTF-8.
void GetDisplayText(const Request& r, const std::string& text, std::string& out) {
    if (CPanel::IsCompClass(r.source)) {
        out = text;
        return;
    }
    Utf8ToDisplayString(out, text.c_str());
    out.pop_back();  // the zero the conversion appends; the string keeps its own
}

// The text of a method name as the front panel shows it: the name, or "no method" when there is none.
void GetMethodDisplayName(const Request& r, const std::string& name, std::string& out) {
    GetDisplayText(r, name.empty() ? GetLangString(kLangNone, 0) : name, out);
}

// The method files of the card, numbered from 1 in listing order, as the method index knows them.
size_t ListedMethodCount(const Request& r) { return r.panel.GetMethodIndex().Count(); }
std::string ListedMethodName(const Request& r, size_t index) { return r.panel.GetMethodIndex().ListedName(index); }

// The settings file keeps the file of the method, which holds while the method is renamed in it; "no method"
// when none is chosen. File texts stay UTF-8.
void GetMethodFile(const Request& r, const std::string& name, std::string& out) {
    out = name.empty() ? GetLangString(kLangNone, 0) : r.panel.GetMethodIndex().FileOfName(name);
}

// A method chosen by its number in the listing (0: none): a PC sends the number as the value's byte, the
// front panel as the sub-index. A number beyond the listing is refused, so the choice never wraps onto
// another method.
void SetMethodByNumber(const Request& r, const ParamValue& v, void (CChromatograph::*set)(const std::string&)) {
    const uint32_t k = CPanel::IsCompClass(r.source) ? v.GetByte() : r.sub;
    if (k == 0) {
        (r.chromatograph.*set)(std::string());
        return;
    }
    if (k > ListedMethodCount(r)) {
        return;
    }
    (r.chromatograph.*set)(ListedMethodName(r, k - 1));
}

// The number of the chosen method, "0" (left in the buffer) when it is no file's method.
void GetMethodNumber(const Request& r, const std::string& name, bool trace, std::string& out) {
    const std::vector<std::string> names = r.panel.GetMethodIndex().ListedNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& listed = names[i];
        if (trace) {
            platform::Con().Print(listed + " " + name + "\n");
        }
        if (listed == name) {
            if (trace) {
                platform::Con().Printf("strcmp %zu\n", i + 1);
            }
            FormatParam(out, "%zu", i + 1);
            return;
        }
    }
}

// The ignition of a flame detector belongs to the normal work mode only.
void SetWorkMode(CChromatograph& c, const Request&, const ParamValue& v) {
    c.SetWorkMode(SwitchOf(v));
    if (c.GetWorkMode() != kWorkModeEndsIgnition) {
        return;
    }
    for (uint16_t i = 0; i < c.GetDetectorsCount(); ++i) {
        CDetector* detector = c.GetDetector(i);
        if (detector != nullptr && detector->IsFlameDetector()) {
            if (CPID* flame = channel_parts::Flame(*detector)) {
                flame->EndBurning(0, 0, 0);
            }
        }
    }
}
void GetWorkMode(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetWorkMode()); }

void SetTimeFailWait(CChromatograph& c, const Request&, const ParamValue& v) {
    const int32_t seconds = std::clamp(v.GetInt(), kFailWaitMinSeconds, kFailWaitMaxSeconds);
    c.GetTimeFailWait().Set(static_cast<uint32_t>(seconds) * 100);
}
void GetTimeFailWait(CChromatograph& c, const Request&, std::string& out) {
    FormatParam(out, "%u", c.GetTimeFailWait().GetValueInSecondsOnly());
}

void SetSoundKeyboard(CChromatograph& c, const Request&, const ParamValue& v) { c.SetSoundKeyboard(SwitchOf(v)); }
void GetSoundKeyboard(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetSoundKeyboard()); }
void SetSoundStageReady(CChromatograph& c, const Request&, const ParamValue& v) { c.SetSoundStageReady(SwitchOf(v)); }
void GetSoundStageReady(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetSoundStageReady()); }
void SetSoundAtPowerOn(CChromatograph& c, const Request&, const ParamValue& v) { c.SetSoundAtPowerOn(SwitchOf(v)); }
void GetSoundAtPowerOn(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetSoundAtPowerOn()); }
void SetSoundStopAnalysis(CChromatograph& c, const Request&, const ParamValue& v) { c.SetSoundStopAnalysis(SwitchOf(v)); }
void GetSoundStopAnalysis(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetSoundStopAnalysis()); }
void SetDataSaveEnable(CChromatograph& c, const Request&, const ParamValue& v) { c.SetDataSaveEnable(SwitchOf(v)); }
void GetDataSaveEnable(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetDataSaveEnable()); }

// The true atmospheric pressure: every reading's offset becomes what brings its raw value there, and each gas
// board tells the PCs of its new offset.
void SetCalibration(CChromatograph& c, const Request& r, const ParamValue& v) {
    const std::optional<float> real = v.GetFloat();
    if (!real) {
        return;  // a pressure offset of NaN would turn every pressure reading into NaN
    }
    const float x = *real;
    const bool zero = std::fabs(x) < kCalibrationZero;
    AmbientStore& ambient = c.GetAmbientStore();
    ambient.SetPressureOffset(zero ? 0.0f : x - ambient.GetLastPressureRaw());
    for (uint16_t i = 0; i < r.panel.GetDeviceCount(); ++i) {
        CDevice* board = r.panel.GetDevice(static_cast<uint8_t>(i));
        if (board != nullptr && board->CalibrateAtmPressure(zero ? std::nullopt : std::optional<float>(x))) {
            r.panel.NotifyChanged(board->GetParamClass(), board->GetEqualNumber(), kParamCalibration, 0, 0, 0);
        }
    }
}
void GetPressure3(CChromatograph& c, const Request&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(c.GetAmbientStore().GetAtmosphericPressure()));
}

void SetTempCalibration(CChromatograph& c, const Request&, const ParamValue& v) {
    const std::optional<float> real = v.GetFloat();
    if (!real) {
        return;  // an offset of NaN would turn every temperature reading into NaN
    }
    const float x = *real;
    AmbientStore& ambient = c.GetAmbientStore();
    ambient.SetTemperatureOffset(std::fabs(x) < kCalibrationZero ? 0.0f : x - ambient.GetLastTemperatureRaw());
}
void GetTemperature3(CChromatograph& c, const Request&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(c.GetAmbientStore().GetLastTemperature()));
}
void GetTemperature1(CChromatograph& c, const Request&, std::string& out) {
    FormatParam(out, "%1.1f", static_cast<double>(c.GetAmbientStore().GetLastTemperature()));
}

void SetDACChecking(CChromatograph& c, const Request&, const ParamValue& v) { c.SetDACChecking(SwitchOf(v)); }
void GetDACChecking(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetDACChecking()); }
void SetDACValue(CChromatograph& c, const Request&, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        c.SetDACValue(*real);
    }
}
void GetDACValue(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(c.GetDACValue())); }

void SetModel(CChromatograph& c, const Request&, const ParamValue& v) {
    if (v.GetByte() < kModelCount) {
        c.SetModel(v.GetByte());
    }
}
void GetModel(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetModel()); }

void SetAdjustTime(CChromatograph& c, const Request&, const ParamValue& v) { c.SetAdjustTime(LowByte(v)); }
void GetAdjustTime(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetAdjustTime()); }
void SetErrorTime(CChromatograph& c, const Request&, const ParamValue& v) { c.SetErrorTime(LowByte(v)); }
void GetErrorTime(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetErrorTime()); }

void SetMaxCompConnections(CChromatograph&, const Request& r, const ParamValue& v) { r.panel.Connections().SetMaxCompConnections(LowByte(v)); }
void GetMaxCompConnections(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Connections().GetMaxCompConnections()); }

void SetPressUnits(CChromatograph&, const Request& r, const ParamValue& v) {
    if (v.GetByte() <= 1) {
        r.panel.Settings().SetPressUnits(v.GetByte());
    }
}
void GetPressUnits(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Settings().GetPressUnits()); }

void SetProgBaudRate(CChromatograph&, const Request& r, const ParamValue& v) {
    if (v.GetByte() <= 1) {
        r.panel.Ports().SetProgBaudRate(v.GetByte());
    }
}
void GetProgBaudRate(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Ports().GetProgBaudRate()); }

void SetAuxDev(CChromatograph&, const Request& r, const ParamValue& v) { r.panel.Ports().SetComPortMode(PortOf(r), v.GetByte()); }
void GetAuxDev(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Ports().GetComPortMode(PortOf(r))); }

void SetMethodLoadMode(CChromatograph&, const Request& r, const ParamValue& v) {
    r.panel.Connections().SetMethodLoadMode(v.GetByte() < kMethodLoadModeCount ? v.GetByte() : 0);
}
void GetMethodLoadMode(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Connections().GetMethodLoadMode()); }

void SetChanCount(CChromatograph&, const Request& r, const ParamValue& v) {
    r.panel.SetChannelCount(LowByte(v));
    r.panel.Methods().SetRefreshNewMethod();
}
void GetChanCount(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.GetChannelCount()); }

void SetMethodName(CChromatograph& c, const Request& r, const ParamValue& v) { c.SetMethodName(r.slot, WithoutControlBytes(v.GetText())); }
void GetMethodName(CChromatograph& c, const Request& r, std::string& out) { out = c.GetMethodName(r.slot); }

void SetAutoLoadName(CChromatograph& c, const Request&, const ParamValue& v) { c.SetAutoLoadMethodName(WithoutControlBytes(v.GetText())); }
void GetAutoLoadName(CChromatograph& c, const Request& r, std::string& out) { GetMethodDisplayName(r, c.GetAutoLoadMethodName(), out); }
void GetBlowingName(CChromatograph& c, const Request& r, std::string& out) { GetMethodDisplayName(r, c.GetBlowingMethodName(), out); }
void GetAutoLoadFile(CChromatograph& c, const Request& r, std::string& out) { GetMethodFile(r, c.GetAutoLoadMethodName(), out); }
void GetBlowingFile(CChromatograph& c, const Request& r, std::string& out) { GetMethodFile(r, c.GetBlowingMethodName(), out); }
void SetAutoLoadNumber(CChromatograph&, const Request& r, const ParamValue& v) { SetMethodByNumber(r, v, &CChromatograph::SetAutoLoadMethodName); }
void GetAutoLoadNumber(CChromatograph& c, const Request& r, std::string& out) { GetMethodNumber(r, c.GetAutoLoadMethodName(), true, out); }
void SetBlowingNumber(CChromatograph&, const Request& r, const ParamValue& v) { SetMethodByNumber(r, v, &CChromatograph::SetBlowingMethodName); }
void GetBlowingNumber(CChromatograph& c, const Request& r, std::string& out) { GetMethodNumber(r, c.GetBlowingMethodName(), false, out); }
// The choices a PC offers: "no method", then the methods by number; UTF-8 as the files hold them.
void GetMethodChoices(CChromatograph&, const Request& r, std::string& out) {
    if (r.sub == 0) {
        out = GetLangString(kLangNone, 0);
    } else if (r.sub <= ListedMethodCount(r)) {
        out = ListedMethodName(r, r.sub - 1);
    }
}

void GetFreeMemory(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Status().GetFreeMemory()); }
void GetProgProgress(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(r.panel.Status().GetProgProgress())); }
void GetExtProgProgress(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(r.panel.Ports().GetExtProgProgress())); }
void GetAuxMeasured(CChromatograph& c, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(c.GetTTO())); }

// The PCs ask which features the unit has; sub-index 1 is the one they test.
void GetFeature(CChromatograph&, const Request& r, std::string& out) { out.assign(1, r.sub == 1 ? '1' : '0'); }

// A budget below the heaters' summed power limits is refused and the old one stays; 0 sets no limit.
void SetTransPower(CChromatograph& c, const Request& r, const ParamValue& v) {
    const uint16_t previous = c.GetTransPower();
    c.SetTransPower(static_cast<uint32_t>(v.GetInt()));
    if (!r.panel.IsPowerBudgetKept()) {
        c.SetTransPower(previous);
    }
}
void GetTransPower(CChromatograph& c, const Request&, std::string& out) { out = std::to_string(c.GetTransPower()); }
void GetHeatersPower(CChromatograph&, const Request& r, std::string& out) {
    out = std::to_string(r.panel.GetHeatersPowerLimitSum());
}

// clang-format off
constexpr ChromatographRow kChromatographRows[] = {
    {54,   SetWorkMode,           GetWorkMode},            // "WorkMode="
    {55,   SetTimeFailWait,       GetTimeFailWait},        // "TimeFailWait="
    {63,   SetSoundKeyboard,      GetSoundKeyboard},       // "SoundKeyboard="
    {64,   SetSoundStageReady,    GetSoundStageReady},     // "SoundStageReady="
    {77,   SetSoundAtPowerOn,     GetSoundAtPowerOn},      // "SoundAtPowerOn="
    {114,  SetSoundStopAnalysis,  GetSoundStopAnalysis},   // "SoundStopAnalysis="
    {79,   SetDataSaveEnable,     GetDataSaveEnable},      // "DataSaveEnable="
    {80,   SetTransPower,         GetTransPower},          // "TransPower="
    {83,   nullptr,               GetHeatersPower},        // "HP"
    {86,   SetCalibration,        GetPressure3},           // "Calibration="
    {112,  SetTempCalibration,    GetTemperature3},        // "TempCalibration="
    {84,   nullptr,               GetTemperature1},        // "ET"
    {85,   nullptr,               GetPressure3},           // "EP"
    {96,   SetDACChecking,        GetDACChecking},         // "DACChecking="
    {97,   SetDACValue,           GetDACValue},            // "DACValue="
    {113,  SetModel,              GetModel},               // "Model="
    {104,  SetAdjustTime,         GetAdjustTime},          // "AdjustTime="
    {105,  SetErrorTime,          GetErrorTime},           // "ErrorTime="
    {107,  SetMaxCompConnections, GetMaxCompConnections},  // "MaxCompConnections="
    {108,  SetPressUnits,         GetPressUnits},          // "PressUnits="
    {111,  SetProgBaudRate,       GetProgBaudRate},        // "ProgBR="
    {95,   SetAuxDev,             GetAuxDev},              // "AuxDev="
    {115,  SetMethodLoadMode,     GetMethodLoadMode},      // "MethodLoadMode="
    {71,   SetChanCount,          GetChanCount},           // "ChanCount="
    {81,   SetMethodName,         GetMethodName},          // "MethodName~"
    {61,   SetAutoLoadName,       GetAutoLoadName},
    {101,  nullptr,               GetBlowingName},
    {102,  nullptr,               GetAutoLoadFile},
    {103,  nullptr,               GetBlowingFile},
    {62,   SetAutoLoadNumber,     GetAutoLoadNumber},      // "AutoLoadMethodName="
    {99,   SetBlowingNumber,      GetBlowingNumber},       // "BlowingMethodNumber="
    {90,   nullptr,               GetMethodChoices},       // "AutoLoadMethodName#"
    {100,  nullptr,               GetMethodChoices},       // "BlowingMethodNumber#"
    {73,   nullptr,               GetFreeMemory},          // "FM"
    {74,   nullptr,               GetProgProgress},        // "SPP"
    {106,  nullptr,               GetExtProgProgress},     // "EPW"
    {110,  nullptr,               GetAuxMeasured},         // "TTO"
    {1420, nullptr,               GetFeature},             // "SSC"
    {1421, nullptr,               GetFeature},             // "SAC"
    {1422, nullptr,               GetFeature},             // "SCC"
    {1423, nullptr,               GetFeature},             // "SMC"
    {1424, nullptr,               GetFeature},             // "Runned"
    {1426, nullptr,               GetFeature},             // "SDC"
    {1427, nullptr,               GetFeature},             // "DMC"
};
// clang-format on

const ChromatographRow* FindChromatographRow(uint32_t param) {
    for (const ChromatographRow& row : kChromatographRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return FindChromatographNetworkRow(param);
}

}  // namespace

void SetChromatographParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* chrom = TableElement<CChromatograph>(request);
    const ChromatographRow* row = FindChromatographRow(request.param);
    if (chrom != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*chrom, request, value);
    }
}

void GetChromatographParam(const ElementParamRequest& request, std::string& out) {
    auto* chrom = TableElement<CChromatograph>(request);
    const ChromatographRow* row = FindChromatographRow(request.param);
    if (chrom != nullptr && row != nullptr) {
        row->get(*chrom, request, out);
    }
}
