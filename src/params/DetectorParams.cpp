// The parameters every detector has: its links to a thermostat, regulators and gas channels, its number,
// kind and name, its signal and board readings, its signal-output settings and the firmware of the amplifier
// board that carries it. The rows of some subtypes only are in DetectorSubtypeParams.cpp.

#include <algorithm>

#include "base/TextUtils.h"
#include "bus/Device.h"
#include "model/ElementNames.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "params/DetectorRows.h"
#include "params/ElementParams.h"
#include "params/ElementRoutines.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace detector_rows {

// kAllSubtypes serves every subtype. Any other value is a bit mask with one bit per subtype, so a
// subtype of 16 or more is never served by a mask. For example, subtypes = 0b0101 serves subtypes
// 0 and 2 only.
bool Serves(uint16_t subtypes, uint16_t subtype) {
    return subtypes == kAllSubtypes || (subtype < 16 && (subtypes & (1u << subtype)) != 0);
}

// This flags the panel's methods to refresh the new method. The setters below that change links,
// gas settings or names call it.
void Refresh(const ElementParamRequest& request) { request.panel.Methods().SetRefreshNewMethod(); }

// The method is re-run with the clock's value in seconds, or with 0 when the panel has no clock.
void ReRun(const ElementParamRequest& request) {
    const ClockThread* clock = request.panel.GetGlobalTime();
    request.chromatograph.ReRunMethod(clock != nullptr ? clock->GetValueInSecondsOnly() : 0);
}

}  // namespace detector_rows

