// Choice lists of the front panel: for an enumerated parameter, how many choices it has and the text of each.
// The menu writes the chosen number back as the parameter's value. Lists are tables: one row per parameter,
// grouped by element kind, and one chain of groups per element type, searched in order.
#include "params/ChoiceLists.h"

#include <cstdio>
#include <span>

#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "base/TextUtils.h"
#include "bus/Device.h"
#include "bus/FuncRegulator.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "model/ThermOwner.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// A choice's text: a language string followed by a fixed suffix, or (without a string) fixed characters only.
// Fixed characters are shown as they are; anything made from a language string goes to the display's code page.
constexpr uint16_t kNoLang = 0xFFFF;
// When lang is kNoLang, suffix holds the whole text. Otherwise the text is the language string
// followed by suffix.
struct ChoiceText {
    uint16_t lang;
    const char* suffix;
};
// L(63, "1") renders language string 63 with "1" appended. L(9) gets an empty suffix.
constexpr ChoiceText L(uint16_t lang, const char* suffix = "") { return {lang, suffix}; }
constexpr ChoiceText Fixed(const char* text) { return {kNoLang, text}; }

constexpr uint16_t kLangNoChoice = 123;
constexpr uint16_t kLangChannelWord = 53;
constexpr uint16_t kLangChannelOne = 89;  // the only channel a lone thermostat or a shared sampler can join

// Converts a UTF-8 string for the display. The trailing zero that the conversion may append is
// dropped, and an empty result stays empty.
std::string DisplayText(const std::string& utf8) {
    std::string out;
    Utf8ToDisplayString(out, utf8.c_str());
    if (!out.empty() && out.back() == '\0') {
        out.pop_back();  // the caller owns a plain string, not a zero-terminated buffer
    }
    return out;
}

std::string RenderChoice(const ChoiceText& text) {
    if (text.lang == kNoLang) {
        return text.suffix;
    }
    // The suffix is appended before conversion, so a suffix such as " 2x" goes through the code
    // page too. Only a kNoLang text bypasses the conversion.
    return DisplayText(GetLangString(text.lang, 0) + text.suffix);
}

// The count is sent as plain decimal text, for example 12 as "12".
std::string CountText(uint32_t count) { return std::to_string(count); }

// What one row's handler sees.
struct ChoiceAsk {
    CPanel& panel;
    CChromatograph& chrom;
    CElement* element;  // null for the instrument and board lists
    // The element or board number from the request; the device handlers use it to find a board by
    // its equal number.
    uint32_t number;
    uint32_t request;
    // A field index inside a multi-field parameter. Only TapsConfigChoice and TapSwitchChoice read
    // it.
    uint32_t sub;
    uint32_t choice;
    // Any request that is neither counting nor texting makes every handler answer "0".
    bool Counting() const { return request == kChoiceReqCount; }
    bool Texting() const { return request == kChoiceReqText; }
};

// A fixed list: its count, or the text of a choice below it; anything else "0".
std::string AnswerFixed(const ChoiceAsk& ask, std::span<const ChoiceText> list) {
    // With kYesNo, a count request answers "2", choice 1 gives the text of L(8), and choice 2 is
    // out of range and answers "0".
    if (ask.Counting()) {
        return CountText(static_cast<uint32_t>(list.size()));
    }
    if (ask.Texting() && ask.choice < list.size()) {
        return RenderChoice(list[ask.choice]);
    }
    return "0";
}

// A list whose count and texts come from functions; `text` answers "0" for what it cannot name.
template <typename Text>
std::string AnswerCounted(const ChoiceAsk& ask, uint32_t count, Text text) {
    if (ask.Counting()) {
        return CountText(count);
    }
    // The callback runs only for choices below count, so it may index its source without checking
    // the range.
    if (ask.Texting() && ask.choice < count) {
        return text(ask.choice);
    }
    return "0";
}

using ChoiceFn = std::string (*)(const ChoiceAsk& ask);

struct ChoiceRow {
    uint32_t param;
    // An empty span for rows made with a function, which never read it.
    std::span<const ChoiceText> fixed;  // used when `fn` is null
    ChoiceFn fn;
};

// The argument type selects the overload: an array gives a fixed list, a function gives a computed
// one.
constexpr ChoiceRow Row(uint32_t param, std::span<const ChoiceText> fixed) { return {param, fixed, nullptr}; }
constexpr ChoiceRow Row(uint32_t param, ChoiceFn fn) { return {param, {}, fn}; }

