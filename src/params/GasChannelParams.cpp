// The parameters of one gas channel: its stage flows, its programme per method slot with the control mode
// that says what the programme gives (pressure, linear speed or flow), calibration values and readings.
// Elements that use regulators pass their gas channels' rows here; the "First", "Second" and "Third"
// numbers of a group all act on the gas channel given.
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "params/ElementParams.h"
#include "params/GasProgramFields.h"
#include "params/ProgramTimes.h"
#include "regulation/GasCalc.h"
#include "regulation/GasChannel.h"

namespace {

using Request = ElementParamRequest;
using GasChannelSetter = void (*)(CGasChannel& gas, const Request& request, const ParamValue& value);
using GasChannelGetter = void (*)(CGasChannel& gas, const Request& request, std::string& out);

struct GasChannelRow {
    uint32_t first;  // the rows of a group share one handler
    uint32_t last;
    GasChannelSetter set;  // null: read only
    GasChannelGetter get;  // null: write only
};

constexpr uint32_t kGcParamSwitch = 134;         // "Switch~"
constexpr uint32_t kGcParamCoolingGas = 457;     // "CoolingGas="
constexpr uint32_t kGcParamBurningGas = 460;     // "BurningGas="
constexpr uint32_t kGcParamIsoBar = 469;         // "IsoBar~"
constexpr uint32_t kGcParamEconomyGas = 474;     // "EconomyGas="
constexpr uint32_t kGcParamIsoPress = 490;       // "IsoPress~"
constexpr uint8_t kGcModePressure = 0;

// Pressure units 1: the PCs and the panel speak psi, the channel keeps kPa.
constexpr double kGcKpaPerPsi = 6.894757293178;
constexpr double kGcPsiPerKpa = 0.14503773773;

uint32_t GcUid(const CElement& element) { return element.GetUniqueNumber(); }

// Psi conversion applies to flow-controlling channels only.
bool GcPsi(const Request& r, const CGasChannel& gas) { return r.panel.Settings().GetPressUnits() == 1 && gas.IsFlowChannel() == 1; }
// ... and for programme values and rates only while the slot's programme gives pressure.
bool GcPsiProgram(const Request& r, const CGasChannel& gas) {
    return GcPsi(r, gas) && gas.GetMode(r.slot) == kGcModePressure;
}
double GcSetScale(bool psi) { return psi ? kGcKpaPerPsi : 1.0; }
double GcGetScale(bool psi) { return psi ? kGcPsiPerKpa : 1.0; }

// A PC gets four decimals, the panel and the files one.
int GcDecimals(const Request& r) { return CPanel::IsCompClass(static_cast<uint8_t>(r.source & 0xFF)) ? 4 : 1; }

void GcFixed(std::string& out, const Request& r, double v) { FormatParam(out, "%1.*f", GcDecimals(r), v); }
void GcTenth(std::string& out, double v) { FormatParam(out, "%1.1f", v); }

uint8_t GcNoticeClass(const Request& r) { return CPanel::GetCompSlotOfClass(r.slot); }

void GcNotify(const Request& r, const CElement& element, uint32_t param) {
    r.panel.NotifyChanged(GcNoticeClass(r), GcUid(element), param, 0, 0, 0);
}

// The element that uses the gas channel, with the gas index it uses it under.
struct GasUser {
    CElement* element = nullptr;
    uint8_t gasIndex = 0;

