// The parameters of an injector: its column, the in-port it is fed from with that in-port's regulators, the
// carrier gas and its programmes, leak control and the compensating flame detector. The in-port holds much of
// what is read here; without one those rows change nothing and read "0".
#include <algorithm>

#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "params/InletParams.h"
#include "params/ParamAccess.h"
#include "params/ProgramTimes.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {
// Named within, so a unity batch that holds the in-port table too meets no second SetGasType.
namespace injector_rows {

using Request = ElementParamRequest;
using InjectorSetter = void (*)(CInjector& injector, const Request& request, const ParamValue& value);
using InjectorGetter = void (*)(CInjector& injector, const Request& request, std::string& out);

struct InjectorRow {
    uint32_t param;
    InjectorSetter set;  // null: read only
    InjectorGetter get;  // null: write only
};

constexpr uint32_t kInjParamChannel = 122;       // "Channel="
constexpr uint32_t kInjParamColumnType = 264;    // "ColumnType="
constexpr uint32_t kInjParamInPortType = 280;    // "InPortType="
constexpr uint32_t kInjParamIsoPress = 490;      // "IsoPress~"
constexpr uint8_t kInjRegulatorSelectorAll = 2;
constexpr uint8_t kInjRegulatorSelectorCarrier = 1;
constexpr uint8_t kInjMaxGasType = 4;
constexpr uint8_t kInjMaxColumnOut = 4;
constexpr uint8_t kInjSplitLineMode = 3;  // a second line's regulator holds its flow, whatever the method says
constexpr size_t kInjMaxNameLength = 49;
constexpr uint8_t kInjAllConnections = 0;
constexpr uint8_t kInjOnlyOne = 1;

uint32_t InjUid(const CElement& element) { return element.GetUniqueNumber(); }

void InjRefresh(const Request& r) { r.panel.Methods().SetRefreshNewMethod(); }

uint8_t InjBounded(const ParamValue& v, uint8_t maximum) { return std::min(v.GetByte(), maximum); }

// A sub-index as the index of a choice list; one beyond a byte is past every list.
uint8_t InjListIndex(const Request& r) { return static_cast<uint8_t>(std::min<uint32_t>(r.sub, UINT8_MAX)); }

void InjNotify(const Request& r, uint32_t number, uint32_t param, uint32_t sub) {
    r.panel.NotifyChanged(r.addrClass, number, param, sub, kInjAllConnections, 0);
}

// Column and carrier settings -----------------------------------------------------------------------------

void SetGasType(CInjector& j, const Request& r, const ParamValue& v) {
    j.SetGasType(InjBounded(v, kInjMaxGasType));
    InjRefresh(r);
    RunInjectorCarrierFollowUp(r.panel, r.chromatograph, j, r.slot, true);
}
void GetGasType(CInjector& j, const Request&, std::string& out) { FormatParam(out, "%d", j.GetGasType()); }

void SetColumnLength(CInjector& j, const Request& r, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        j.SetColumnLength(*real);
        RunInjectorCarrierFollowUp(r.panel, r.chromatograph, j, r.slot, true);
    }
}
void GetColumnLength(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%1.2f", static_cast<double>(j.GetColumnLength()));
}

void SetColumnDiametr(CInjector& j, const Request& r, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        j.SetColumnDiametr(*real);
        RunInjectorCarrierFollowUp(r.panel, r.chromatograph, j, r.slot, false);
    }
}
void GetColumnDiametr(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%1.2f", static_cast<double>(j.GetColumnDiametr()));
}

void SetColumnOut(CInjector& j, const Request& r, const ParamValue& v) {
    j.SetColumnOut(InjBounded(v, kInjMaxColumnOut));
    RunInjectorCarrierFollowUp(r.panel, r.chromatograph, j, r.slot, false);
}
void GetColumnOut(CInjector& j, const Request&, std::string& out) { FormatParam(out, "%d", j.GetColumnOut()); }

void SetPressureInOut(CInjector& j, const Request& r, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        j.SetPressureInOut(*real);
        RunInjectorCarrierFollowUp(r.panel, r.chromatograph, j, r.slot, false);
    }
}
void GetPressureInOut(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(j.GetPressureInOut()));
}