std::string AnswerRow(const ChoiceRow& row, const ChoiceAsk& ask) {
    return row.fn != nullptr ? row.fn(ask) : AnswerFixed(ask, row.fixed);
}

// Lists shared by many rows.
constexpr ChoiceText kNoneOrAll[] = {L(123), L(142)};
constexpr ChoiceText kYesNo[] = {L(9), L(8)};
constexpr ChoiceText kNoOrSensor[] = {L(9), L(112)};

// ---------------------------------------------------------------------------------------------------------
// Instrument (class 10) and boards (classes 12-14).

constexpr ChoiceText kAddDeviceKinds[] = {L(123), L(415), L(476), L(459), L(461), L(72), L(565)};

// Position n names virtual device n - 1; a position without a device, even past the count, shows "--".
std::string VirtualDeviceChoice(const ChoiceAsk& ask) {
    // Position 0 is the "none" choice, so the count is one more than the number of virtual
    // devices. With 3 devices the count is "4", and choice 2 names device 1.
    if (ask.Counting()) {
        return CountText(ask.panel.GetVirtualDevCount() + 1u);
    }
    if (!ask.Texting()) {
        return "0";
    }
    if (ask.choice == 0) {
        return RenderChoice(L(kLangNoChoice));
    }
    // Choices above UINT8_MAX are not passed to the panel. They get an empty name and show "--".
    const std::string name =
        ask.choice <= UINT8_MAX ? ask.panel.GetVirtualDevName(static_cast<uint8_t>(ask.choice - 1)) : std::string();
    return name.empty() ? std::string("--") : DisplayText(name);
}

constexpr ChoiceText kHeaterKinds[] = {L(72),  L(48),  L(32),        L(7),         L(75),  L(34),
                                       L(446), L(32, " 2x"), L(34, " 2x"), L(490), L(568), L(491)};
constexpr ChoiceText kFanModes[] = {L(22), L(63, "1"), L(63, "2"), L(63, "3")};
constexpr ChoiceText kTapGroupKinds[] = {L(166), L(167), L(486)};

// Tap groups are six fields wide in this list, whatever the board reports.
std::string TapsConfigChoice(const ChoiceAsk& ask) {
    // Fields 1, 7, 13 and so on (sub % 6 == 1) choose a group kind; every other field is yes or
    // no. For example, sub 7 offers the group kinds and sub 8 offers yes or no.
    return ask.sub % 6 == 1 ? AnswerFixed(ask, kTapGroupKinds) : AnswerFixed(ask, kYesNo);
}

constexpr ChoiceText kGasModuleNumbers[] = {Fixed("1-6"), Fixed("7-12"), Fixed("13-18"), Fixed("19-24")};

// Without a log line: a missing board simply has no list.
CFuncRegulator* FindFuncRegulator(CPanel& panel, uint32_t number) {
    // A panel without a device list has no boards, so the board list answers "0".
    DeviceList* devices = panel.GetDeviceList();
    if (devices == nullptr) {
        return nullptr;
    }
    for (const auto& device : *devices) {
        // The first device of the right type with the matching equal number wins. If the cast
        // fails, the null result is treated like a missing board.
        if (device->GetType() == kBoardFuncRegulator && device->GetEqualNumber() == number) {
            return dynamic_cast<CFuncRegulator*>(device.get());
        }
    }
    return nullptr;
}

std::string FuncRegulatorNumberChoice(const ChoiceAsk& ask) {
    const CFuncRegulator* board = FindFuncRegulator(ask.panel, ask.number);
    if (board == nullptr) {
        return "0";
    }
    // There are four choices, six apart, starting one past the physical number. Physical number 2
    // gives "3", "9", "15" and "21".
    const uint32_t position = board->GetPhysicalNumber();
    return AnswerCounted(ask, 4, [&](uint32_t n) { return std::to_string(position + 1 + 6 * n); });
}

// The same parameter number may appear under several classes, for example 773 under TYPE_GM and
// TYPE_FR. Lookup therefore matches class and parameter together.
struct DeviceChoiceRow {
    uint32_t addrClass;
    ChoiceRow row;
};

