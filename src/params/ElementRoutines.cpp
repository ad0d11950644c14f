// Small routines the element tables share: releasing what an in-port or a manual device feeds from, the
// references to thermostats and regulators, the switching settings and position texts of taps and clapans,
// the temperature limit and controller gains of a thermostat, one field of a temperature step, the follow-up
// of an in-port's type and the numbering of detectors that change kind.
#include "params/ElementRoutines.h"

#include "accessories/ManualExtDev.h"
#include "base/TextUtils.h"
#include "bus/PowerModule.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// Parameter numbers queued with NotifyChanged by the routines below, and the event numbers
// SetIsoThermField posts through PostPanelMessage when it checks a temperature step.
constexpr uint32_t kParamChannelOfElement = 122;  // "Channel="
constexpr uint32_t kParamElementDescription = 163;
constexpr uint32_t kParamRegulatorLinks = 40;
constexpr uint32_t kParamColumnType = 264;  // "ColumnType="
constexpr uint32_t kEventOverMaxTemp = 1533;      // "ErrorMTOverMax"
constexpr uint32_t kEventBelowMinDestTemp = 1537; // "ErrorMTLessDestMin"

// Gain rows of the heater controller: kpro, kint, kdif for heating type 0 and for any other.
constexpr int16_t kKoefsHeatingType0[] = {25, 30, 40};
// SetHeaterKoefDefaults writes entry i into gain table i, so heating type 0 gets kpro 25, kint 30,
// kdif 40, and a heating type of 2 gets 5, 3, 50.
constexpr int16_t kKoefsOtherHeating[] = {5, 3, 50};

// The unique number names an element in notices and panel messages, and GetThermMaxTempLimit uses
// it to find what a thermostat heats.
uint32_t RoutineUid(const CElement& element) { return element.GetUniqueNumber(); }

// With no global time the result is 0, so ReRunMethod is then given 0 seconds.
uint32_t RoutineNowSeconds(const CPanel& panel) {
    return panel.GetGlobalTime() != nullptr ? panel.GetGlobalTime()->GetValueInSecondsOnly() : 0;
}

// A language string for the display, as the panel's texts are shown.
std::string& LangText(std::string& out, uint16_t id) {
    Utf8ToDisplayString(out, GetLangString(id, 0).c_str());
    out.pop_back();  // the zero the conversion appends; the string keeps its own
    return out;
}

// Limits of a detector's zone by its kind; any kind not named here takes 450.
struct DetectorTempLimit {
    // The detector kind as GetSubType reports it.
    uint16_t subType;
    float limit;
};
// clang-format off
constexpr DetectorTempLimit kDetectorTempLimits[] = {
    {DET_PID,  250.0f},
    {DET_FPD,  400.0f},
    {DET_ADC,  400.0f},
    {DET_HID,  400.0f},
    {DET_PDD,  400.0f},
    {DET_TCD,  350.0f},
    {DET_CCD,  350.0f},
    {DET_AAD,  420.0f},
};
// clang-format on
constexpr float kDefaultTempLimit = 450.0f;
// Limits for the other heated kinds: vaporizers, single-therms by sub-type, multi-position valves
// with and without WT, and board taps, which rise to 350 only when the thermostat enables a high
// max temperature.
constexpr float kVaporizerTempLimit = 550.0f;
constexpr float kColumnSingleThermLimit = 450.0f;
constexpr float kHotSingleThermLimit = 550.0f;
constexpr float kOtherSingleThermLimit = 400.0f;
constexpr uint16_t kSingleThermSubTypeHot = 3;
constexpr float kMultiPosValveLimit = 225.0f;
constexpr float kMultiPosValveWTLimit = 330.0f;
constexpr float kBoardTapLimit = 150.0f;
constexpr float kBoardTapHighLimit = 350.0f;
// Only board taps with physical numbers 0 to 5 have a tap-group entry in the power module; a
// higher number falls through to the board-tap limit.
constexpr uint8_t kRoutineTapGroups = 6;
// The power module's tap-group entry of a board tap: 1 and 2 name heated valve blocks with their own limit.
constexpr float kTapGroupLimits[] = {0.0f, 250.0f, 450.0f};