void SetHeliumEconomy(CInjector& j, const Request& r, const ParamValue& v) {
    j.SetHeliumEconomy(v.GetByte() > 1 ? 0 : v.GetByte());
    RunInjectorCarrierFollowUp(r.panel, r.chromatograph, j, r.slot, false);
}
void GetHeliumEconomy(CInjector& j, const Request&, std::string& out) { FormatParam(out, "%d", j.GetHeliumEconomy()); }

void SetInputPressure(CInjector& j, const Request&, const ParamValue& v) { j.SetInputPressure(SwitchOf(v)); }
void GetInputPressure(CInjector& j, const Request&, std::string& out) { FormatParam(out, "%d", j.GetInputPressure()); }

void GetDeadTime(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%1.2f", static_cast<double>(j.GetDeadTime()));
}

// With the valve doing the splitting (split mode 2) there is no division to keep.
void SetDivision(CInjector& j, const Request& r, const ParamValue& v) {
    const CInPort* inPort = j.GetInPort();
    const bool valveOnly = inPort != nullptr && inPort->GetSplitMode(r.slot) == CInPort::kSplitModeValve;
    const std::optional<float> real = v.GetFloat();
    if (!valveOnly && !real) {
        return;
    }
    j.SetDivision(r.slot, valveOnly ? 0.0f : *real);
    RecalcInjectorGasProgram(r.panel, r.chromatograph, InjUid(j), 1, r.slot);
}
void GetDivision(CInjector& j, const Request& r, std::string& out) {
    FormatParam(out, CPanel::IsCompClass(r.source) ? "%1.4f" : "%1.1f", static_cast<double>(j.GetDivision(r.slot)));
}

// Column type 0 is a packed column (no leak control) fed by an in-port of type 0; type 1 a capillary fed by
// one of type 1. A PC changing it starts the in-port's regulators afresh.
void SetColumnType(CInjector& j, const Request& r, const ParamValue& v) {
    j.SetColumnType(SwitchOf(v));
    if (j.GetColumnType() == 0) {
        j.SetLeaklessControl(0);
    }
    if (CInPort* inPort = j.GetInPort()) {
        if (r.source != 0) {
            for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
                inPort->ClearRegulator(slot);
            }
        }
        if (j.GetColumnType() == 0 && inPort->GetInPortType() == 1) {
            inPort->SetInPortType(0);
        } else if (j.GetColumnType() == 1 && inPort->GetInPortType() == 0) {
            inPort->SetInPortType(1);
        }
        if (!inPort->IsVaporizerType()) {
            ReleaseInPortVaporizer(r.panel, r.addrClass, *inPort, 1);
        }
        InjNotify(r, InjUid(*inPort), kInjParamInPortType, r.sub);
        InjNotify(r, InjUid(*inPort), kInjParamColumnType, r.sub);
    }
    r.panel.ApplyInjectorColumnType(j);
}
void GetColumnType(CInjector& j, const Request&, std::string& out) { FormatParam(out, "%d", j.GetColumnType()); }

void SetName(CInjector& j, const Request&, const ParamValue& v) { j.SetInjectorName(v.GetText()); }
void GetName(CInjector& j, const Request&, std::string& out) {
    const std::string name = j.GetInjectorName();
    if (name.size() <= kInjMaxNameLength) {
        out = name;
    }
}

// Leak control, compensation and gas board generation ------------------------------------------------------

void SetLeaklessControl(CInjector& j, const Request&, const ParamValue& v) { j.SetLeaklessControl(SwitchOf(v)); }
void GetLeaklessControl(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%d", j.GetLeaklessControl());
}

void SetLeaklessValue(CInjector& j, const Request&, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        j.SetLeaklessValue(*real);
    }
}
void GetLeaklessValue(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%1.1f", static_cast<double>(j.GetLeaklessValue()));
}