    CInjector* Injector() const {
        return element != nullptr && element->GetType() == TYPE_INJ ? static_cast<CInjector*>(element) : nullptr;
    }
};

GasUser UserOf(const Request& r, const CGasChannel& gas) {
    GasUser user;
    user.element = r.chromatograph.GetElementByGasChannel(GcUid(gas), &user.gasIndex);
    return user;
}

// A step beyond the programme reads as an empty step.
const IsoBar& StepOrEmpty(const CGasChannel& gas, uint8_t slot, uint32_t step) {
    static const IsoBar kEmpty;
    return step < gas.GetProgramPointCount(slot) ? gas.GetProgramPoint(slot, static_cast<uint16_t>(step)) : kEmpty;
}

// Stage flows -----------------------------------------------------------------------------------------------

template <void (CGasChannel::*Store)(float), bool Psi>
void SetStageFlow(CGasChannel& g, const Request& r, const ParamValue& v) {
    if (const std::optional<float> flow = gasfields::ScaledFloat(v, GcSetScale(Psi && GcPsi(r, g)))) {
        (g.*Store)(*flow);
    }
}

template <float (CGasChannel::*Read)() const, bool Psi>
void GetStageFlow(CGasChannel& g, const Request& r, std::string& out) {
    GcTenth(out, static_cast<double>((g.*Read)()) * GcGetScale(Psi && GcPsi(r, g)));
}

// Prelaunch -------------------------------------------------------------------------------------------------

void SetPrelaunch(CGasChannel& g, const Request& r, const ParamValue& v) {
    const uint8_t byte = v.GetByte();
    g.SetPrelaunch(r.slot, byte > 1 ? 0 : byte);
    // The split and third lines of an injector always start before the run.
    const GasUser user = UserOf(r, g);
    if (user.Injector() != nullptr && (user.gasIndex == INJ_GAS_SECOND || user.gasIndex == INJ_GAS_THIRD)) {
        g.SetPrelaunch(r.slot, 1);
    }
}
void GetPrelaunch(CGasChannel& g, const Request& r, std::string& out) { FormatParam(out, "%d", g.GetPrelaunch(r.slot)); }

// Programme ---------------------------------------------------------------------------------------------------

void SetStepCount(CGasChannel& g, const Request& r, const ParamValue& v) {
    g.SetProgramPointCount(r.slot, gasfields::StepCount(v));
}
void GetStepCount(CGasChannel& g, const Request& r, std::string& out) {
    FormatParam(out, "%d", g.GetProgramPointCount(r.slot));
}

// The step count a PC's write of `step` asks for: the in-port's gas saver and split modes need more steps
// than the one written.
uint32_t PcStepCount(const GasUser& user, const CGasChannel& gas, uint8_t slot, uint32_t step) {
    uint32_t count = step + 1;
    const CInjector* injector = user.Injector();
    const CInPort* inPort = injector != nullptr ? injector->GetInPort() : nullptr;
    if (inPort == nullptr) {
        return count;
    }
    if (inPort->GetInPortType() == 0) {
        if (inPort->GetGasChannel(0) == &gas && inPort->GetGasSaver(slot) != 0 && count <= 1) {
            count = 2;
        }
    } else if (inPort->GetGasChannel(1) == &gas) {
        const uint8_t splitMode = inPort->GetSplitMode(slot);
        if (splitMode == CInPort::kSplitModeValve && count <= 2) {
            count = 3;
        } else if (splitMode == CInPort::kSplitModeSplitless && count <= 1) {
            count = 2;
        }
    }
    return count;
}

// The first step's time of one split line of an in-port in pulsed split mode is also the split valve's first
// switching and the other split line's first step time.
void FollowSplitTime(const Request& r, CGasChannel& gas, const TimeValue& time) {
    for (uint16_t i = 0; i < r.chromatograph.GetInPortsCount(); ++i) {
        CInPort* inPort = r.chromatograph.GetInPort(i);
        if (inPort == nullptr || inPort->GetSplitMode(r.slot) != CInPort::kSplitModeValve) {
            continue;
        }
        uint8_t other = 0;
        if (inPort->GetGasChannel(1) == &gas) {
            other = 2;
        } else if (inPort->GetGasChannel(2) == &gas) {
            other = 1;
        } else {
            continue;
        }
        if (CClapan* valve = inPort->GetValve()) {
            if (Switching* first = valve->FindSwitching(r.slot, 0)) {
                first->GetTime().Set(time.Get());
                GcNotify(r, *valve, kGcParamSwitch);
            }
        }
        if (CGasChannel* otherGas = inPort->GetGasChannel(other)) {
            if (IsoBar* first = otherGas->FindProgramPoint(r.slot, 0)) {
                first->GetTime().Set(time.Get());
                GcNotify(r, *otherGas, kGcParamIsoBar);
            }
        }
    }
}

void SetIsoBar(CGasChannel& g, const Request& r, const ParamValue& v) {
    const uint32_t step = r.sub / gasfields::kFieldsPerStep;
    const uint32_t field = r.sub % gasfields::kFieldsPerStep;
    if (step >= gasfields::kMaxSteps) {
        return;  // no programme holds that many steps
    }
    const GasUser user = UserOf(r, g);
    const bool fromPc = CPanel::IsCompClass(r.source);
    if (fromPc || r.source == kSourceMethodFile) {
        const uint32_t count = fromPc ? PcStepCount(user, g, r.slot, step) : step + 1;
        g.SetProgramPointCount(r.slot, static_cast<uint16_t>(count));
    }
    // Only a PC and the method reader make the programme long enough; another write past its end lands nowhere.
    IsoBar* point = g.FindProgramPoint(r.slot, static_cast<uint16_t>(step));
    if (point == nullptr) {
        return;
    }
    gasfields::WriteStepField(*point, field, v, GcSetScale(GcPsiProgram(r, g)));

    CInjector* injector = user.Injector();
    const CInPort* inPort = injector != nullptr ? injector->GetInPort() : nullptr;
    if (inPort != nullptr && r.sub == 0) {
        if (user.gasIndex == INJ_GAS_THIRD && inPort->GetPressureSplit() != 0) {
            RecalcInjectorGasProgram(r.panel, r.chromatograph, GcUid(*injector), 1, r.slot);
        }
        if (user.gasIndex == INJ_GAS_SECOND && r.chromatograph.GetChannelByElement(GcUid(*injector)) != nullptr) {
            if (inPort->GetSplitMode(r.slot) == CInPort::kSplitModeValve) {
                point->SetValue(0.0f);
            }
            RecalcInjectorGasProgram(r.panel, r.chromatograph, GcUid(*injector), inPort->GetPressureSplit() != 0 ? 1 : 0,
                                             r.slot);
        }
    }
    if (r.sub == gasfields::kFieldTime) {
        FollowSplitTime(r, g, point->GetTime());
    }
}

void GetIsoBar(CGasChannel& g, const Request& r, std::string& out) {
    const IsoBar& point = StepOrEmpty(g, r.slot, r.sub / gasfields::kFieldsPerStep);
    const double scale = GcGetScale(GcPsiProgram(r, g));
    switch (r.sub % gasfields::kFieldsPerStep) {
        case gasfields::kFieldValue:
            GcFixed(out, r, static_cast<double>(point.GetValue()) * scale);
            break;
        case gasfields::kFieldTime:
            FormatTimeInMinutes(out, point.GetTime());
            break;
        default:
            GcFixed(out, r, static_cast<double>(point.GetRate()) * scale);
            break;
    }
}

// "IsoPress~", "IsoSpeed~" and "IsoFlow~": the programme in one quantity. Only the quantity the slot's
// programme gives can be written; the others read as conversions of it.
uint8_t QuantityOf(const Request& r) { return static_cast<uint8_t>(r.param - kGcParamIsoPress + GAS_QUANTITY_PRESSURE); }

void SetQuantityStep(CGasChannel& g, const Request& r, const ParamValue& v) {
    const uint8_t quantity = QuantityOf(r);
    if (g.GetMode(r.slot) + 1 != quantity) {
        return;
    }
    const uint32_t step = r.sub / gasfields::kFieldsPerStep;
    if (step >= gasfields::kMaxSteps) {
        return;
    }
    if (r.source != 0) {
        g.SetProgramPointCount(r.slot, static_cast<uint16_t>(step + 1));
    }
    IsoBar* point = g.FindProgramPoint(r.slot, static_cast<uint16_t>(step));
    if (point == nullptr) {
        return;
    }
    const bool psi = quantity == GAS_QUANTITY_PRESSURE && GcPsi(r, g);
    gasfields::WriteStepField(*point, r.sub % gasfields::kFieldsPerStep, v, GcSetScale(psi));
    CheckInjectorGasPrograms(r.panel, r.chromatograph, g, r.slot, r.sub);
}

void GetQuantityStep(CGasChannel& g, const Request& r, std::string& out) {
    const uint8_t quantity = QuantityOf(r);
    const IsoBar& point = StepOrEmpty(g, r.slot, r.sub / gasfields::kFieldsPerStep);
    const auto from = static_cast<uint8_t>(g.GetMode(r.slot) + 1);
    const bool pressure = quantity == GAS_QUANTITY_PRESSURE;
    const bool psi = pressure && GcPsi(r, g);
    switch (r.sub % gasfields::kFieldsPerStep) {
        case gasfields::kFieldValue: {
            float v = point.GetValue();
            if (from != quantity) {
                v = r.chromatograph.CalcColumnGasForStep(g, r.slot, v, from, quantity);
            }
            GcFixed(out, r, static_cast<double>(v) * GcGetScale(psi));
            break;
        }
        case gasfields::kFieldTime:
            FormatTimeInMinutes(out, point.GetTime());
            break;
        default:
            if (from == quantity) {
                GcFixed(out, r, static_cast<double>(point.GetRate()) * GcGetScale(psi));
            } else {
                GcFixed(out, r, r.chromatograph.CalcColumnGasForStep(g, r.slot, point.GetRate(), from, quantity));
            }
            break;
    }
}

// Control mode ------------------------------------------------------------------------------------------------

// The carrier of a capillary injector takes the new mode, its programme converted to it; any mode change
// converts the stage flows, and the PCs hear of them even when nothing changed.
void SetMode(CGasChannel& g, const Request& r, const ParamValue& v) {
    const uint8_t oldMode = g.GetMode(r.slot);
    const GasUser user = UserOf(r, g);
    const CInjector* injector = user.Injector();
    if (injector != nullptr && user.gasIndex == INJ_GAS_CARRIER && injector->GetSubType() == CInjector::kSubTypeCapillary) {
        g.SetMode(r.slot, v.GetByte());
    }
    const uint8_t newMode = g.GetMode(r.slot);
    const auto from = static_cast<uint8_t>(oldMode + 1);
    const auto to = static_cast<uint8_t>(newMode + 1);
    // A conversion into the same quantity is no change: run through the thousandths of the calculation
    // each write would nibble at the values, and without a user of the channel it would give 0.
    if (from != to) {
        for (uint16_t i = 0; i < g.GetProgramPointCount(r.slot); ++i) {
            IsoBar* point = g.FindProgramPoint(r.slot, i);
            point->SetValue(r.chromatograph.CalcColumnGasForStep(g, r.slot, point->GetValue(), from, to));
            point->SetRate(r.chromatograph.CalcColumnGasForStep(g, r.slot, point->GetRate(), from, to));
        }
        g.SetCoolingGas(r.chromatograph.CalcColumnGasCooling(g, from, to));
        g.SetEconomyGas(r.chromatograph.CalcColumnGasEconomy(g, from, to));
        g.SetBurningGas(r.chromatograph.CalcColumnGasFrom(g, g.GetBurningGas(), from, to));
    }
    GcNotify(r, g, kGcParamCoolingGas);
    GcNotify(r, g, kGcParamEconomyGas);
    GcNotify(r, g, kGcParamBurningGas);
    r.panel.Methods().SetRefreshNewMethod();
}
void GetMode(CGasChannel& g, const Request& r, std::string& out) { FormatParam(out, "%d", g.GetMode(r.slot)); }

// Calibration and readings ----------------------------------------------------------------------------------

void SetMultiplier(CGasChannel& g, const Request&, const ParamValue& v) {
    if (const std::optional<float> m = gasfields::ScaledFloat(v)) {
        g.SetMultiplier(*m);
    }
}
void GetMultiplier(CGasChannel& g, const Request&, std::string& out) { GcTenth(out, g.GetMultiplier()); }
void GetCalibrKoefPress(CGasChannel& g, const Request&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(g.GetCalibrKoefPress()));
}
void GetZeroKoefPress(CGasChannel& g, const Request&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(g.GetZeroKoefPress()));
}