// Linear search where the first match wins, e.g. DET_TCD gives 350 and DET_FID, not listed, gives
// the default 450.
float DetectorLimit(uint16_t subType) {
    for (const DetectorTempLimit& row : kDetectorTempLimits) {
        if (row.subType == subType) {
            return row.limit;
        }
    }
    return kDefaultTempLimit;
}

// Column sub-type gives 450, sub-type 3 gives 550, any other gives 400.
float SingleThermLimit(uint16_t subType) {
    if (subType == CSingleTherm::kSubTypeColumn) {
        return kColumnSingleThermLimit;
    }
    return subType == kSingleThermSubTypeHot ? kHotSingleThermLimit : kOtherSingleThermLimit;
}

}  // namespace

// Releasing what an in-port or a manual device feeds from --------------------------------------------------

void ReleaseInPortVaporizer(CPanel& panel, uint32_t addrClass, CInPort& inPort, uint8_t unlink) {
    // The vaporizer leaves its channel and the Channel= notice is queued under the caller's
    // address class; the in-port keeps its link unless unlink is nonzero. Without a vaporizer or a
    // chromatograph nothing changes.
    CChromatograph* const chrom = panel.GetChrom();
    CVaporizer* vaporizer = inPort.GetVaporizer();
    if (vaporizer == nullptr || chrom == nullptr) {
        return;
    }
    SetChannelMembership(panel, *chrom, *vaporizer, 0);
    panel.NotifyChanged(addrClass, RoutineUid(*vaporizer), kParamChannelOfElement, 0, 0, 0);
    if (unlink != 0) {
        inPort.ClearVaporizer();
    }
}

namespace {

// A tap or valve no longer fed into anything: enabled again, in no channel, its description sent again.
void ReleaseFeedElement(CPanel& panel, CChromatograph& chromatograph, CElement& element) {
    // Unlike the vaporizer's notice, the description notice always goes out under class 0,
    // whatever class the caller was serving.
    element.SetEnabled(1);
    SetChannelMembership(panel, chromatograph, element, 0);
    panel.NotifyChanged(0, RoutineUid(element), kParamElementDescription, 0, 0, 0);
}

}  // namespace

// The address class is ignored, since ReleaseFeedElement queues its notice under class 0; unlink
// decides whether the in-port forgets the tap.
void ReleaseInPortTap(CPanel& panel, uint32_t, CInPort& inPort, uint8_t unlink) {
    CChromatograph* const chrom = panel.GetChrom();
    CTap* tap = inPort.GetTap();
    if (tap == nullptr || chrom == nullptr) {
        return;
    }
    ReleaseFeedElement(panel, *chrom, *tap);
    if (unlink != 0) {
        inPort.ClearTap();
    }
}

// Same as for an in-port's tap, for a manual device's tap.
void ReleaseExtDevTap(CPanel& panel, uint32_t, CManualExtDev& device, uint8_t unlink) {
    CChromatograph* const chrom = panel.GetChrom();
    CTap* tap = device.GetTap();
    if (tap == nullptr || chrom == nullptr) {
        return;
    }
    ReleaseFeedElement(panel, *chrom, *tap);
    if (unlink != 0) {
        device.ClearTap();
    }
}

// There is no unlink flag: the valve is enabled and leaves its channel, but the device keeps its
// reference to it.
void ReleaseExtDevValve(CPanel& panel, uint32_t, CManualExtDev& device) {
    CChromatograph* const chrom = panel.GetChrom();
    CClapan* valve = device.GetValve();
    if (valve == nullptr || chrom == nullptr) {
        return;
    }
    ReleaseFeedElement(panel, *chrom, *valve);
}

// Thermostat references --------------------------------------------------------------------------------------