// clang-format off
const DeviceChoiceRow kDeviceChoiceRows[] = {
    {TYPE_NULL, Row(4,   kNoneOrAll)},
    {TYPE_NULL, Row(5,   kNoneOrAll)},
    {TYPE_NULL, Row(6,   kNoneOrAll)},
    {TYPE_NULL, Row(16,  kAddDeviceKinds)},            // "AD"
    {TYPE_NULL, Row(17,  VirtualDeviceChoice)},        // "RD"
    {TYPE_PM,   Row(776, kHeaterKinds)},               // "ThermsTypeNum="
    {TYPE_PM,   Row(778, kFanModes)},                  // "FansConfig="
    {TYPE_PM,   Row(779, TapsConfigChoice)},           // "TapsConfig="
    {TYPE_GM,   Row(773, kGasModuleNumbers)},          // "BoardNumber="
    {TYPE_FR,   Row(773, FuncRegulatorNumberChoice)},  // "BoardNumber="
};
// clang-format on

// ---------------------------------------------------------------------------------------------------------
// Elements.

std::string NameOrZero(const CElement* element, bool panelName) {
    // A null element answers "0". panelName chooses the panel name instead of the element's own
    // name.
    if (element == nullptr) {
        return "0";
    }
    return DisplayText(panelName ? element->GetPanelName() : element->GetName());
}

std::string ThermostatsOfSubtype(const ChoiceAsk& ask, uint8_t subType) {
    // Unlike ThermostatChoice, this list has no "none" entry: the count equals the number of
    // thermostats of that subtype.
    return AnswerCounted(ask, ask.chrom.GetThermostatsCountByType(subType), [&](uint32_t i) {
        return NameOrZero(ask.chrom.GetThermostatByTypes(subType, static_cast<uint8_t>(i)), true);
    });
}

// These templates fix the subtype, selector or count at compile time. That turns each public list
// function into a plain ChoiceFn that a table row can hold.
template <uint8_t SubType>
std::string ThermostatList(const ChoiceAsk& ask) {
    return ThermostatChoice(ask.panel, SubType, ask.request, ask.choice);
}
template <uint8_t Selector>
std::string RegulatorList(const ChoiceAsk& ask) {
    return RegulatorChoice(ask.panel, Selector, ask.request, ask.choice);
}
template <uint8_t Count>
std::string GasTypeList(const ChoiceAsk& ask) {
    return GasTypeChoice(Count, ask.request, ask.choice);
}

// Chromatograph.
constexpr ChoiceText kPowerOnModes[] = {L(510), L(511), L(512)};
constexpr ChoiceText kAuxDevices[] = {L(49), L(522), L(529)};
constexpr ChoiceText kPressUnits[] = {L(560), L(561)};

// clang-format off
constexpr ChoiceRow kChromatographChoices[] = {
    Row(54, kNoneOrAll),    // "WorkMode="
    Row(65, kNoneOrAll),    // "VerifyAccess="
    Row(58, kYesNo),        // "SleepMode="
    Row(63, kYesNo),        // "SoundKeyboard="
    Row(64, kYesNo),        // "SoundStageReady="
    Row(77, kYesNo),        // "SoundAtPowerOn="
    Row(79, kYesNo),        // "DataSaveEnable="
    Row(96, kYesNo),        // "DACChecking="
    Row(114, kYesNo),       // "SoundStopAnalysis="
    Row(115, kYesNo),       // "MethodLoadMode="
    Row(91, kPowerOnModes), // "PowerOnMode="
    Row(95, kAuxDevices),   // "AuxDev="
    Row(108, kPressUnits),  // "PressUnits="
};

constexpr ChoiceRow kValveChoices[] = {
    Row(137, GasTypeList<5>),    // "GasType="
    Row(139, RegulatorList<2>),  // "RegulatorFirst="
    Row(166, kYesNo),            // "StartPosition="
    Row(191, kYesNo),            // "Prelaunch~"
    Row(194, kYesNo),            // "NotRetToStartPos="
};

constexpr ChoiceRow kChannelChoices[] = {
    Row(210, kYesNo),  // "Blowing~"
};
// clang-format on

// Detector.
std::string DetectorPowerChoice(const ChoiceAsk& ask) {
    // Choice 1 is always "100%". Choice 0 depends on the subtype, and any subtype other than 5 or
    // 9 shows "0" there while the count stays 2.
    return AnswerCounted(ask, 2, [&](uint32_t i) -> std::string {
        if (i == 1) {
            return "100%";
        }
        // The element is not checked for null. Detector rows are reached only through
        // GetElementParamChoice, which has already rejected a missing element.
        switch (ask.element->GetSubType()) {
            case 5: return "25%";
            case 9: return "80%";
            default: return "0";
        }
    });
}