// The compensating detector is kept by its board's unique number and chosen by its place (from 1) among the
// flame detectors of the injector's channel; 0 chooses none.
void SetCompensation(CInjector& j, const Request& r, const ParamValue& v) {
    CChannel* channel = r.chromatograph.GetChannelByElement(InjUid(j));
    const uint8_t n = v.GetByte();
    if (channel == nullptr || n > channel->GetFlameDetectorsCount()) {
        return;
    }
    if (n == 0) {
        j.SetCompensation(0);
        return;
    }
    const CDetector* detector = channel->GetFlameDetector(static_cast<uint16_t>(n - 1));
    j.SetCompensation(detector != nullptr ? detector->GetUniqueNumber() : 0);
}
void GetCompensation(CInjector& j, const Request& r, std::string& out) {
    CChannel* channel = r.chromatograph.GetChannelByElement(InjUid(j));
    if (j.GetCompensation() != 0 && channel != nullptr) {
        FormatParam(out, "%d", channel->GetFlameDetectorIndex(j.GetCompensation()) + 1);
    }
}

void GetCompensationChoice(CInjector& j, const Request& r, std::string& out) {
    if (r.sub == 0) {
        out = GetLangString(kLangNone, 0);
        return;
    }
    CChannel* channel = r.chromatograph.GetChannelByElement(InjUid(j));
    if (channel == nullptr || r.sub > channel->GetFlameDetectorsCount()) {
        return;
    }
    if (const CDetector* detector = channel->GetFlameDetector(static_cast<uint16_t>(r.sub - 1))) {
        out = detector->GetName();
    }
}

void SetUseOldGasBoard(CInjector& j, const Request&, const ParamValue& v) { j.SetUseOldGasBoard(SwitchOf(v)); }
void GetUseOldGasBoard(CInjector& j, const Request&, std::string& out) {
    FormatParam(out, "%d", j.GetUseOldGasBoard());
}

// In-port and its regulators ----------------------------------------------------------------------------------

CInPort* InPortByVirtualNumber(CChromatograph& chromatograph, uint8_t number) {
    for (uint16_t i = 0; i < chromatograph.GetInPortsCount(); ++i) {
        CInPort* inPort = chromatograph.GetInPort(i);
        if (inPort != nullptr && inPort->GetVirtualNumber() == number) {
            return inPort;
        }
    }
    return nullptr;
}

bool FeedsAnotherInjector(CChromatograph& chromatograph, const CInPort& inPort, const CInjector& injector) {
    for (uint16_t i = 0; i < chromatograph.GetInjectorsCount(); ++i) {
        const CInjector* other = chromatograph.GetInjector(i);
        if (other != nullptr && other->GetInPort() == &inPort && InjUid(*other) != InjUid(injector)) {
            return true;
        }
    }
    return false;
}

// The injector moves to another in-port (or stays and takes its own again): what feeds the new one joins the
// injector's channels, and so does every other injector fed from it. The old vaporizer leaves its channels
// unless another injector still uses the old in-port.
void SetInPort(CInjector& j, const Request& r, const ParamValue& v) {
    CChromatograph& chrom = r.chromatograph;
    CInPort* target = InPortByVirtualNumber(chrom, v.GetByte());
    if (target == nullptr) {
        return;
    }
    if (CInPort* present = j.GetInPort(); present != nullptr && !FeedsAnotherInjector(chrom, *present, j)) {
        ReleaseInPortVaporizer(r.panel, r.addrClass, *present, 0);
    }
    j.SetInPort(target);
    if (CVaporizer* vaporizer = target->GetVaporizer()) {
        CopyChannelMembership(r.panel, r.addrClass, j, *vaporizer);
    }
    if (CTap* tap = target->GetTap()) {
        CopyChannelMembership(r.panel, r.addrClass, j, *tap);
    }
    const auto membership = static_cast<uint8_t>(GetChannelMembership(chrom, j));
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        CInjector* other = chrom.GetInjector(i);
        if (other != nullptr && other->GetInPort() == target && InjUid(*other) != InjUid(j)) {
            SetChannelMembership(r.panel, chrom, *other, membership);
            InjNotify(r, InjUid(*other), kInjParamChannel, 0);
        }
    }
}
void GetInPort(CInjector& j, const Request&, std::string& out) {
    if (const CInPort* inPort = j.GetInPort()) {
        FormatParam(out, "%d", inPort->GetVirtualNumber());
    }
}