void LinkThermostat(CPanel& panel, CThermOwner& owner, uint8_t typeSelector, uint8_t number, uint8_t physical,
                    ParamSource source) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return;
    }
    // A nonzero source names the thermostat by heater kind and number; otherwise a nonzero
    // physical picks it by physical number, and else by type selector and index. The link is
    // cleared when nothing is found, and the method is marked for refresh in both cases, but not
    // when there is no chromatograph.
    CThermostat* thermostat = nullptr;
    if (source != 0) {
        thermostat = panel.GetThermostatByHeaterKind(typeSelector, number);
    } else if (physical != 0) {
        thermostat = chrom->GetThermostatByPhysNumber(number);
    } else {
        thermostat = chrom->GetThermostatByTypes(typeSelector, number);
    }
    if (thermostat != nullptr) {
        owner.SetThermostat(thermostat);
        const float limit = GetThermMaxTempLimit(panel, *chrom, *thermostat);
        // The link only ever lowers the maximum: a thermostat with max 500 that heats a TCD
        // detector drops to 350, while one with max 200 keeps 200.
        if (thermostat->GetMaxTemp() > limit) {
            thermostat->SetMaxTemp(limit);
        }
    } else {
        owner.ClearThermostat();
    }
    panel.Methods().SetRefreshNewMethod();
}

std::string& GetThermostatRef(CPanel& panel, const CThermOwner& owner, uint8_t typeSelector, std::string& out,
                              ParamSource source) {
    // A nonzero source gets the heater numbering, or 0 for none. The panel gets the EqualNumber,
    // or, without a link, the count of thermostats of the type, which is one past the last index.
    CChromatograph* const chrom = panel.GetChrom();
    CThermostat* thermostat = owner.GetThermostat();
    if (source != 0) {
        return FormatParam(out, "%d", thermostat != nullptr ? panel.GetHeaterThermNumber(thermostat) : 0);
    }
    if (thermostat != nullptr) {
        return FormatParam(out, "%u", thermostat->GetEqualNumber());
    }
    return FormatParam(out, "%d", chrom != nullptr ? chrom->GetThermostatsCountByType(typeSelector) : 0);
}

// An index equal to the count writes "0" for the entry after the list. A larger index, a missing
// thermostat or a missing chromatograph leaves out as it was.
std::string& GetThermHeaterNumberByIndex(CPanel& panel, uint8_t typeSelector, uint8_t index, std::string& out) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return out;
    }
    const uint8_t count = chrom->GetThermostatsCountByType(typeSelector);
    if (index == count) {
        return FormatParam(out, "%d", 0);
    }
    if (index < count) {
        if (CThermostat* thermostat = chrom->GetThermostatByTypes(typeSelector, index)) {
            FormatParam(out, "%d", panel.GetHeaterThermNumber(thermostat));
        }
    }
    return out;
}

// Regulator references ---------------------------------------------------------------------------------------

namespace {

// Six regulators per board, numbered from 1: board 1, place 2 gives 1*6+2+1 = 9. SetRegulatorRef
// reverses this, (9-1)/6 = 1 and (9-1)%6 = 2.
int RegulatorPcNumber(const CRegulator& regulator) {
    return regulator.GetBoardNumber() * 6 + regulator.GetNumberOnBoard() + 1;
}

// Slot 0 holds a regulator that serves several gas channels of the element by itself.
bool HoldsMultiChannelRegulator(const CRegulatorOwner& owner) {
    const CRegulator* first = owner.GetRegulator(0);
    return first != nullptr && first->GetChannelCount() > 1;
}

}  // namespace