void GetOne(CGasChannel&, const Request&, std::string& out) { out.assign(1, '1'); }

void GetPressure(CGasChannel& g, const Request&, std::string& out) { GcTenth(out, g.GetFirstReading()); }
void GetFlow(CGasChannel& g, const Request& r, std::string& out) {
    GcTenth(out, static_cast<double>(g.GetSecondReading()) * GcGetScale(GcPsi(r, g)));
}

// The set point in force as one quantity: as stored when the mode in force gives it, else converted.
float DesiredAs(CGasChannel& g, const Request& r, uint8_t quantity) {
    if (g.GetCurrentMode() + 1 == quantity) {
        return g.GetDesiredValue();
    }
    return r.chromatograph.CalcColumnGasCurrent(g, quantity);
}
void GetDesiredPressure(CGasChannel& g, const Request& r, std::string& out) {
    GcFixed(out, r, static_cast<double>(DesiredAs(g, r, GAS_QUANTITY_PRESSURE)) * GcGetScale(GcPsi(r, g)));
}
void GetDesiredSpeed(CGasChannel& g, const Request& r, std::string& out) {
    GcFixed(out, r, DesiredAs(g, r, GAS_QUANTITY_SPEED));
}
void GetDesiredFlow(CGasChannel& g, const Request& r, std::string& out) {
    GcFixed(out, r, DesiredAs(g, r, GAS_QUANTITY_FLOW));
}