namespace detector_params {
namespace {

using namespace detector_rows;
using Request = ElementParamRequest;

// Selector 1 tells the thermostat routines that the element is a detector.
constexpr uint8_t kThermSelectDetector = 1;
// 139-141 and their lists 156-158: a number from the panel counts among the gas module's regulators, which
// the panel's list for them offers, whether written or read.
constexpr uint8_t kRegSelectFirstToThird = REG_SELECT_GM;
constexpr uint8_t kRegSelectDetector = REG_SELECT_DET;
constexpr uint32_t kParamDetectorNames = 30;  // notices of class 10 after a detector was renamed
constexpr uint32_t kParamDetectorNumbers = 31;
constexpr uint32_t kHighestNumber = 16;       // "Number=" counts from 1
// A written frequency above 7 falls back to 3 rather than being clamped to 7.
constexpr uint8_t kHighestFrequency = 7;
constexpr uint8_t kDefaultFrequency = 3;
// A KoefDAC above 13 becomes 0.
constexpr uint8_t kHighestKoefDAC = 13;
// A stored name longer than 49 bytes leaves GetCompName's output untouched.
constexpr size_t kLongestShownName = 49;
// A CCD detector reads as PID type "100".
constexpr uint16_t kPidTypeOfCcd = DET_CCD;

// An index from outside beyond a byte stays out of range instead of wrapping into it.
uint8_t IndexOf(uint32_t sub) { return static_cast<uint8_t>(std::min<uint32_t>(sub, UINT8_MAX)); }

// The amplifier board is found by the detector's unique number. The result is null when no such
// board is present, and every caller here checks for that, except SetProgramFromUpload.
CDevice* BoardOf(const CDetector& d, const Request& r) { return r.panel.GetIntDevice(kBoardAmplifier, d.GetUniqueNumber()); }

// Name and panel name after the number, then any other detector of the kind that holds the number moves
// off it, and the PCs hear of the new names and numbers.
void NameAfterNumber(CDetector& d, const Request& r, uint16_t langString) {
    // The name uses the number plus 1, so stored number 0 gives a name with 1.
    const std::string name = NumberedName(langString, d.GetDetectorNumber() + 1u);
    d.SetName(name);
    d.SetPanelName(name);
    // Renumbering runs after both names are set. The refresh and the two notices to every PC then
    // follow, addressed with TYPE_NULL, 0.
    r.panel.RenumberDetector(d, langString);
    Refresh(r);
    r.panel.NotifyChanged(TYPE_NULL, 0, kParamDetectorNames, 0, 0, 0);
    r.panel.NotifyChanged(TYPE_NULL, 0, kParamDetectorNumbers, 0, 0, 0);
}

// Thermostat and regulator links.
void SetThermostat(CDetector& d, const Request& r, const ParamValue& v) { LinkThermostat(r.panel, d, kThermSelectDetector, v.GetByte(), 0, r.source); }
// Reading uses the same selector as writing, so the reference is looked up among the detector
// thermostats.
void GetThermostat(CDetector& d, const Request& r, std::string& out) { GetThermostatRef(r.panel, d, kThermSelectDetector, out, r.source); }
void SetThermostatNumber(CDetector& d, const Request& r, const ParamValue& v) {
    // GetInt is narrowed to uint8_t, so a value above 255 wraps. The final argument is 1 here,
    // where SetThermostat passes 0.
    LinkThermostat(r.panel, d, kThermSelectDetector, static_cast<uint8_t>(v.GetInt()), 1, r.source);
}
// A detector without a thermostat reads 0.
void GetThermostatNumber(CDetector& d, const Request&, std::string& out) {
    FormatParam(out, "%d", d.HasThermostat() ? d.GetThermostat()->GetHeaterNumber() : 0);
}
// The index comes from r.sub through IndexOf, so a sub above 255 stays at 255 instead of wrapping.
void GetThermostatByIndex(CDetector&, const Request& r, std::string& out) {
    GetThermHeaterNumberByIndex(r.panel, kThermSelectDetector, IndexOf(r.sub), out);
}

// The slot rows pass the gas-module selector and a final 1. The single Regulator row uses slot 0,
// the detector selector and a final 0.
template <uint8_t Slot>
void SetRegulatorSlot(CDetector& d, const Request& r, const ParamValue& v) { SetRegulatorRef(r.panel, d, Slot, kRegSelectFirstToThird, v, r.source, 1); }
template <uint8_t Slot>
void GetRegulatorSlot(CDetector& d, const Request& r, std::string& out) { GetRegulatorRef(r.panel, d, Slot, kRegSelectFirstToThird, out, r.source); }
void SetRegulator(CDetector& d, const Request& r, const ParamValue& v) { SetRegulatorRef(r.panel, d, 0, kRegSelectDetector, v, r.source, 0); }
void GetRegulator(CDetector& d, const Request& r, std::string& out) { GetRegulatorRef(r.panel, d, 0, kRegSelectDetector, out, r.source); }
// One getter, chosen by selector, serves the three slot lists 156 to 158 alike, and row 161 for
// the detector's own list.
template <uint8_t Selector>
void GetRegulatorByIndex(CDetector&, const Request& r, std::string& out) { GetRegPhysNumberByIndex(r.panel, Selector, IndexOf(r.sub), out); }

// A regulator named by board and channel joins slot k only when it belongs to the detector's gas board
// generation; a number that names none empties the slot.
template <uint8_t Slot>
void SetRegulatorByPhysNumber(CDetector& d, const Request& r, const ParamValue& v) {
    // A number outside 0 to 65535 skips the lookup, and so does any number that names no
    // regulator. In both cases the slot is cleared.
    const int32_t number = v.GetInt();
    CRegulator* regulator = number >= 0 && number <= UINT16_MAX
                                ? r.chromatograph.GetRegByPhysNumberWithBoard(static_cast<uint16_t>(number))
                                : nullptr;
    if (regulator == nullptr) {
        d.ClearRegulator(Slot);
    } else {
        // A functional regulator fits only a detector on the new gas board. A plain one fits the
        // old board, or the new board only when the panel reports no functional regulator present.
        // A regulator that does not fit leaves the slot unchanged, but the refresh still runs.
        const bool oldBoard = d.GetUseOldGasBoard() != 0;
        const bool fits = regulator->IsFuncRegulator() != 0
                              ? !oldBoard
                              : oldBoard || r.panel.Status().IsFuncRegulatorPresent() == 0;
        if (fits) {
            // The regulator is unlinked before being set in this detector's slot. The arguments 1
            // and Slot are passed to UnlinkRegulator.
            r.chromatograph.UnlinkRegulator(regulator, 1, Slot);
            d.SetRegulator(Slot, regulator);
        }
    }
    Refresh(r);
}
template <uint8_t Slot>
void GetRegulatorByPhysNumber(CDetector& d, const Request&, std::string& out) {
    // An empty slot reads 0.
    const CRegulator* regulator = d.GetRegulator(Slot);
    FormatParam(out, "%d", regulator != nullptr ? regulator->GetPhysicalNumberWithBoard() : 0);
}

template <uint8_t GasIndex>
void GetGasChannelNumber(CDetector& d, const Request&, std::string& out) {
    const CGasChannel* gas = d.GetGasChannel(GasIndex);
    FormatParam(out, "%u", gas != nullptr ? gas->GetEqualNumber() + 1 : 0u);
}

// The gas types a subtype's gas index 0 may take, 0 to bound - 1; a larger one becomes the highest.
struct GasTypeBound {
    uint16_t subtype;
    uint8_t bound;
};
// clang-format off
constexpr GasTypeBound kGasTypeBounds[] = {
    {DET_FID, 3}, {DET_NPD, 3}, {DET_FPD, 3}, {DET_TCD, 5}, {DET_CCD, 2}, {DET_PID, 4}, {DET_ECD, 4},
};
// clang-format on

void SetGasType(CDetector& d, const Request& r, const ParamValue& v) {
    // The bound is found by the detector's subtype. For a TCD, whose bound is 5, a written 9 is
    // stored as 4. A subtype missing from the table prints an error and stores gas type 0.
    const GasTypeBound* bound = std::find_if(std::begin(kGasTypeBounds), std::end(kGasTypeBounds),
                                             [&](const GasTypeBound& b) { return b.subtype == d.GetSubType(); });
    uint8_t gasType = 0;
    if (bound == std::end(kGasTypeBounds)) {
        platform::Con().Print("Error: CPanel:SetParametr - Blowing gas\n");
    } else {
        gasType = std::min<uint8_t>(v.GetByte(), static_cast<uint8_t>(bound->bound - 1));
    }
    d.SetGasType(gasType);
    Refresh(r);
}
void GetGasType(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetGasType()); }

// SwitchOf turns the value into the stored switch.
void SetUseOldGasBoard(CDetector& d, const Request&, const ParamValue& v) { d.SetUseOldGasBoard(SwitchOf(v)); }
void GetUseOldGasBoard(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetUseOldGasBoard()); }