void SetRegulatorRef(CPanel& panel, CRegulatorOwner& owner, uint8_t slot, uint8_t typeSelector,
                     const ParamValue& value, ParamSource source, uint8_t keep) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return;
    }
    // For a nonzero source, 0 clears the slot and other numbers are decoded by board; an unknown
    // number changes nothing. For the panel, v is an index into the type's list, and v at or past
    // the count clears the slot.
    const uint8_t v = value.GetByte();
    if (source != 0) {
        if (v == 0) {
            owner.ClearRegulator(slot);
        } else {
            const uint8_t board = static_cast<uint8_t>((v - 1) / 6);
            const uint8_t onBoard = static_cast<uint8_t>((v - 1) % 6);
            if (CRegulator* regulator = chrom->GetRegByPhysNumberWithBoard(board, onBoard)) {
                LinkRegulator(panel, owner, regulator, slot, keep);
            }
        }
    } else if (CRegulator* regulator = v < chrom->GetRegCountByTypes(typeSelector)
                                           ? chrom->GetRegByTypes(typeSelector, v)
                                           : nullptr) {
        LinkRegulator(panel, owner, regulator, slot, keep);
    } else {
        owner.ClearRegulator(slot);
    }
    // The regulator-links notice goes out under TYPE_NULL for element 0, whatever slot changed,
    // and it is sent even when a nonzero source named an unknown regulator.
    panel.NotifyChanged(TYPE_NULL, 0, kParamRegulatorLinks, 0, 0, 0);
    panel.Methods().SetRefreshNewMethod();
}

void LinkRegulator(CPanel& panel, CRegulatorOwner& owner, CRegulator* regulator, uint8_t slot, uint8_t keep) {
    CChromatograph* const chrom = panel.GetChrom();
    // A null regulator, a missing chromatograph or a slot at or past kSlotCount is ignored before
    // anything is unlinked.
    if (regulator == nullptr || chrom == nullptr || slot >= CRegulatorOwner::kSlotCount) {
        return;
    }
    // UnlinkRegulator runs with keep and slot before the owner takes the regulator into the slot.
    chrom->UnlinkRegulator(regulator, keep, slot);
    owner.SetRegulator(slot, regulator);
    // A regulator that serves several channels in slot 0 clears slots 1 and 2 unless they are
    // independent. In turn, a regulator placed in a dependent slot evicts such a regulator from
    // slot 0, so the two never share dependent slots.
    if (slot == 0) {
        if (HoldsMultiChannelRegulator(owner)) {
            for (uint8_t other : {1, 2}) {
                if (!owner.IsIndependentSlot(other)) {
                    owner.ClearRegulator(other);
                }
            }
        }
    } else if (!owner.IsIndependentSlot(slot) && HoldsMultiChannelRegulator(owner)) {
        owner.ClearRegulator(0);
    }
}

std::string& GetRegulatorRef(CPanel& panel, const CRegulatorOwner& owner, uint8_t slot, uint8_t typeSelector,
                             std::string& out, ParamSource source) {
    CChromatograph* const chrom = panel.GetChrom();
    const CRegulator* regulator = owner.GetRegulator(slot);
    if (source != 0) {
        // Uses the numbering of RegulatorPcNumber, with 0 for an empty slot.
        return FormatParam(out, "%d", regulator != nullptr ? RegulatorPcNumber(*regulator) : 0);
    }
    // The panel's choice: the number its list shows the regulator at, the count (its "none") without one.
    return FormatParam(out, "%d", chrom != nullptr ? chrom->GetRegNumberByTypes(typeSelector, regulator) : 0);
}

// Same as GetThermHeaterNumberByIndex but in the numbering of RegulatorPcNumber; a missing
// regulator at a valid index writes "0".
std::string& GetRegPhysNumberByIndex(CPanel& panel, uint8_t typeSelector, uint8_t index, std::string& out) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return out;
    }
    const uint8_t count = chrom->GetRegCountByTypes(typeSelector);
    if (index == count) {
        return FormatParam(out, "%d", 0);
    }
    if (index < count) {
        const CRegulator* regulator = chrom->GetRegByTypes(typeSelector, index);
        FormatParam(out, "%d", regulator != nullptr ? RegulatorPcNumber(*regulator) : 0);
    }
    return out;
}

// Taps and clapans -------------------------------------------------------------------------------------------