void GetPressureSplit(CInjector& j, const Request&, std::string& out) {
    if (const CInPort* inPort = j.GetInPort()) {
        FormatParam(out, "%d", inPort->GetPressureSplit());
    }
}

template <uint8_t Slot, uint8_t Selector>
void SetRegulatorRef(CInjector& j, const Request& r, const ParamValue& v) {
    if (CInPort* inPort = j.GetInPort()) {
        ::SetRegulatorRef(r.panel, *inPort, Slot, Selector, v, r.source, 0);
    }
}
template <uint8_t Slot, uint8_t Selector>
void GetRegulatorRef(CInjector& j, const Request& r, std::string& out) {
    if (const CInPort* inPort = j.GetInPort()) {
        ::GetRegulatorRef(r.panel, *inPort, Slot, Selector, out, r.source);
    }
}

template <uint8_t Selector>
void GetRegulatorChoice(CInjector&, const Request& r, std::string& out) {
    GetRegPhysNumberByIndex(r.panel, Selector, InjListIndex(r), out);
}

// A regulator named by board and channel joins the in-port's slot only when it is of the gas board generation
// the in-port uses; it leaves every other element first. The second slot's regulator holds a split line.
template <uint8_t Slot>
void SetRegulatorByPhysNumber(CInjector& j, const Request& r, const ParamValue& v) {
    if (j.GetInPort() == nullptr) {
        return;  // unlinking the regulator from everyone else would leave it nowhere
    }
    CRegulator* regulator = FindInletRegulator(r.chromatograph, v);
    if (regulator == nullptr) {
        j.ClearInPortRegulator(Slot);
    } else {
        const bool oldBoard = j.GetUseOldGasBoard() != 0;
        const bool fits = regulator->IsFuncRegulator() != 0
                              ? !oldBoard
                              : oldBoard || r.panel.Status().IsFuncRegulatorPresent() == 0;
        if (fits) {
            r.chromatograph.UnlinkRegulator(regulator, 0, Slot);
            j.SetInPortRegulator(Slot, regulator);
            if (Slot == 1) {
                for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
                    regulator->SetMode(slot, 0, kInjSplitLineMode);
                }
            }
        }
    }
    InjRefresh(r);
}
template <uint8_t Slot>
void GetRegulatorByPhysNumber(CInjector& j, const Request&, std::string& out) {
    if (const CRegulator* regulator = j.GetInPortRegulator(Slot)) {
        FormatParam(out, "%d", regulator->GetPhysicalNumberWithBoard());
    }
}

template <uint8_t Kind>
void GetGasChannelNumber(CInjector& j, const Request&, std::string& out) {
    if (j.HasGasChannel(Kind)) {
        FormatParam(out, "%u", j.GetGasChannel(Kind)->GetEqualNumber() + 1);
    }
}

// Passes to the gas channels and the carrier's regulator --------------------------------------------------------

template <uint8_t Kind>
void SetGasPass(CInjector& j, const Request& r, const ParamValue& v) {
    if (j.HasGasChannel(Kind)) {
        SetGasChannelParam(PassedRequest(r, *j.GetGasChannel(Kind)), v);
    }
}
template <uint8_t Kind>
void GetGasPass(CInjector& j, const Request& r, std::string& out) {
    if (j.HasGasChannel(Kind)) {
        GetGasChannelParam(PassedRequest(r, *j.GetGasChannel(Kind)), out);
    }
}

// The split line's first value gives the division back.
void SetSplitProgramPass(CInjector& j, const Request& r, const ParamValue& v) {
    if (!j.HasGasChannel(INJ_GAS_SECOND)) {
        return;
    }
    SetGasChannelParam(PassedRequest(r, *j.GetGasChannel(INJ_GAS_SECOND)), v);
    if (r.sub == 0 && j.GetColumnType() == CInjector::kSubTypeCapillary) {
        RecalcInjectorGasProgram(r.panel, r.chromatograph, InjUid(j), 0, r.slot);
    }
}