// The rows of the gas channel that serves the gas index, unchanged; nothing without one.
template <uint8_t GasIndex>
void SetGasRow(CDetector& d, const Request& r, const ParamValue& v) {
    // The gas channel request keeps the detector request's param, sub, source and slot. The gas
    // channel table must therefore know these same numbers. Without a channel at the index, the
    // write changes nothing and the read leaves out untouched.
    if (CGasChannel* gas = d.GetGasChannel(GasIndex)) {
        SetGasChannelParam({r.panel, r.chromatograph, *gas, r.addrClass, r.param, r.sub, r.source, r.slot}, v);
    }
}
template <uint8_t GasIndex>
void GetGasRow(CDetector& d, const Request& r, std::string& out) {
    if (CGasChannel* gas = d.GetGasChannel(GasIndex)) {
        GetGasChannelParam({r.panel, r.chromatograph, *gas, r.addrClass, r.param, r.sub, r.source, r.slot}, out);
    }
}

// Number and kind. A PC counts from 0, the unit itself from 1.
void SetNumber(CDetector& d, const Request& r, const ParamValue& v) {
    // A PC sends a 0-based byte that is made 1-based here, while the unit sends a 1-based int. For
    // example, a PC writing 2 gives n = 3, which is stored as 2. Out-of-range numbers are ignored,
    // and so is the current number, so no rename or notice follows.
    const int32_t n = r.source != kSourceUnit ? v.GetByte() + 1 : v.GetInt();
    if (n < 1 || n > static_cast<int32_t>(kHighestNumber) || n == d.GetDetectorNumber() + 1) {
        return;
    }
    d.SetDetectorNumber(static_cast<uint8_t>(n - 1));
    NameAfterNumber(d, r, DetectorLangString(d.GetSubType()));
}
void GetNumber(CDetector& d, const Request& r, std::string& out) {
    // The number is read back in the same counting the source wrote it in.
    FormatParam(out, "%d", r.source == kSourceUnit ? d.GetDetectorNumber() + 1 : d.GetDetectorNumber());
}

bool IsIonisationKind(uint16_t subtype) { return subtype == DET_FID || subtype == DET_NPD || subtype == DET_PID; }