namespace {

// Gives 0 when the tap has no multi-position valve, and then every position SetTapSwitching stores
// becomes 0.
uint8_t PositionCount(const CTap& tap) {
    const CMultiPosValve* valve = MultiPosValveOf(tap);
    return valve != nullptr ? valve->GetPosCount() : 0;
}

}  // namespace

// A serial multi-position valve keeps a start position below its position count and gets 0
// otherwise; with 6 positions, 7 becomes 0. Any other tap caps it at 1. The method is then rerun
// from the current seconds.
void SetTapStartPosition(CPanel& panel, CTap& tap, const ParamValue& value) {
    CChromatograph* const chrom = panel.GetChrom();
    uint8_t position = value.GetByte();
    if (tap.GetVirtualType() == TAP_MPV_SERIAL) {
        position = position < PositionCount(tap) ? position : 0;
    } else {
        position = position > 1 ? 1 : position;
    }
    tap.SetStartPosition(position);
    if (chrom != nullptr) {
        chrom->ReRunMethod(RoutineNowSeconds(panel));
    }
}

// sub encodes step and field. A serial valve's steps have three fields (enabled, position, time)
// and other taps have two (enabled, time). Serial sub 7 is step 2, field 1, a position; two-field
// sub 7 is step 3, field 1, a time.
void SetTapSwitching(CTap& tap, uint32_t sub, const ParamValue& value, ParamSource source, uint8_t slot) {
    const bool multiPosition = tap.GetVirtualType() == TAP_MPV_SERIAL;
    const uint32_t fields = multiPosition ? 3 : 2;
    const uint32_t index = sub / fields;
    const uint32_t field = sub % fields;
    const bool fromPc = CPanel::IsCompClass(source);
    if (index >= CSwitcher::kMaxSwitchings) {
        return;  // no programme holds that many steps
    }
    if (fromPc) {
        // Each write from a PC class sets the count to this step plus one, so a PC write to an
        // earlier step sets a smaller count than a later one did.
        tap.SetSwitchingsCount(slot, static_cast<uint16_t>(index + 1));
    }
    // Only a PC's write makes the programme long enough; anyone else's write past its end lands nowhere.
    Switching* step = tap.FindSwitching(slot, static_cast<uint16_t>(index));
    if (step == nullptr) {
        return;
    }
    // PC values are read as an integer and cut to a byte; other sources' values are read as a
    // byte.
    const uint8_t number = fromPc ? static_cast<uint8_t>(value.GetInt()) : value.GetByte();
    const uint32_t timeField = multiPosition ? 2 : 1;
    if (field == 0) {
        step->SetEnabled(number);
    } else if (field == timeField) {
        SetTimeInMinutes(step->GetTime(), value);
    } else {
        // A position past the valve's last one would turn it where it cannot go.
        step->SetPosition(number < PositionCount(tap) ? number : 0);
    }
}

// A tap without prelaunch ignores the write.
void SetTapPrelaunch(CTap& tap, const ParamValue& value, uint8_t slot) {
    if (tap.HasPrelaunch()) {
        tap.SetPrelaunch(slot, SwitchOf(value));
    }
}

void SetTapNotRetToStartPos(CTap& tap, const ParamValue& value) { tap.SetNotRetToStartPos(SwitchOf(value)); }

// A serial valve shows its hardware position 1-based. A framed valve gives a nonzero source the
// raw position, and gives the panel A for 0 and B otherwise.
std::string& GetTapPositionText(std::string& out, const CTap& tap, ParamSource source) {
    const int h = tap.GetHWPosition();
    switch (tap.GetVirtualType()) {
        case TAP_MPV_SERIAL:
            return FormatParam(out, "%d", h + 1);
        case TAP_MPV_FRAMED:
            if (source != 0) {
                return FormatParam(out, "%d", h);
            }
            return LangText(out, h == 0 ? kLangTapPositionA : kLangTapPositionB);
        default:
            break;
    }
    if (source != 0) {
        // Other taps renumber for a nonzero source: hardware 0 to 3 become 2, 3, 0, 1, e.g. 1
        // (middle) gives 3.
        return FormatParam(out, "%d", h <= 1 ? h + 2 : h - 2);
    }
    switch (h) {
        case 1:
            return LangText(out, kLangTapPositionMiddle);
        case 2:
            return LangText(out, kLangTapPositionA);
        case 3:
            return LangText(out, kLangTapPositionB);
        default:
            return LangText(out, kLangNone);
    }
}

