// The parameters of a regulator: its three gas channels addressed by the "First", "Second" and "Third"
// numbers of a group, the external calibration table and the numbers that tie it to its board. Values are
// kept in the units they come in: no pressure-unit conversion here.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Injector.h"
#include "params/ElementParams.h"
#include "params/GasProgramFields.h"
#include "params/ProgramTimes.h"
#include "regulation/Regulator.h"

namespace {

using Request = ElementParamRequest;
using RegulatorSetter = void (*)(CRegulator& regulator, uint8_t channel, const Request& request, const ParamValue& value);
using RegulatorGetter = void (*)(CRegulator& regulator, uint8_t channel, const Request& request, std::string& out);

// A group of rows, one per gas channel from `first` on (a single row is a group of one for channel 0); the
// handlers get the index within the group.
struct RegulatorRow {
    uint32_t first;
    uint32_t last;
    RegulatorSetter set;  // null: read only
    RegulatorGetter get;  // null: write only
};

constexpr uint32_t kRegParamIsoBar = 469;        // "IsoBar~"
constexpr uint32_t kRegParamIsoBarSecond = 470;  // "IsoBarSecond~"
constexpr uint8_t kRegFirstConnection = 0;
constexpr uint32_t kRegCalibrRows = CGasChannel::kCalibrPointCount;

uint32_t RegUid(const CElement& element) { return element.GetUniqueNumber(); }

void RegTenth(std::string& out, float v) { FormatParam(out, "%1.1f", static_cast<double>(v)); }

// Stage flows -------------------------------------------------------------------------------------------------

template <void (CGasChannel::*Store)(float)>
void SetStageFlow(CRegulator& reg, uint8_t c, const Request&, const ParamValue& v) {
    const std::optional<float> flow = gasfields::ScaledFloat(v);
    CGasChannel* gas = reg.FindGasChannel(c);
    if (flow && gas != nullptr) {
        (gas->*Store)(*flow);
    }
}

template <float (CGasChannel::*Read)() const>
void GetStageFlow(CRegulator& reg, uint8_t c, const Request&, std::string& out) {
    RegTenth(out, (reg.GetGasChannel(c).*Read)());
}

// Programmes ----------------------------------------------------------------------------------------------------

void SetStepCount(CRegulator& reg, uint8_t c, const Request& r, const ParamValue& v) {
    reg.SetProgramPointCount(r.slot, c, gasfields::StepCount(v));
}
void GetStepCount(CRegulator& reg, uint8_t c, const Request& r, std::string& out) {
    FormatParam(out, "%d", reg.GetProgramPointCount(r.slot, c));
}

// A new first step of a line feeding a capillary injector's in-port moves the split calculation: the split
// flow follows the division when the carrier changed, the division follows the split flow otherwise.
void RecalcFedInjectors(CRegulator& reg, const Request& r) {
    for (uint16_t i = 0; i < r.chromatograph.GetInjectorsCount(); ++i) {
        CInjector* injector = r.chromatograph.GetInjector(i);
        if (injector == nullptr || injector->GetSubType() != CInjector::kSubTypeCapillary) {
            continue;
        }
        const bool feedsCarrier = injector->GetInPortRegulator(0) == &reg;
        const bool feedsSplit = injector->GetInPortRegulator(1) == &reg;
        if (r.param == kRegParamIsoBar) {
            if (feedsCarrier) {
                RecalcInjectorGasProgram(r.panel, r.chromatograph, RegUid(*injector),
                                                 r.source == kSourceMethodFile ? 0 : 1, r.slot);
            }
            if (feedsSplit) {
                RecalcInjectorGasProgram(r.panel, r.chromatograph, RegUid(*injector), 0, r.slot);
            }
        } else if (r.param == kRegParamIsoBarSecond && feedsCarrier) {
            RecalcInjectorGasProgram(r.panel, r.chromatograph, RegUid(*injector), 1, r.slot);
        }
    }
}

void SetIsoBar(CRegulator& reg, uint8_t c, const Request& r, const ParamValue& v) {
    const uint32_t step = r.sub / gasfields::kFieldsPerStep;
    CGasChannel* gas = reg.FindGasChannel(c);
    if (gas == nullptr || step >= gasfields::kMaxSteps) {
        return;  // no programme holds that many steps
    }
    if (CPanel::IsCompClass(r.source) || r.source == kSourceMethodFile) {
        gas->SetProgramPointCount(r.slot, static_cast<uint16_t>(step + 1));
    }
    // Only a PC and the method reader make the programme long enough; another write past its end lands nowhere.
    IsoBar* point = gas->FindProgramPoint(r.slot, static_cast<uint16_t>(step));
    if (point == nullptr) {
        return;
    }
    gasfields::WriteStepField(*point, r.sub % gasfields::kFieldsPerStep, v, 1.0);
    if (r.sub == 0) {
        RecalcFedInjectors(reg, r);
    }
}

void GetIsoBar(CRegulator& reg, uint8_t c, const Request& r, std::string& out) {
    static const IsoBar kEmpty;
    const uint32_t step = r.sub / gasfields::kFieldsPerStep;
    const IsoBar& point =
        step < reg.GetProgramPointCount(r.slot, c) ? reg.GetProgramPoint(r.slot, c, static_cast<uint16_t>(step)) : kEmpty;
    switch (r.sub % gasfields::kFieldsPerStep) {
        case gasfields::kFieldValue:
            RegTenth(out, point.GetValue());
            break;
        case gasfields::kFieldTime:
            FormatTimeInMinutes(out, point.GetTime());
            break;
        default:
            RegTenth(out, point.GetRate());
            break;
    }
}

// The mode of channel 0 belongs to the capillary injectors it carries for; without one only the panel's new
// method is refreshed.
void SetMode(CRegulator& reg, uint8_t, const Request& r, const ParamValue& v) {
    for (uint16_t i = 0; i < r.chromatograph.GetInjectorsCount(); ++i) {
        CInjector* injector = r.chromatograph.GetInjector(i);
        if (injector != nullptr && injector->GetSubType() == CInjector::kSubTypeCapillary &&
            injector->GetInPortRegulator(0) == &reg) {
            reg.SetMode(r.slot, 0, v.GetByte());
        }
    }
    r.panel.Methods().SetRefreshNewMethod();
}
void GetMode(CRegulator& reg, uint8_t, const Request& r, std::string& out) { FormatParam(out, "%d", reg.GetMode(r.slot, 0)); }

// Calibration -----------------------------------------------------------------------------------------------------

// Row sub / 2 of channel 0's table: the first value for an even sub, the second for an odd one.
void SetCalibrKoefExt(CRegulator& reg, uint8_t, const Request& r, const ParamValue& v) {
    const uint32_t row = r.sub / 2;
    const std::optional<float> value = gasfields::ScaledFloat(v);
    if (row >= kRegCalibrRows || !value) {
        return;  // the table has 20 rows
    }
    CGasChannel& gas = reg.GetGasChannel(0);
    if (r.sub % 2 == 0) {
        gas.SetCalibrPointA(static_cast<uint8_t>(row), *value);
    } else {
        gas.SetCalibrPointB(static_cast<uint8_t>(row), *value);
    }
}
void GetCalibrKoefExt(CRegulator& reg, uint8_t, const Request& r, std::string& out) {
    const uint32_t row = r.sub / 2;
    float value = 0.0f;
    if (row < kRegCalibrRows) {
        const CGasChannel& gas = reg.GetGasChannel(0);
        value = r.sub % 2 == 0 ? gas.GetCalibrPointA(static_cast<uint8_t>(row))
                               : gas.GetCalibrPointB(static_cast<uint8_t>(row));
    }
    FormatParam(out, "%1.3f", static_cast<double>(value));
}

template <void (CGasChannel::*Store)(float)>
void SetCoefficient(CRegulator& reg, uint8_t, const Request&, const ParamValue& v) {
    if (const std::optional<float> value = gasfields::ScaledFloat(v)) {
        (reg.GetGasChannel(0).*Store)(*value);
    }
}
template <float (CGasChannel::*Read)() const>
void GetCoefficient(CRegulator& reg, uint8_t, const Request&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>((reg.GetGasChannel(0).*Read)()));
}
void GetMultiplier(CRegulator& reg, uint8_t, const Request&, std::string& out) {
    RegTenth(out, reg.GetGasChannel(0).GetMultiplier());
}