// FID, NPD and PID share one element class and change into each other; a detector of another class keeps its
// kind, since the ionisation kinds' code takes a detector of their subtype for one of that class.
void SetPidType(CDetector& d, const Request& r, const ParamValue& v) {
    // The byte is compared directly with subtype codes, so it must be one of the FID, NPD or PID
    // codes. Any other value, or the current kind, changes nothing.
    const uint8_t kind = v.GetByte();
    if (!IsIonisationKind(d.GetSubType()) || !IsIonisationKind(kind) || kind == d.GetSubType()) {
        return;
    }
    // The gap is closed while the detector still has its old kind. Its new number is then taken
    // among the new kind before the subtype changes, and only then is it renamed.
    CloseDetectorNumberGap(r.chromatograph, d);
    d.SetDetectorNumber(GetNextDetectorNumber(r.chromatograph, kind));
    d.SetSubType(kind);
    NameAfterNumber(d, r, DetectorLangString(kind));
}
// Kinds other than the ionisation kinds and CCD leave out empty.
void GetPidType(CDetector& d, const Request&, std::string& out) {
    if (IsIonisationKind(d.GetSubType())) {
        FormatParam(out, "%d", d.GetSubType());
    } else if (d.GetSubType() == kPidTypeOfCcd) {
        out = "100";
    }
}

// Signal and board readings.
void GetSignal(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%1.2f", static_cast<double>(d.GetCurrentValue())); }
// The point counter is printed unsigned.
void GetPointCounter(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%u", d.GetPointCounter()); }
// A PC's queue by its method slot; the unit itself reads the first.
void GetBufSize(CDetector& d, const Request& r, std::string& out) {
    // The sample count is read for the comparison index that the panel derives from the request's
    // slot.
    FormatParam(out, "%u", d.GetRawSampleCount(CPanel::GetCompIndexOfClass(r.slot)));
}
void GetBoardUnique(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%u", d.GetUniqueNumber()); }
void GetDisplayName(CDetector& d, const Request&, std::string& out) {
    Utf8ToDisplayString(out, d.GetName().c_str());
    out.pop_back();  // the zero the conversion appends; the string keeps its own
}
void GetFormula(CDetector& d, const Request&, std::string& out) { out = d.GetFormula(); }
// A PC gets the source type as a number. The unit gets the language string for that number,
// converted for the display.
void GetSource(CDetector& d, const Request& r, std::string& out) {
    if (r.source != kSourceUnit) {
        FormatParam(out, "%d", d.GetSourceType());
        return;
    }
    Utf8ToDisplayString(out, GetLangString(kLangSourceTypes, d.GetSourceType()).c_str());
    out.pop_back();
}
// The main supply is shown with one decimal, and the second supply with two.
void GetMainSupply(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetMainSypplyVoltage())); }
void GetSecondSupply(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%1.2f", static_cast<double>(d.GetSecondSupplyVoltage())); }
void GetStatusCS(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetStatusCS()); }
void GetBalanceState(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetBalanceState()); }
void GetTCDType(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetTCDType()); }