std::string& GetClapanPositionText(std::string& out, const CClapan& clapan, ParamSource source) {
    // A nonzero source gets 0 to 2 as 2, 1, 0. The panel shows none for 0, open for 1 and closed
    // for any other position.
    const uint8_t h = clapan.GetHWPosition();
    if (source != 0) {
        // The PCs count a clapan's positions the other way round; an unknown one leaves the text alone.
        if (h <= 2) {
            FormatParam(out, "%d", 2 - h);
        }
        return out;
    }
    if (h == 0) {
        return LangText(out, kLangNone);
    }
    return LangText(out, h == 1 ? kLangClapanOpen : kLangClapanClosed);
}

// Thermostat routines ------------------------------------------------------------------------------------------

namespace {

// A tap's limit: a multi-position valve's by its kind and name, a board tap's by its power module's tap group.
float TapTempLimit(const CTap& tap, const CPowerModule* power, const CThermostat& thermostat) {
    // Checked in order: serial valve 225; framed valve 330 with WT, else 225; a board tap without
    // a power module 150; then its tap-group entry; then 150, or 350 with a high max enabled.
    if (tap.GetVirtualType() == TAP_MPV_SERIAL) {
        return kMultiPosValveLimit;
    }
    if (tap.GetVirtualType() == TAP_MPV_FRAMED) {
        const CMultiPosValve* valve = MultiPosValveOf(tap);
        return valve != nullptr && valve->HasWT() ? kMultiPosValveWTLimit : kMultiPosValveLimit;
    }
    if (power == nullptr) {
        return kBoardTapLimit;
    }
    const uint8_t phys = tap.GetPhysicalNumber();
    if (phys < kRoutineTapGroups) {
        // Each tap's config row has 8 or 6 fields, and field 1 of the row is the tap-group entry:
        // physical 2 with short rows reads entry 2*6+1 = 13.
        const uint8_t fields = power->HasLongTapConfig() ? 8 : 6;
        const uint16_t entry = power->GetTapConfig(static_cast<uint8_t>(phys * fields + 1));
        if (entry == 1 || entry == 2) {
            // Entry 1 gives 250 and entry 2 gives 450; any other entry falls through.
            return kTapGroupLimits[entry];
        }
    }
    return thermostat.GetEnableHighMaxTemp() != 0 ? kBoardTapHighLimit : kBoardTapLimit;
}

// The highest set point of a thermostat by the kind of element it heats; the default for any other kind.
class HeatedTempLimit final : public CElementVisitor {
public:
    // The limit starts at the default and keeps it when the heated element's Accept calls none of
    // the overrides here.
    HeatedTempLimit(const CPowerModule* power, const CThermostat& thermostat) : power(power), thermostat(thermostat) {}

    float Limit() const { return limit; }

    void Visit(CDetector& detector) override { limit = DetectorLimit(detector.GetSubType()); }
    void Visit(CVaporizer&) override { limit = kVaporizerTempLimit; }
    void Visit(CSingleTherm& single) override { limit = SingleThermLimit(single.GetSubType()); }
    void Visit(CTap& tap) override { limit = TapTempLimit(tap, power, thermostat); }

private:
    const CPowerModule* power;
    const CThermostat& thermostat;
    float limit = kDefaultTempLimit;
};

}  // namespace

// The heated element is found by the thermostat's unique number, and 450 is returned without one.
// The power module may be missing, and then a board tap gets 150.
float GetThermMaxTempLimit(CPanel& panel, CChromatograph& chromatograph, CThermostat& thermostat) {
    CElement* heated = chromatograph.GetElementByThermostat(RoutineUid(thermostat));
    if (heated == nullptr) {
        return kDefaultTempLimit;
    }
    HeatedTempLimit limit(FindPowerModule(panel.GetDeviceList()), thermostat);
    heated->Accept(limit);
    return limit.Limit();
}