// The carrier's programme: its first value sets the split line (capillary column) and the dead time.
void SetCarrierProgramPass(CInjector& j, const Request& r, const ParamValue& v) {
    if (!j.HasGasChannel(INJ_GAS_CARRIER) || !j.HasInPortRegulator(0)) {
        return;
    }
    SetGasChannelParam(PassedRequest(r, *j.GetGasChannel(INJ_GAS_CARRIER)), v);
    if (r.sub == 0 && j.GetColumnType() == CInjector::kSubTypeCapillary) {
        RecalcInjectorGasProgram(r.panel, r.chromatograph, InjUid(j), 1, r.slot);
    }
    UpdateInjectorDeadTime(r.panel, j, r.slot);
}
void GetCarrierProgramPass(CInjector& j, const Request& r, std::string& out) {
    if (j.HasInPortRegulator(0)) {
        GetGasPass<INJ_GAS_CARRIER>(j, r, out);
    }
}

void SetCarrierModePass(CInjector& j, const Request& r, const ParamValue& v) {
    if (CRegulator* regulator = j.GetInPortRegulator(0)) {
        SetRegulatorParam(PassedRequest(r, *regulator), v);
    }
}
void GetCarrierModePass(CInjector& j, const Request& r, std::string& out) {
    if (CRegulator* regulator = j.GetInPortRegulator(0)) {
        GetRegulatorParam(PassedRequest(r, *regulator), out);
    }
}

// clang-format off
constexpr InjectorRow kInjectorRows[] = {
    // Column and carrier settings
    {137, SetGasType,        GetGasType},         // "GasType="
    {254, SetColumnLength,   GetColumnLength},    // "ColumnLength="
    {255, SetColumnDiametr,  GetColumnDiametr},   // "ColumnDiametr="
    {262, SetColumnOut,      GetColumnOut},       // "ColumnOut="
    {263, SetPressureInOut,  GetPressureInOut},   // "PressureInOut="
    {273, SetHeliumEconomy,  GetHeliumEconomy},   // "HeliumEconomy="
    {260, SetInputPressure,  GetInputPressure},   // "InputPressure="
    {268, nullptr,           GetDeadTime},        // "DeadTime"
    {261, SetDivision,       GetDivision},        // "Division~"
    {264, SetColumnType,     GetColumnType},      // "ColumnType="
    {186, SetName,           GetName},            // "Name="
    // Leak control, compensation and gas board generation
    {265, SetLeaklessControl, GetLeaklessControl}, // "LeaklessControl="
    {266, SetLeaklessValue,   GetLeaklessValue},   // "LeaklessValue="
    {269, SetCompensation,    GetCompensation},    // "Compensation="
    {270, nullptr,            GetCompensationChoice}, // "Compensation#"
    {175, SetUseOldGasBoard,  GetUseOldGasBoard},  // "UseOldGasBoard="
    // In-port and regulators
    {271, SetInPort,         GetInPort},          // "InPort="
    {272, nullptr,           GetPressureSplit},   // "PressureSplit="
    {139, SetRegulatorRef<0, kInjRegulatorSelectorAll>,     GetRegulatorRef<0, kInjRegulatorSelectorAll>},     // "RegulatorFirst="
    {140, SetRegulatorRef<1, kInjRegulatorSelectorAll>,     GetRegulatorRef<1, kInjRegulatorSelectorAll>},     // "RegulatorSecond="
    {160, SetRegulatorRef<0, kInjRegulatorSelectorCarrier>, GetRegulatorRef<0, kInjRegulatorSelectorCarrier>}, // "Regulator="
    {156, nullptr,           GetRegulatorChoice<kInjRegulatorSelectorAll>},      // "RegulatorFirst#"
    {157, nullptr,           GetRegulatorChoice<kInjRegulatorSelectorAll>},      // "RegulatorSecond#"
    {161, nullptr,           GetRegulatorChoice<kInjRegulatorSelectorCarrier>},  // "Regulator#"
    {143, SetRegulatorByPhysNumber<0>, GetRegulatorByPhysNumber<0>},  // "RegulatorFirstNumber_Remove_me_please="
    {144, SetRegulatorByPhysNumber<1>, GetRegulatorByPhysNumber<1>},  // "RegulatorSecondNumber_Remove_me_please="
    {169, nullptr,           GetGasChannelNumber<INJ_GAS_CARRIER>},  // "GCA="
    {170, nullptr,           GetGasChannelNumber<INJ_GAS_SECOND>},   // "GCB="
    // Gas channel and regulator passes
    {457, SetGasPass<INJ_GAS_CARRIER>, GetGasPass<INJ_GAS_CARRIER>},  // "CoolingGas="
    {466, SetGasPass<INJ_GAS_CARRIER>, GetGasPass<INJ_GAS_CARRIER>},  // "CountIsoBar~"
    {474, SetGasPass<INJ_GAS_CARRIER>, GetGasPass<INJ_GAS_CARRIER>},  // "EconomyGas="
    {458, SetGasPass<INJ_GAS_SECOND>,  GetGasPass<INJ_GAS_SECOND>},   // "CoolingGasSecond="
    {467, SetGasPass<INJ_GAS_SECOND>,  GetGasPass<INJ_GAS_SECOND>},   // "CountIsoBarSecond~"
    {470, SetSplitProgramPass,         GetGasPass<INJ_GAS_SECOND>},   // "IsoBarSecond~"
    {469, SetCarrierProgramPass,       GetCarrierProgramPass},        // "IsoBar~"
    {490, SetCarrierProgramPass,       GetCarrierProgramPass},        // "IsoPress~"
    {491, SetCarrierProgramPass,       GetCarrierProgramPass},        // "IsoSpeed~"
    {492, SetCarrierProgramPass,       GetCarrierProgramPass},        // "IsoFlow~"
    {472, SetCarrierModePass,          GetCarrierModePass},           // "Mode~"
};
// clang-format on