// Signal output.
void SetFrequency(CDetector& d, const Request&, const ParamValue& v) { d.SetFrequency(v.GetByte() <= kHighestFrequency ? v.GetByte() : kDefaultFrequency); }
void GetFrequency(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetFrequency()); }
void SetPossSignalValue(CDetector& d, const Request&, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        d.SetPossSignalValue(*real);
    }
}
void GetPossSignalValue(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetPossSignalValue())); }
// One detector at a time drives the analogue output.
void SetUseDAC(CDetector& d, const Request& r, const ParamValue& v) {
    // Values above 1 become 0. Turning the output off touches no other detector. Turning it on
    // clears UseDAC on every other detector, skipping null entries.
    const uint8_t use = v.GetByte() > 1 ? 0 : v.GetByte();
    d.SetUseDAC(use);
    if (use == 0) {
        return;
    }
    for (uint16_t i = 0; i < r.chromatograph.GetDetectorsCount(); ++i) {
        CDetector* other = r.chromatograph.GetDetector(i);
        if (other != nullptr && other != &d) {
            other->SetUseDAC(0);
        }
    }
}
void GetUseDAC(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetUseDAC()); }
// KoefDAC 0 to 13 are stored as written, and any higher value becomes 0.
void SetKoefDAC(CDetector& d, const Request&, const ParamValue& v) { d.SetKoefDAC(v.GetByte() > kHighestKoefDAC ? 0 : v.GetByte()); }
void GetKoefDAC(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetKoefDAC()); }
void SetOffsetDAC(CDetector& d, const Request&, const ParamValue& v) {
    if (const std::optional<float> real = v.GetFloat()) {
        d.SetOffsetDAC(*real);
    }
}
void GetOffsetDAC(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%1.1f", static_cast<double>(d.GetOffsetDAC())); }
// Like UseDAC, only 0 and 1 are stored, and anything higher becomes 0.
void SetUseFilter(CDetector& d, const Request&, const ParamValue& v) { d.SetUseFilter(v.GetByte() > 1 ? 0 : v.GetByte()); }
void GetUseFilter(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetUseFilter()); }
// The name goes into the INI files and PC frames: no control bytes. One too long for a PC's field reads "0".
void SetCompName(CDetector& d, const Request&, const ParamValue& v) {
    // The control bytes are stripped into the local string, and the result is handed to
    // SetDetectorName.
    std::string name;
    d.SetDetectorName(AssignWithoutControlBytes(name, v.GetText()));
}
void GetCompName(CDetector& d, const Request&, std::string& out) {
    // The name is copied out only when it fits the 49-byte limit.
    std::string name = d.GetDetectorName();
    if (name.size() <= kLongestShownName) {
        out = std::move(name);
    }
}
// The type is stored as the written byte, unchecked.
void SetUserType(CDetector& d, const Request&, const ParamValue& v) { d.SetTypeValue(v.GetByte()); }
void GetUserType(CDetector& d, const Request&, std::string& out) { FormatParam(out, "%d", d.GetTypeValue()); }

// The carrying board; nothing when it has gone.
void GetBoardSerial(CDetector& d, const Request& r, std::string& out) {
    // Each board getter leaves out untouched when the board is missing.
    if (CDevice* b = BoardOf(d, r)) {
        out = b->GetSerialNumber();
    }
}
void GetBoardVersion(CDetector& d, const Request& r, std::string& out) {
    if (CDevice* b = BoardOf(d, r)) {
        const std::string version = b->GetShortVersion();
        // An empty short version is replaced by the language string for "no version".
        out = version.empty() ? GetLangString(kLangNoVersion, 0) : version;
    }
}
void GetBoardAddress(CDetector& d, const Request& r, std::string& out) {
    if (CDevice* b = BoardOf(d, r)) {
        FormatParam(out, "%d", b->GetAddress());
    }
}
void GetBoardUniqueNumber(CDetector& d, const Request& r, std::string& out) {
    if (CDevice* b = BoardOf(d, r)) {
        // The board's unique number is printed in hexadecimal.
        FormatParam(out, "%x", b->GetBoardUniqueNumber());
    }
}
void GetBoardSubType(CDetector& d, const Request& r, std::string& out) {
    if (CDevice* b = BoardOf(d, r)) {
        FormatParam(out, "%d", b->GetSubType());
    }
}
void GetBoardHardVersion(CDetector& d, const Request& r, std::string& out) {
    if (CDevice* b = BoardOf(d, r)) {
        FormatParam(out, "%d", b->GetHardVersion());
    }
}
// The board's firmware by the routines of the PC's programming command.
void SetProgram(CDetector& d, const Request& r, const ParamValue&) {
    // The sub, limited to a byte by IndexOf, and the source go to the panel's programming routine.
    // Nothing happens without a board.
    if (CDevice* b = BoardOf(d, r)) {
        r.panel.ProgramBoard(b, IndexOf(r.sub), r.source);
    }
}
// The upload ends and its buffer is freed whether or not the board is still there.
void SetProgramFromUpload(CDetector& d, const Request& r, const ParamValue&) {
    r.panel.ProgramBoardFromUpload(BoardOf(d, r), r.source);
}

// The error rows always read "1", whatever the detector's state.
void GetOne(CDetector&, const Request&, std::string& out) { out.assign(1, '1'); }

// Every row in this table serves all subtypes. Rows limited to some subtypes come from
// FindDetectorSubtypeRow.
constexpr uint16_t kAll = kAllSubtypes;