// The row in the power module's gain tables: column 0, vaporizers 1, 3, 5 and detectors 2, 4, 6
// for EqualNumber 0, 1, 2. A detector with number 1 gets 2*1+2 = 4, and any other kind or a number
// above 2 gets -1.
int8_t GetThermCoefIndex(const CThermostat& thermostat) {
    const uint32_t number = thermostat.GetEqualNumber();
    switch (thermostat.GetSubType()) {
        case CThermostat::kSubTypeColumn:
            return 0;
        case CThermostat::kSubTypeDetector:
            return number <= 2 ? static_cast<int8_t>(2 * number + 2) : -1;
        case CThermostat::kSubTypeVaporizer:
            return number <= 2 ? static_cast<int8_t>(2 * number + 1) : -1;
        default:
            return -1;
    }
}

// Nothing changes without a power module or a row; otherwise the row's heating type is written
// first, then its three gains.
void SetHeaterKoefDefaults(CPanel& panel, const CThermostat& thermostat) {
    CPowerModule* power = FindPowerModule(panel.GetDeviceList());
    const int8_t row = GetThermCoefIndex(thermostat);
    if (power == nullptr || row < 0) {
        return;
    }
    const auto ch = static_cast<uint8_t>(row);
    const uint8_t heatingType = thermostat.GetHeatingType();
    CTempControl& control = power->GetTempControl();
    control.SetRowHeatingType(ch, heatingType);
    const int16_t* koefs = heatingType == 0 ? kKoefsHeatingType0 : kKoefsOtherHeating;
    for (uint8_t table = 0; table < 3; ++table) {
        control.SetKoef(table, ch, koefs[table]);
    }
}

void SetIsoThermField(CPanel& panel, CThermostat& thermostat, uint32_t sub, const ParamValue& value,
                      ParamSource source, uint8_t slot, uint8_t column) {
    CChromatograph* const chrom = panel.GetChrom();
    // sub = step*3 + field, where field 0 is the value, 1 the time and 2 the rate: sub 5 is step
    // 1's rate.
    const uint32_t index = sub / 3;
    const uint32_t field = sub % 3;
    if (index >= CBaseTemp::kMaxIsoTherms) {
        return;  // no programme holds that many steps
    }
    if (CPanel::IsCompClass(source) || source == kSourceMethodFile) {
        // As with switchings, a PC or method-file write sets the step count to index+1.
        thermostat.SetIsoThermsCount(slot, static_cast<uint16_t>(index + 1));
    }
    // Only a PC and the method reader make the programme long enough; another write past its end lands nowhere.
    IsoTherm* step = thermostat.FindIsoTherm(slot, static_cast<uint16_t>(index));
    if (step == nullptr) {
        return;
    }
    if (field == 1) {
        SetTimeInMinutes(step->GetTime(), value);
        return;
    }
    // Value and rate need a float, so a value that does not read as one is dropped and the step
    // keeps what it had.
    const std::optional<float> real = value.GetFloat();
    if (!real) {
        return;
    }
    if (field == 2) {
        step->SetRate(*real);
        return;
    }
    const float v = *real;
    step->SetValue(v);
    const uint32_t number = RoutineUid(thermostat);
    if (v > thermostat.GetMaxTemp()) {
        panel.PostPanelMessage(0, number, kEventOverMaxTemp);  // shown, but the value stays
    }
    // Only column programmes (nonzero column) with a chromatograph get the floor below.
    if (column == 0 || chrom == nullptr) {
        return;
    }
    const float minimum = thermostat.GetMinDestTemp();
    const float ambient = chrom->GetAmbientStore().GetLastTemperature();
    // The floor applies only when the minimum and the ambient reading are both nonzero, with no
    // conditioner and no cryo. With minimum 5 and ambient 22, a value of 20 is raised to 27 and
    // the message is posted.
    if (minimum != 0.0f && ambient != 0.0f && !panel.HasConditioner() && thermostat.GetCryo() == 0 &&
        v < minimum + ambient) {
        step->SetValue(minimum + ambient);
        panel.PostPanelMessage(0, number, kEventBelowMinDestTemp);
    }
}