constexpr ChoiceText kGasesOfConductivity[] = {L(348), L(351), L(350), L(349)};
constexpr ChoiceText kGasesOfSubtype9[] = {L(348), L(352)};

std::string DetectorGasChoice(const ChoiceAsk& ask) {
    // Subtypes 0, 1 and 3 offer the first three shared gases, subtype 5 the first five, 2 and 4
    // and 9 their own fixed lists, and every other subtype no-or-sensor.
    switch (ask.element->GetSubType()) {
        case 0: case 1: case 3: return GasTypeChoice(3, ask.request, ask.choice);
        case 2: case 4: return AnswerFixed(ask, kGasesOfConductivity);
        case 5: return GasTypeChoice(5, ask.request, ask.choice);
        case 9: return AnswerFixed(ask, kGasesOfSubtype9);
        default: return AnswerFixed(ask, kNoOrSensor);
    }
}

std::string DacGainChoice(const ChoiceAsk& ask) {
    // There are fourteen powers of two: choice i shows 1 << i, so choice 3 is "8" and choice 13 is
    // "8192".
    return AnswerCounted(ask, 14, [](uint32_t i) { return std::to_string(1u << i); });
}

constexpr ChoiceText kFrequencies[] = {Fixed("10"),  Fixed("25"),  Fixed("50"), Fixed("100"),
                                       Fixed("200"), Fixed("300"), Fixed("500")};
constexpr ChoiceText kCandleModes[] = {L(123), L(217), L(218)};
constexpr ChoiceText kPidKinds[] = {L(21), L(56), L(57)};

// clang-format off
constexpr ChoiceRow kDetectorChoices[] = {
    Row(123, ThermostatList<1>),   // "Thermostat="
    Row(126, kYesNo),              // "SupplyFEY="
    Row(131, kYesNo),              // "Inversion="
    Row(134, kYesNo),              // "Switch~"
    Row(154, kYesNo),              // "FlameControl="
    Row(166, kYesNo),              // "StartPosition="
    Row(175, kYesNo),              // "UseOldGasBoard="
    Row(176, kYesNo),              // "BalanceControl="
    Row(178, kYesNo),              // "UseDAC="
    Row(185, kYesNo),              // "UseFilter="
    Row(128, DetectorPowerChoice), // "Power="
    Row(130, kNoOrSensor),         // "Spiral="
    Row(132, kNoOrSensor),         // "Sensor="
    Row(135, kFrequencies),        // "Frequency="
    Row(137, DetectorGasChoice),   // "GasType="
    Row(181, DetectorGasChoice),   // "GasTypeSecond="
    Row(139, RegulatorList<2>),    // "RegulatorFirst="
    Row(140, RegulatorList<2>),    // "RegulatorSecond="
    Row(141, RegulatorList<2>),    // "RegulatorThird="
    Row(146, kCandleModes),        // "Candle="
    Row(153, kPidKinds),           // "PIDType="
    Row(160, RegulatorList<0>),    // "Regulator="
    Row(179, DacGainChoice),       // "KoefDAC="
};
// clang-format on

constexpr ChoiceText kRegulatorModes[] = {L(355), L(356), L(357)};
constexpr ChoiceRow kRegulatorChoices[] = {
    Row(472, kRegulatorModes),  // "Mode~"
};

// Lists every thermostat of subtype 2, with no "none" entry.
std::string VaporizerThermostatChoice(const ChoiceAsk& ask) { return ThermostatsOfSubtype(ask, 2); }
constexpr ChoiceRow kVaporizerChoices[] = {
    Row(123, VaporizerThermostatChoice),  // "Thermostat="
};

// The thermostats of the kind the element is heated by; an element with no thermostat has no list.
std::string OwnThermostatChoice(const ChoiceAsk& ask) {
    // The heating thermostat only supplies a subtype. The list then holds every thermostat of that
    // subtype, not just the element's own.
    const CThermostat* thermostat = ask.element != nullptr ? ask.element->GetHeatingThermostat() : nullptr;
    if (thermostat == nullptr) {
        return "0";
    }
    return ThermostatsOfSubtype(ask, static_cast<uint8_t>(thermostat->GetSubType()));
}