// Board, texts and readings ---------------------------------------------------------------------------------------

// Values waiting for the first PC connection on channel 0: set points, then the channel's data queue. Reading
// takes nothing off the queues.
void GetBufSize(CRegulator& reg, uint8_t, const Request&, std::string& out) {
    FormatParam(out, "%u %u", reg.GetSetPointDataCount(kRegFirstConnection, 0),
                reg.GetGasChannel(0).GetDataCount(kRegFirstConnection));
}
void GetFormulaFlow(CRegulator& reg, uint8_t, const Request&, std::string& out) { out = reg.GetText0(); }
void GetFormulaPress(CRegulator& reg, uint8_t, const Request&, std::string& out) { out = reg.GetText1(); }
void GetPhysNumberWithBoard(CRegulator& reg, uint8_t, const Request&, std::string& out) {
    FormatParam(out, "%d", reg.GetPhysicalNumberWithBoard());
}
void GetPhysNumber(CRegulator& reg, uint8_t, const Request&, std::string& out) {
    FormatParam(out, "%u", static_cast<unsigned>(reg.GetNumberOnBoard()));
}
// "FC+", "FP+", "SC+", "SP+", "TC+", "TP+": the counts of pressure and of flow readings, channel by channel.
void GetReadingCount(CRegulator& reg, uint8_t index, const Request&, std::string& out) {
    const auto c = static_cast<uint8_t>(index / 2);
    FormatParam(out, "%u", index % 2 == 0 ? reg.GetFirstReadingCount(c) : reg.GetSecondReadingCount(c));
}