// clang-format off
constexpr DetectorParamRow kDetectorRows[] = {
    {123,  kAll, SetThermostat,                  kAll, GetThermostat},                   // "Thermostat="
    {142,  kAll, SetThermostatNumber,            kAll, GetThermostatNumber},             // "ThermostatNumber_Remove_me_please="
    {155,  kAll, nullptr,                        kAll, GetThermostatByIndex},            // "Thermostat#"
    {139,  kAll, SetRegulatorSlot<0>,            kAll, GetRegulatorSlot<0>},             // "RegulatorFirst="
    {140,  kAll, SetRegulatorSlot<1>,            kAll, GetRegulatorSlot<1>},             // "RegulatorSecond="
    {141,  kAll, SetRegulatorSlot<2>,            kAll, GetRegulatorSlot<2>},             // "RegulatorThird="
    {160,  kAll, SetRegulator,                   kAll, GetRegulator},                    // "Regulator="
    {156,  kAll, nullptr,                        kAll, GetRegulatorByIndex<kRegSelectFirstToThird>},  // "RegulatorFirst#"
    {157,  kAll, nullptr,                        kAll, GetRegulatorByIndex<kRegSelectFirstToThird>},  // "RegulatorSecond#"
    {158,  kAll, nullptr,                        kAll, GetRegulatorByIndex<kRegSelectFirstToThird>},  // "RegulatorThird#"
    {161,  kAll, nullptr,                        kAll, GetRegulatorByIndex<kRegSelectDetector>},          // "Regulator#"
    {143,  kAll, SetRegulatorByPhysNumber<0>,    kAll, GetRegulatorByPhysNumber<0>},     // "RegulatorFirstNumber_Remove_me_please="
    {144,  kAll, SetRegulatorByPhysNumber<1>,    kAll, GetRegulatorByPhysNumber<1>},     // "RegulatorSecondNumber_Remove_me_please="
    {145,  kAll, SetRegulatorByPhysNumber<2>,    kAll, GetRegulatorByPhysNumber<2>},     // "RegulatorThirdNumber_Remove_me_please="
    {169,  kAll, nullptr,                        kAll, GetGasChannelNumber<0>},          // "GCA="
    {170,  kAll, nullptr,                        kAll, GetGasChannelNumber<1>},          // "GCB="
    {171,  kAll, nullptr,                        kAll, GetGasChannelNumber<2>},          // "GCC="
    {137,  kAll, SetGasType,                     kAll, GetGasType},                      // "GasType="
    {175,  kAll, SetUseOldGasBoard,              kAll, GetUseOldGasBoard},               // "UseOldGasBoard="
    {457,  kAll, SetGasRow<0>,                   kAll, GetGasRow<0>},                    // "CoolingGas="
    {460,  kAll, SetGasRow<0>,                   kAll, GetGasRow<0>},                    // "BurningGas="
    {463,  kAll, SetGasRow<0>,                   kAll, GetGasRow<0>},                    // "BlowingGas="
    {466,  kAll, SetGasRow<0>,                   kAll, GetGasRow<0>},                    // "CountIsoBar~"
    {469,  kAll, SetGasRow<0>,                   kAll, GetGasRow<0>},                    // "IsoBar~"
    {458,  kAll, SetGasRow<1>,                   kAll, GetGasRow<1>},                    // "CoolingGasSecond="
    {461,  kAll, SetGasRow<1>,                   kAll, GetGasRow<1>},                    // "BurningGasSecond="
    {467,  kAll, SetGasRow<1>,                   kAll, GetGasRow<1>},                    // "CountIsoBarSecond~"
    {470,  kAll, SetGasRow<1>,                   kAll, GetGasRow<1>},                    // "IsoBarSecond~"
    {459,  kAll, SetGasRow<2>,                   kAll, GetGasRow<2>},                    // "CoolingGasThird="
    {462,  kAll, SetGasRow<2>,                   kAll, GetGasRow<2>},                    // "BurningGasThird="
    {468,  kAll, SetGasRow<2>,                   kAll, GetGasRow<2>},                    // "CountIsoBarThird~"
    {471,  kAll, SetGasRow<2>,                   kAll, GetGasRow<2>},                    // "IsoBarThird~"
    {159,  kAll, SetNumber,                      kAll, GetNumber},                       // "Number="
    {153,  kAll, SetPidType,                     kAll, GetPidType},                      // "PIDType="
    {121,  kAll, nullptr,                        kAll, GetSignal},                       // "S"
    {148,  kAll, nullptr,                        kAll, GetPointCounter},                 // "S+"
    {138,  kAll, nullptr,                        kAll, GetBufSize},                      // "BufSize"
    {136,  kAll, nullptr,                        kAll, GetBoardUnique},
    {152,  kAll, nullptr,                        kAll, GetDisplayName},
    {147,  kAll, nullptr,                        kAll, GetFormula},                      // "Formula="
    {149,  kAll, nullptr,                        kAll, GetSource},                       // "Source"
    {150,  kAll, nullptr,                        kAll, GetMainSupply},                   // "MSV"
    {151,  kAll, nullptr,                        kAll, GetSecondSupply},                 // "SSV"
    {164,  kAll, nullptr,                        kAll, GetStatusCS},                     // "CS"
    {168,  kAll, nullptr,                        kAll, GetBalanceState},                 // "BLS"
    {177,  kAll, nullptr,                        kAll, GetTCDType},                      // "TCDType"
    {135,  kAll, SetFrequency,                   kAll, GetFrequency},                    // "Frequency="
    {173,  kAll, SetPossSignalValue,             kAll, GetPossSignalValue},              // "PossSignalValue="
    {178,  kAll, SetUseDAC,                      kAll, GetUseDAC},                       // "UseDAC="
    {179,  kAll, SetKoefDAC,                     kAll, GetKoefDAC},                      // "KoefDAC="
    {180,  kAll, SetOffsetDAC,                   kAll, GetOffsetDAC},                    // "OffsetDAC="
    {185,  kAll, SetUseFilter,                   kAll, GetUseFilter},                    // "UseFilter="
    {186,  kAll, SetCompName,                    kAll, GetCompName},                     // "Name="
    {188,  kAll, SetUserType,                    kAll, GetUserType},                     // "Type="
    {72,   kAll, nullptr,                        kAll, GetBoardSerial},                  // "SerialNumber="
    {365,  kAll, nullptr,                        kAll, GetBoardVersion},                 // "Version"
    {752,  kAll, nullptr,                        kAll, GetBoardAddress},                 // "Address"
    {753,  kAll, nullptr,                        kAll, GetBoardUniqueNumber},            // "UniqueNumber"
    {755,  kAll, nullptr,                        kAll, GetBoardSubType},                 // "SubType"
    {756,  kAll, nullptr,                        kAll, GetBoardHardVersion},             // "HV"
    {751,  kAll, SetProgram,                     kAll, nullptr},                         // "PRG"
    {758,  kAll, SetProgramFromUpload,           kAll, nullptr},                         // "PRGPC"
    {1500, kAll, nullptr,                        kAll, GetOne},                          // "ErrorDataRead"
    {1501, kAll, nullptr,                        kAll, GetOne},                          // "ErrorDataLoss"
    {1540, kAll, nullptr,                        kAll, GetOne},                          // "ErrorDontBurn"
    {1541, kAll, nullptr,                        kAll, GetOne},                          // "ErrorSpiralTemp"
    {1542, kAll, nullptr,                        kAll, GetOne},                          // "ErrorDontBalance"
};
// clang-format on