// A get answers only within the injector's own range of numbers.
constexpr uint32_t kInjFirstGetParam = 137;
constexpr uint32_t kInjLastGetParam = 492;

const InjectorRow* FindInjectorRow(uint32_t param) {
    for (const InjectorRow& row : kInjectorRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace injector_rows
}  // namespace

CRegulator* FindInletRegulator(CChromatograph& chromatograph, const ParamValue& value) {
    const int32_t number = value.GetInt();
    if (number < 0 || number > UINT16_MAX) {
        return nullptr;  // cut to 16 bits it would name another regulator
    }
    return chromatograph.GetRegByPhysNumberWithBoard(static_cast<uint16_t>(number));
}

void RunInjectorCarrierFollowUp(CPanel& panel, CChromatograph& chromatograph, CInjector& injector, uint8_t callSlot,
                                bool deadTime) {
    if (injector.GetColumnType() != CInjector::kSubTypeCapillary) {
        return;
    }
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        RecalcInjectorGasProgram(panel, chromatograph, injector.GetUniqueNumber(), 1, slot);
        if (injector.HasGasChannel(INJ_GAS_CARRIER)) {
            // Each PC hears only of its own copy: the slot names the one connection.
            const uint32_t carrier = injector.GetGasChannel(INJ_GAS_CARRIER)->GetUniqueNumber();
            panel.NotifyChanged(CPanel::GetCompSlotOfClass(slot), carrier, injector_rows::kInjParamIsoPress, 0,
                                injector_rows::kInjOnlyOne, slot);
        }
        if (deadTime) {
            UpdateInjectorDeadTime(panel, injector, callSlot);
        }
    }
}

void SetInjectorParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* injector = TableElement<CInjector>(request);
    const injector_rows::InjectorRow* row = injector_rows::FindInjectorRow(request.param);
    if (injector != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*injector, request, value);
    }
}

void GetInjectorParam(const ElementParamRequest& request, std::string& out) {
    if (request.param < injector_rows::kInjFirstGetParam || request.param > injector_rows::kInjLastGetParam) {
        return;
    }
    auto* injector = TableElement<CInjector>(request);
    const injector_rows::InjectorRow* row = injector_rows::FindInjectorRow(request.param);
    if (injector != nullptr && row != nullptr && row->get != nullptr) {
        row->get(*injector, request, out);
    }
}