// clang-format off
constexpr RegulatorRow kRegulatorRows[] = {
    {138, 138, nullptr,                                  GetBufSize},              // "BufSize"
    {457, 459, SetStageFlow<&CGasChannel::SetCoolingGas>, GetStageFlow<&CGasChannel::GetCoolingGas>},  // "CoolingGas=" ...
    {460, 462, SetStageFlow<&CGasChannel::SetBurningGas>, GetStageFlow<&CGasChannel::GetBurningGas>},  // "BurningGas=" ...
    {463, 465, SetStageFlow<&CGasChannel::SetBlowingGas>, GetStageFlow<&CGasChannel::GetBlowingGas>},  // "BlowingGas=" ...
    {466, 468, SetStepCount,                             GetStepCount},            // "CountIsoBar~" ...
    {469, 471, SetIsoBar,                                GetIsoBar},               // "IsoBar~" ...
    {472, 472, SetMode,                                  GetMode},                 // "Mode~"
    {474, 474, SetStageFlow<&CGasChannel::SetEconomyGas>, GetStageFlow<&CGasChannel::GetEconomyGas>},  // "EconomyGas="
    {476, 476, nullptr,                                  GetFormulaFlow},          // "FormulaFlow~"
    {477, 477, nullptr,                                  GetFormulaPress},         // "FormulaPress~"
    {636, 636, nullptr,                                  GetPhysNumberWithBoard},  // "RegPhysNumberWithBoard="
    {657, 657, nullptr,                                  GetPhysNumber},           // "RegPhysNumber="
    {673, 678, nullptr,                                  GetReadingCount},         // "FC+", "FP+", ... "TP+"
    {686, 686, SetCalibrKoefExt,                         GetCalibrKoefExt},        // "CalibrKoefExt="
    {687, 687, SetCoefficient<&CGasChannel::SetCalibrKoefPress>,
               GetCoefficient<&CGasChannel::GetCalibrKoefPress>},                  // "CalibrKoefPress="
    {688, 688, SetCoefficient<&CGasChannel::SetZeroKoefPress>,
               GetCoefficient<&CGasChannel::GetZeroKoefPress>},                    // "ZeroKoefPress="
    {689, 689, SetCoefficient<&CGasChannel::SetMultiplier>, GetMultiplier},        // "Multiplier="
};
// clang-format on

const RegulatorRow* FindRegulatorRow(uint32_t param) {
    for (const RegulatorRow& row : kRegulatorRows) {
        if (param >= row.first && param <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void SetRegulatorParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* regulator = TableElement<CRegulator>(request);
    const RegulatorRow* row = FindRegulatorRow(request.param);
    if (regulator != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*regulator, static_cast<uint8_t>(request.param - row->first), request, value);
    }
}

void GetRegulatorParam(const ElementParamRequest& request, std::string& out) {
    auto* regulator = TableElement<CRegulator>(request);
    const RegulatorRow* row = FindRegulatorRow(request.param);
    if (regulator != nullptr && row != nullptr && row->get != nullptr) {
        row->get(*regulator, static_cast<uint8_t>(request.param - row->first), request, out);
    }
}