const DetectorParamRow* FindDetectorRow(uint32_t param) {
    // The common rows are searched first, so a number present in both tables resolves to the
    // common row. Only a miss falls through to the subtype rows, which may return null.
    for (const DetectorParamRow& row : kDetectorRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return FindDetectorSubtypeRow(param);
}

}  // namespace
}  // namespace detector_params

// The value is written only when the element, the row and the setter all exist and the row serves
// the detector's subtype. Otherwise the request is dropped without a message.
void SetDetectorParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* detector = TableElement<CDetector>(request);
    const DetectorParamRow* row = detector_params::FindDetectorRow(request.param);
    if (detector != nullptr && row != nullptr && row->set != nullptr &&
        detector_rows::Serves(row->setSubtypes, detector->GetSubType())) {
        row->set(*detector, request, value);
    }
}

// Under the same conditions as the setter, the getter runs. Otherwise out is left as the caller
// passed it.
void GetDetectorParam(const ElementParamRequest& request, std::string& out) {
    auto* detector = TableElement<CDetector>(request);
    const DetectorParamRow* row = detector_params::FindDetectorRow(request.param);
    if (detector != nullptr && row != nullptr && row->get != nullptr &&
        detector_rows::Serves(row->getSubtypes, detector->GetSubType())) {
        row->get(*detector, request, out);
    }
}