void GetColumnSpeed(CGasChannel& g, const Request&, std::string& out) { GcTenth(out, g.GetColumnSpeed()); }
void GetColumnFlow(CGasChannel& g, const Request&, std::string& out) { GcTenth(out, g.GetColumnFlow()); }

// The reading in the unit of the slot's programme.
void GetMeasuredInMode(CGasChannel& g, const Request& r, std::string& out) {
    switch (g.GetMode(r.slot)) {
        case 1:
            GcTenth(out, g.GetColumnSpeed());
            break;
        case 2:
            GcTenth(out, g.GetColumnFlow());
            break;
        default:
            GcTenth(out, static_cast<double>(g.GetMeasuredValue()) * GcGetScale(GcPsi(r, g)));
            break;
    }
}
void GetDesiredInForce(CGasChannel& g, const Request& r, std::string& out) {
    GcFixed(out, r, static_cast<double>(g.GetDesiredValue()) * GcGetScale(GcPsi(r, g)));
}
void GetFlowChannel(CGasChannel& g, const Request&, std::string& out) { FormatParam(out, "%d", g.IsFlowChannel()); }

// clang-format off
constexpr GasChannelRow kGasChannelRows[] = {
    {191, 191, SetPrelaunch,    GetPrelaunch},     // "Prelaunch~"
    {457, 459, SetStageFlow<&CGasChannel::SetCoolingGas, true>,
               GetStageFlow<&CGasChannel::GetCoolingGas, true>},   // "CoolingGas=", "CoolingGasSecond=", ...Third
    {460, 462, SetStageFlow<&CGasChannel::SetBurningGas, true>,
               GetStageFlow<&CGasChannel::GetBurningGas, true>},   // "BurningGas=", ...Second, ...Third
    {463, 465, SetStageFlow<&CGasChannel::SetBlowingGas, false>,
               GetStageFlow<&CGasChannel::GetBlowingGas, false>},  // "BlowingGas="
    {466, 468, SetStepCount,    GetStepCount},     // "CountIsoBar~", "CountIsoBarSecond~", "CountIsoBarThird~"
    {469, 471, SetIsoBar,       GetIsoBar},        // "IsoBar~", "IsoBarSecond~", "IsoBarThird~"
    {472, 472, SetMode,         GetMode},          // "Mode~"
    {474, 475, SetStageFlow<&CGasChannel::SetEconomyGas, true>,
               GetStageFlow<&CGasChannel::GetEconomyGas, true>},   // "EconomyGas=", "EconomyGasSecond="
    {490, 492, SetQuantityStep, GetQuantityStep},  // "IsoPress~", "IsoSpeed~", "IsoFlow~"
    {493, 494, nullptr,         GetOne},           // "FC!", "FP!"
    {661, 661, nullptr,         GetPressure},      // "FC"
    {662, 662, nullptr,         GetFlow},          // "FP"
    {663, 663, nullptr,         GetDesiredPressure},  // "SC"
    {664, 664, nullptr,         GetDesiredSpeed},  // "SP"
    {665, 665, nullptr,         GetDesiredFlow},   // "TC"
    {667, 667, nullptr,         GetColumnSpeed},   // "FS"
    {668, 668, nullptr,         GetColumnFlow},    // "FF"
    {687, 687, nullptr,         GetCalibrKoefPress},  // "CalibrKoefPress="
    {688, 688, nullptr,         GetZeroKoefPress}, // "ZeroKoefPress="
    {689, 689, SetMultiplier,   GetMultiplier},    // "Multiplier="
    {691, 691, nullptr,         GetMeasuredInMode},
    {692, 692, nullptr,         GetDesiredInForce},
    {695, 695, nullptr,         GetFlowChannel},   // "RRGType"
};
// clang-format on

const GasChannelRow* FindGasChannelRow(uint32_t param) {
    for (const GasChannelRow& row : kGasChannelRows) {
        if (param >= row.first && param <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void SetGasChannelParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* gas = TableElement<CGasChannel>(request);
    const GasChannelRow* row = FindGasChannelRow(request.param);
    if (gas != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*gas, request, value);
    }
}

void GetGasChannelParam(const ElementParamRequest& request, std::string& out) {
    auto* gas = TableElement<CGasChannel>(request);
    const GasChannelRow* row = FindGasChannelRow(request.param);
    if (gas != nullptr && row != nullptr && row->get != nullptr) {
        row->get(*gas, request, out);
    }
}