// clang-format off
constexpr ChoiceRow kSingleThermChoices[] = {
    Row(123, OwnThermostatChoice),  // "Thermostat="
    Row(137, GasTypeList<5>),       // "GasType="
    Row(139, RegulatorList<2>),     // "RegulatorFirst="
    Row(301, kYesNo),               // "TempLessDet="
    Row(302, kYesNo),               // "Prelnch="
    Row(303, kYesNo),               // "TempLessVap="
};
// clang-format on

constexpr ChoiceText kDoorDirections[] = {L(172), L(173)};
constexpr ChoiceRow kDoorChoices[] = {
    Row(404, kDoorDirections),  // "Reverse="
};

constexpr ChoiceText kHeatingKinds[] = {L(175), L(176)};
constexpr ChoiceText kThermKinds[] = {L(325), L(326), L(327), L(328), L(329), L(330), L(331)};
constexpr ChoiceText kTempControlModes[] = {L(540), L(541)};
constexpr ChoiceText kCoolants[] = {L(562), L(563)};

// clang-format off
constexpr ChoiceRow kThermostatChoices[] = {
    Row(618, kHeatingKinds),      // "ThermHeatingType="
    Row(619, kThermKinds),        // "ThermType="
    Row(638, kTempControlModes),  // "TempControlMode="
    Row(639, kYesNo),             // "Cryo="
    Row(646, kYesNo),             // "CryoPrelaunch="
    Row(640, kCoolants),          // "CoolantType="
};

constexpr ChoiceRow kGasIndicatorChoices[] = {
    Row(137, GasTypeList<6>),    // "GasType="
    Row(139, RegulatorList<2>),  // "RegulatorFirst="
    Row(422, kYesNo),            // "IgnoreOutOfRange="
};
// clang-format on

constexpr ChoiceText kManualDeviceKinds[] = {L(476), L(204), L(223), L(374), L(478), L(570)};
constexpr ChoiceText kManualDevicePorts[] = {L(123), Fixed("1"), Fixed("2")};

// clang-format off
constexpr ChoiceRow kManualDeviceChoices[] = {
    Row(137, GasTypeList<5>),      // "GasType="
    Row(139, RegulatorList<2>),    // "RegulatorFirst="
    Row(188, kManualDeviceKinds),  // "Type="
    Row(1208, kManualDevicePorts), // "Port="
};
// clang-format on

// A serial multi-position valve offers its positions; every other tap its two states.
const CMultiPosValve* SerialValveOf(const CElement* element) {
    // Returns null for a non-tap and for a tap of any other virtual type, which sends callers to
    // their fixed lists.
    const auto* tap = dynamic_cast<const CTap*>(element);
    if (tap == nullptr || tap->GetVirtualType() != TAP_MPV_SERIAL) {
        return nullptr;
    }
    return MultiPosValveOf(*tap);
}

std::string ValvePositions(const ChoiceAsk& ask, const CMultiPosValve& valve) {
    // Positions are shown one-based: a valve with 4 positions offers "1" to "4".
    return AnswerCounted(ask, valve.GetPosCount(), [](uint32_t i) { return std::to_string(i + 1); });
}

std::string TapSwitchChoice(const ChoiceAsk& ask) {
    const CMultiPosValve* valve = SerialValveOf(ask.element);
    // In each group of three fields, fields 1 and 2 (sub % 3 != 0) offer the valve's positions.
    // Fields 0, 3, 6 and so on stay yes or no, even on a serial valve.
    if (valve != nullptr && ask.sub % 3 != 0) {
        return ValvePositions(ask, *valve);
    }
    return AnswerFixed(ask, kYesNo);
}

constexpr ChoiceText kTapPositions[] = {L(441), L(442)};

std::string TapStartPositionChoice(const ChoiceAsk& ask) {
    const CMultiPosValve* valve = SerialValveOf(ask.element);
    return valve != nullptr ? ValvePositions(ask, *valve) : AnswerFixed(ask, kTapPositions);
}

constexpr ChoiceText kTapKinds[] = {L(121), L(120)};
constexpr ChoiceText kTapIds[] = {Fixed("1"), Fixed("2"), Fixed("3"), Fixed("4"), Fixed("5"),
                                  Fixed("6"), Fixed("7"), Fixed("8"), Fixed("9"), Fixed("10")};