// In-port type follow-up ---------------------------------------------------------------------------------------

void ApplyInPortType(CPanel& panel, CInPort& inPort, uint32_t addrClass, uint32_t sub, ParamSource source) {
    // Does nothing unless the chromatograph has an injector for this in-port. In-port types 0 and
    // 1 become the injector's column type, an injector of sub-type 0 loses leakless control, and a
    // nonzero source clears every regulator slot of the in-port before both notices are queued and
    // the panel applies the column type.
    CChromatograph* const chrom = panel.GetChrom();
    CInjector* injector = chrom != nullptr ? chrom->GetInjectorByInPort(&inPort) : nullptr;
    if (injector == nullptr) {
        return;
    }
    if (inPort.GetInPortType() <= 1) {
        injector->SetColumnType(inPort.GetInPortType());
    }
    if (injector->GetSubType() == 0) {
        injector->SetLeaklessControl(0);
    }
    if (source != 0) {
        for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
            inPort.ClearRegulator(slot);
        }
    }
    panel.NotifyChanged(addrClass, RoutineUid(*injector), kParamColumnType, sub, 0, 0);
    panel.NotifyChanged(addrClass, RoutineUid(inPort), kParamColumnType, sub, 0, 0);
    panel.ApplyInjectorColumnType(*injector);
}

// Detector numbering -------------------------------------------------------------------------------------------

void CloseDetectorNumberGap(CChromatograph& chromatograph, const CDetector& detector) {
    // Every other detector of the same kind numbered above this one moves down by one and is
    // renamed with the kind's text and its new number plus one: with numbers 0, 1, 2 and the
    // detector numbered 1 leaving, number 2 becomes 1 and is named "-2" after the text. The kind
    // is read from this detector, so the call must come while it still has the kind being left.
    std::string text;
    switch (detector.GetSubType()) {
        case DET_FID:
            text = GetLangString(kLangDetectorFid, 0);
            break;
        case DET_NPD:
            text = GetLangString(kLangDetectorNpd, 0);
            break;
        case DET_PID:
            text = GetLangString(kLangDetectorPid, 0);
            break;
        default:
            break;
    }
    const uint32_t own = static_cast<const CElement&>(detector).GetUniqueNumber();
    for (uint16_t i = 0; i < chromatograph.GetDetectorsCount(); ++i) {
        CDetector* other = chromatograph.GetDetector(i);
        if (other == nullptr || RoutineUid(*other) == own || other->GetSubType() != detector.GetSubType() ||
            other->GetDetectorNumber() <= detector.GetDetectorNumber()) {
            continue;
        }
        const uint8_t number = static_cast<uint8_t>(other->GetDetectorNumber() - 1);
        other->SetDetectorNumber(number);
        const std::string name = FormatWithNumber("%s-%d", text, number + 1);
        other->SetName(name);
        other->SetPanelName(name);
    }
}

uint8_t GetNextDetectorNumber(CChromatograph& chromatograph, uint8_t subType) {
    // One above the highest number of the kind, e.g. numbers 0 and 1 give 2; no detector of the
    // kind, or only one numbered 0, gives 0.
    uint8_t highest = 0;
    for (uint16_t i = 0; i < chromatograph.GetDetectorsCount(); ++i) {
        const CDetector* detector = chromatograph.GetDetector(i);
        if (detector != nullptr && detector->GetSubType() == subType && detector->GetDetectorNumber() > highest) {
            highest = detector->GetDetectorNumber();
        }
    }
    // A clash with the detector numbered 0 is settled by the kind change's renumbering.
    return highest > 0 ? static_cast<uint8_t>(highest + 1) : 0;
}