// clang-format off
constexpr ChoiceRow kTapChoices[] = {
    Row(123, ThermostatList<3>),       // "Thermostat="
    Row(134, TapSwitchChoice),         // "Switch~"
    Row(137, GasTypeList<5>),          // "GasType="
    Row(181, GasTypeList<5>),          // "GasTypeSecond="
    Row(139, RegulatorList<2>),        // "RegulatorFirst="
    Row(140, RegulatorList<2>),        // "RegulatorSecond="
    Row(166, TapStartPositionChoice),  // "StartPosition="
    Row(191, kYesNo),                  // "Prelaunch~"
    Row(194, kYesNo),                  // "NotRetToStartPos="
    Row(353, kTapKinds),               // "TapType="
    Row(367, kTapIds),                 // "NewID="
};
// clang-format on

// The flame detectors of the element's channel after "none"; an element in no channel has no list.
std::string CompensationChoice(const ChoiceAsk& ask) {
    // Choice 0 is "none" and choice n names flame detector n - 1 by its own name. An element in no
    // channel answers "0" for every request.
    CChannel* channel = ask.chrom.GetChannelByElement(ask.element->GetUniqueNumber());
    if (channel == nullptr) {
        return "0";
    }
    return AnswerCounted(ask, channel->GetFlameDetectorsCount() + 1u, [&](uint32_t n) {
        if (n == 0) {
            return RenderChoice(L(kLangNoChoice));
        }
        return NameOrZero(channel->GetFlameDetector(static_cast<uint16_t>(n - 1)), false);
    });
}

constexpr ChoiceText kInputPressures[] = {L(199), L(200)};
constexpr ChoiceText kColumnOutlets[] = {L(209), L(207), L(208), L(210), L(558)};
constexpr ChoiceText kColumnKinds[] = {L(448), L(449)};

// clang-format off
constexpr ChoiceRow kInjectorChoices[] = {
    Row(137, GasTypeList<5>),      // "GasType="
    Row(139, RegulatorList<2>),    // "RegulatorFirst="
    Row(140, RegulatorList<2>),    // "RegulatorSecond="
    Row(160, RegulatorList<1>),    // "Regulator="
    Row(175, kYesNo),              // "UseOldGasBoard="
    Row(265, kYesNo),              // "LeaklessControl="
    Row(273, kYesNo),              // "HeliumEconomy="
    Row(260, kInputPressures),     // "InputPressure="
    Row(262, kColumnOutlets),      // "ColumnOut="
    Row(264, kColumnKinds),        // "ColumnType="
    Row(269, CompensationChoice),  // "Compensation="
};
// clang-format on

struct ChoiceGroup {
    std::span<const ChoiceRow> rows;
    // applies lets a group join a chain only for some of the elements of that type.
    bool (*applies)(const CElement& element);  // null: every element the chain reaches
};

bool IsManualDevice(const CElement& element) {
    // The subtype and the dynamic type must both match; kExtDevChain relies on this to skip the
    // manual-device rows for other devices.
    return element.GetSubType() == EXT_DEV_ED && dynamic_cast<const CManualExtDev*>(&element) != nullptr;
}

constexpr ChoiceGroup kChromatographGroup{kChromatographChoices, nullptr};
constexpr ChoiceGroup kValveGroup{kValveChoices, nullptr};
constexpr ChoiceGroup kChannelGroup{kChannelChoices, nullptr};
constexpr ChoiceGroup kDetectorGroup{kDetectorChoices, nullptr};
constexpr ChoiceGroup kRegulatorGroup{kRegulatorChoices, nullptr};
constexpr ChoiceGroup kVaporizerGroup{kVaporizerChoices, nullptr};
constexpr ChoiceGroup kSingleThermGroup{kSingleThermChoices, nullptr};
constexpr ChoiceGroup kDoorGroup{kDoorChoices, nullptr};
constexpr ChoiceGroup kThermostatGroup{kThermostatChoices, nullptr};
constexpr ChoiceGroup kGasIndicatorGroup{kGasIndicatorChoices, nullptr};
constexpr ChoiceGroup kManualDeviceGroup{kManualDeviceChoices, IsManualDevice};
constexpr ChoiceGroup kTapGroup{kTapChoices, nullptr};
constexpr ChoiceGroup kInjectorGroup{kInjectorChoices, nullptr};

// clang-format off
constexpr const ChoiceGroup* kChromatographChain[] = {&kChromatographGroup, &kValveGroup, &kChannelGroup,
    &kDetectorGroup, &kRegulatorGroup, &kVaporizerGroup, &kSingleThermGroup, &kDoorGroup, &kThermostatGroup,
    &kGasIndicatorGroup};
// Each chain starts with its type's own group and then adds the groups of the chains that follow.
// When two groups share a number, the earlier group answers: on a valve, 137 takes GasTypeList<5>
// from kValveChoices, not DetectorGasChoice.
constexpr const ChoiceGroup* kValveChain[] = {&kValveGroup, &kChannelGroup, &kDetectorGroup, &kRegulatorGroup,
    &kVaporizerGroup, &kSingleThermGroup, &kDoorGroup, &kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kChannelChain[] = {&kChannelGroup, &kDetectorGroup, &kRegulatorGroup,
    &kVaporizerGroup, &kSingleThermGroup, &kDoorGroup, &kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kDetectorChain[] = {&kDetectorGroup, &kRegulatorGroup, &kVaporizerGroup,
    &kSingleThermGroup, &kDoorGroup, &kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kRegulatorChain[] = {&kRegulatorGroup, &kVaporizerGroup, &kSingleThermGroup,
    &kDoorGroup, &kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kVaporizerChain[] = {&kVaporizerGroup, &kSingleThermGroup, &kDoorGroup,
    &kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kSingleThermChain[] = {&kSingleThermGroup, &kDoorGroup, &kThermostatGroup,
    &kGasIndicatorGroup};
constexpr const ChoiceGroup* kDoorChain[] = {&kDoorGroup, &kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kThermostatChain[] = {&kThermostatGroup, &kGasIndicatorGroup};
constexpr const ChoiceGroup* kGasIndicatorChain[] = {&kGasIndicatorGroup};
// Elements that fail IsManualDevice start at the tap group, so their rows come from the tap and
// injector lists.
constexpr const ChoiceGroup* kExtDevChain[] = {&kManualDeviceGroup, &kTapGroup, &kInjectorGroup};
constexpr const ChoiceGroup* kTapChain[] = {&kTapGroup, &kInjectorGroup};
constexpr const ChoiceGroup* kInjectorChain[] = {&kInjectorGroup};

struct ChoiceChain {
    uint16_t type;
    // The groups of one chain are searched in order; the first row with the parameter's number in
    // any group answers.
    std::span<const ChoiceGroup* const> groups;
};

// In-ports and every type not named here have no lists.
constexpr ChoiceChain kChoiceChains[] = {
    {TYPE_CHROM,  kChromatographChain},
    {TYPE_CLAPAN, kValveChain},
    {TYPE_CHAN,   kChannelChain},
    {TYPE_DET,    kDetectorChain},
    {TYPE_REG,    kRegulatorChain},
    {TYPE_GC,     kRegulatorChain},
    {TYPE_VAP,    kVaporizerChain},
    {TYPE_ST,     kSingleThermChain},
    {TYPE_DOOR,   kDoorChain},
    {TYPE_THERM,  kThermostatChain},
    {TYPE_GI,     kGasIndicatorChain},
    {TYPE_ED,     kExtDevChain},
    {TYPE_TAP,    kTapChain},
    {TYPE_INJ,    kInjectorChain},
};
// clang-format on

constexpr ChoiceText kChannelNoneOrOne[] = {L(kLangNoChoice), L(kLangChannelOne)};

// "Channel=": none, then each channel; a lone thermostat and a sampler shared by all channels only none or one.
std::string ChannelChoice(const ChoiceAsk& ask) {
    const CElement& element = *ask.element;
    // These two cases offer only "none" and the single fixed channel choice, whatever the channel
    // count.
    if ((element.GetType() == TYPE_ST && element.GetSubType() == 1) ||
        (element.GetType() == TYPE_ED && element.GetSubType() == EXT_DEV_ASD)) {
        return AnswerFixed(ask, kChannelNoneOrOne);
    }
    // The count is channels plus one, for "none" at position 0. Position n is the channel word
    // followed directly by n, with no separator added.
    return AnswerCounted(ask, ask.chrom.GetChannelsCount() + 1u, [](uint32_t n) {
        if (n == 0) {
            return RenderChoice(L(kLangNoChoice));
        }
        // The c_str pointer of the temporary string is valid only until the end of this statement,
        // which is enough because RenderChoice copies it into its result there.
        return RenderChoice(L(kLangChannelWord, std::to_string(n).c_str()));
    });
}

// This number is checked before any chain, so it answers for every element type, even a type with
// no chain.
constexpr uint32_t kParamChannel = 122;

}  // namespace

std::string GetParamChoice(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t request,
                           uint32_t sub, uint32_t choice, ParamSource source) {
    CChromatograph* const chrom = panel.GetChrom();
    // A class that does not map answers "0" before the chromatograph is checked.
    const std::optional<uint32_t> mapped = GetMappedClass(addrClass);
    if (!mapped) {
        return "0";
    }
    // The three method-slot classes describe elements, so they go to the element lookup; every
    // other class uses the device table.
    switch (*mapped) {
        case METHOD_SLOT_WORK:
        case METHOD_SLOT_NEW:
        case METHOD_SLOT_CURR:
            return chrom != nullptr ? GetElementParamChoice(panel, *chrom, number, param, request, sub, choice, source)
                                    : "0";
        default:
            break;
    }
    if (chrom == nullptr) {
        return "0";
    }
    // The device lists have no element; the first row matching both the mapped class and the
    // parameter answers.
    const ChoiceAsk ask{panel, *chrom, nullptr, number, request, sub, choice};
    for (const DeviceChoiceRow& entry : kDeviceChoiceRows) {
        if (entry.addrClass == *mapped && entry.row.param == param) {
            return AnswerRow(entry.row, ask);
        }
    }
    return "0";
}

std::string GetElementParamChoice(CPanel& panel, CChromatograph& chromatograph, uint32_t number, uint32_t param,
                                  uint32_t request, uint32_t sub, uint32_t choice, ParamSource) {
    // An unknown element number answers "0" for any parameter, including the channel list.
    CElement* element = chromatograph.GetElement(number);
    if (element == nullptr) {
        return "0";
    }
    const ChoiceAsk ask{panel, chromatograph, element, number, request, sub, choice};
    if (param == kParamChannel) {
        return ChannelChoice(ask);
    }
    for (const ChoiceChain& chain : kChoiceChains) {
        if (chain.type != element->GetType()) {
            continue;
        }
        for (const ChoiceGroup* group : chain.groups) {
            if (group->applies != nullptr && !group->applies(*element)) {
                continue;
            }
            for (const ChoiceRow& row : group->rows) {
                if (row.param == param) {
                    return AnswerRow(row, ask);
                }
            }
        }
        // Only the first chain with the element's type is searched. A number found in none of its
        // groups answers "0".
        break;
    }
    return "0";
}

// Here "none" is the last choice, unlike the channel and virtual device lists. With 2 thermostats
// the count is "3", choices 0 and 1 are their panel names, and choice 2 is "none".
std::string ThermostatChoice(CPanel& panel, uint8_t subType, uint32_t request, uint32_t choice) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return "0";
    }
    const uint32_t count = chrom->GetThermostatsCountByType(subType);
    const ChoiceAsk ask{panel, *chrom, nullptr, 0, request, 0, choice};
    return AnswerCounted(ask, count + 1, [&](uint32_t i) {
        if (i == count) {
            return RenderChoice(L(kLangNoChoice));
        }
        return NameOrZero(chrom->GetThermostatByTypes(subType, static_cast<uint8_t>(i)), true);
    });
}

// Built like ThermostatChoice: the regulators of the selected kind come first and "none" is last.
std::string RegulatorChoice(CPanel& panel, uint8_t selector, uint32_t request, uint32_t choice) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return "0";
    }
    const uint32_t count = chrom->GetRegCountByTypes(selector);
    const ChoiceAsk ask{panel, *chrom, nullptr, 0, request, 0, choice};
    return AnswerCounted(ask, count + 1, [&](uint32_t i) {
        if (i == count) {
            return RenderChoice(L(kLangNoChoice));
        }
        return NameOrZero(chrom->GetRegByTypes(selector, static_cast<uint8_t>(i)), true);
    });
}

std::string GasTypeChoice(uint8_t count, uint32_t request, uint32_t choice) {
    static constexpr ChoiceText kGases[] = {L(349), L(351), L(350), L(348), L(352), L(462)};
    // Texts come from the first min(count, 6) gases, so GasTypeList<5> offers the first five,
    // while the count answer reports count itself.
    const std::span<const ChoiceText> offered(kGases, std::min<size_t>(count, std::size(kGases)));
    if (request == kChoiceReqCount) {
        return CountText(count);
    }
    if (request == kChoiceReqText && choice < offered.size()) {
        return RenderChoice(offered[choice]);
    }
    return "0";
}
