// The internal boards' parameters (classes 11-15): identity, versions, the gas boards' pressure and numbers,
// and the power module's heater map, fans and tap groups.
#include <algorithm>

#include "bus/Aux.h"
#include "bus/CreateDevice.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/LangStrings.h"
#include "params/DeviceParams.h"
#include "platform/Console.h"
#include "model/LangStringNumbers.h"

namespace {

constexpr uint32_t kFirstBoardClass = TYPE_AMP;
constexpr uint32_t kBoardClassCount = 5;  // classes 11-15
constexpr uint32_t kParamErrorDataRead = 1500;
constexpr uint32_t kParamErrorDataLoss = 1501;
constexpr uint32_t kThermsTypeNumSubs = 2 * CPowerModule::kThermChannels;
constexpr uint8_t kDefaultThermType = 11;
constexpr uint8_t kMaxThermNumber = 8;
constexpr uint8_t kMaxGasBoardNumber = 3;

struct BoardRequest {
    CPanel& panel;
    uint32_t addrClass;
    uint32_t sub;
    ParamSource source;
};

using Getter = void (*)(CDevice& board, const BoardRequest& request, std::string& out);
using Setter = void (*)(CDevice& board, const BoardRequest& request, const ParamValue& value);

// One row of the get table: what each class (11-15) renders; null leaves "0".
struct BoardGetRow {
    uint32_t param;
    Getter get[kBoardClassCount];
};

struct BoardSetRow {
    uint32_t addrClass;
    uint32_t param;
    Setter set;
};

bool IsBoardClass(uint32_t addrClass) { return addrClass >= kFirstBoardClass && addrClass < kFirstBoardClass + kBoardClassCount; }

// A sub-index beyond a byte stays out of range instead of wrapping into it.
uint8_t EntryOf(uint32_t sub) { return static_cast<uint8_t>(std::min<uint32_t>(sub, UINT8_MAX)); }

// The rows of one board kind; a board of that kind that is no such object (never made so) renders nothing.
template <typename Board, void (*F)(Board&, const BoardRequest&, std::string&)>
void Get(CDevice& board, const BoardRequest& r, std::string& out) {
    if (auto* b = dynamic_cast<Board*>(&board)) {
        F(*b, r, out);
    }
}
template <typename Board, void (*F)(Board&, const BoardRequest&, const ParamValue&)>
void Set(CDevice& board, const BoardRequest& r, const ParamValue& v) {
    if (auto* b = dynamic_cast<Board*>(&board)) {
        F(*b, r, v);
    }
}

void GetSerial(CDevice& b, const BoardRequest&, std::string& out) { out = b.GetSerialNumber(); }
void GetAddress(CDevice& b, const BoardRequest&, std::string& out) { FormatParam(out, "%d", b.GetAddress()); }
void GetUniqueNumber(CDevice& b, const BoardRequest&, std::string& out) { FormatParam(out, "%x", b.GetBoardUniqueNumber()); }
void GetSubType(CDevice& b, const BoardRequest&, std::string& out) { FormatParam(out, "%d", b.GetSubType()); }
void GetHardVersion(CDevice& b, const BoardRequest&, std::string& out) { FormatParam(out, "%d", b.GetHardVersion()); }
void GetOne(CDevice&, const BoardRequest&, std::string& out) { out.assign(1, '1'); }

// The pressure the gas board measures, with its calibration.
template <typename Board>
void GetGasPressure(Board& b, const BoardRequest&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(b.GetAtmPressure() + b.GetCalibration()));
}
template <typename Board>
void GetGasCalibration(Board& b, const BoardRequest&, std::string& out) {
    FormatParam(out, "%1.3f", static_cast<double>(b.GetCalibration()));
}
template <typename Board>
void GetBoardNumber(Board& b, const BoardRequest&, std::string& out) { FormatParam(out, "%d", b.GetBoardNumber()); }

void GetPressureMode(CFuncRegulator& b, const BoardRequest&, std::string& out) { FormatParam(out, "%d", b.GetPressureMode()); }
void GetExtraData(CPowerModule& b, const BoardRequest&, std::string& out) { FormatParam(out, "%d", b.GetExtraData()); }
void GetBackPanelFan(CPowerModule& b, const BoardRequest&, std::string& out) { FormatParam(out, "%u", b.GetBackPanelFan()); }

void GetThermsTypeNum(CPowerModule& b, const BoardRequest& r, std::string& out) {
    if (r.sub < kThermsTypeNumSubs) {
        const auto channel = static_cast<uint8_t>(r.sub / 2);
        FormatParam(out, "%d", r.sub % 2 == 0 ? b.GetThermType(channel) : b.GetThermNumber(channel));
    }
}
void GetFansConfig(CPowerModule& b, const BoardRequest& r, std::string& out) {
    if (r.sub < CPowerModule::kFans) {
        FormatParam(out, "%d", b.GetFanType(static_cast<uint8_t>(r.sub)));
    }
}
void GetTapsConfig(CPowerModule& b, const BoardRequest& r, std::string& out) { FormatParam(out, "%d", b.GetTapConfig(EntryOf(r.sub))); }

// How much of the reported version text a class shows: nothing usable up to `tooShortUpTo` characters,
// otherwise `count` characters from `from` (all the rest for npos).
struct VersionRule {
    size_t tooShortUpTo;
    size_t from;
    size_t count;
};
// clang-format off
constexpr VersionRule kVersionRules[] = {
    {14, 14, 10},                 // 11 amplifier
    {13, 13, std::string::npos},  // 12 power module
    {11, 11, 10},                 // 13 gas module
    {22, 22, 8},                  // 14 functional regulator
};
// clang-format on
constexpr VersionRule kFuncRegulatorSubType0Rule = {19, 19, 8};

void GetVersion(CDevice& b, const BoardRequest& r, std::string& out) {
    std::string text;
    if (r.addrClass == TYPE_AUX) {
        text = b.GetShortVersion();
    } else {
        VersionRule rule = kVersionRules[r.addrClass - kFirstBoardClass];
        if (r.addrClass == TYPE_FR && b.GetSubType() == 0) {
            rule = kFuncRegulatorSubType0Rule;
        }
        const std::string version = b.GetVersion();
        if (version.size() > rule.tooShortUpTo) {
            text = version.substr(rule.from, rule.count);
        }
    }
    out = text.empty() ? GetLangString(kLangNoVersion, 0) : text;
}

// clang-format off
constexpr BoardGetRow kBoardGetRows[] = {
    //        11 amplifier      12 power module                       13 gas module                                   14 functional regulator                             15 auxiliary
    {72,   {GetSerial,       GetSerial,                            GetSerial,                                      GetSerial,                                          GetSerial}},        // "SerialNumber="
    {85,   {nullptr,         nullptr,                              Get<CGasModule, GetGasPressure<CGasModule>>,    Get<CFuncRegulator, GetGasPressure<CFuncRegulator>>,    nullptr}},          // "EP"
    {86,   {nullptr,         nullptr,                              Get<CGasModule, GetGasCalibration<CGasModule>>, Get<CFuncRegulator, GetGasCalibration<CFuncRegulator>>, nullptr}},          // "Calibration="
    {365,  {GetVersion,      GetVersion,                           GetVersion,                                     GetVersion,                                         GetVersion}},       // "Version"
    {472,  {nullptr,         nullptr,                              nullptr,                                        Get<CFuncRegulator, GetPressureMode>,               nullptr}},          // "Mode~"
    {752,  {GetAddress,      GetAddress,                           GetAddress,                                     GetAddress,                                         GetAddress}},       // "Address"
    {753,  {GetUniqueNumber, GetUniqueNumber,                      GetUniqueNumber,                                GetUniqueNumber,                                    GetUniqueNumber}},  // "UniqueNumber"
    {755,  {GetSubType,      nullptr,                              nullptr,                                        nullptr,                                            nullptr}},          // "SubType"
    {756,  {nullptr,         GetHardVersion,                       GetHardVersion,                                 GetHardVersion,                                     GetHardVersion}},   // "HV"
    {773,  {nullptr,         Get<CPowerModule, GetBoardNumber<CPowerModule>>, Get<CGasModule, GetBoardNumber<CGasModule>>, Get<CFuncRegulator, GetBoardNumber<CFuncRegulator>>, nullptr}},    // "BoardNumber="
    {775,  {nullptr,         Get<CPowerModule, GetExtraData>,      nullptr,                                        nullptr,                                            nullptr}},          // "ExtraData="
    {776,  {nullptr,         Get<CPowerModule, GetThermsTypeNum>,  nullptr,                                        nullptr,                                            nullptr}},          // "ThermsTypeNum="
    {778,  {nullptr,         Get<CPowerModule, GetFansConfig>,     nullptr,                                        nullptr,                                            nullptr}},          // "FansConfig="
    {779,  {nullptr,         Get<CPowerModule, GetTapsConfig>,     nullptr,                                        nullptr,                                            nullptr}},          // "TapsConfig="
    {780,  {nullptr,         Get<CPowerModule, GetBackPanelFan>,   nullptr,                                        nullptr,                                            nullptr}},
    {1500, {GetOne,          GetOne,                               GetOne,                                         GetOne,                                             GetOne}},           // "ErrorDataRead"
    {1501, {GetOne,          GetOne,                               GetOne,                                         GetOne,                                             GetOne}},           // "ErrorDataLoss"
    {1502, {nullptr,         GetOne,                               nullptr,                                        nullptr,                                            nullptr}},          // "ErrorDoorOpened"
    {1503, {nullptr,         GetOne,                               nullptr,                                        nullptr,                                            nullptr}},          // "ErrorDoorClosed"
    {1509, {nullptr,         GetOne,                               nullptr,                                        nullptr,                                            nullptr}},          // "ErrorOvenLockOut"
};
// clang-format on

void SetExtraData(CPowerModule& b, const BoardRequest&, const ParamValue& v) {
    if (v.GetByte() <= 1) {
        b.SetExtraData(v.GetByte());
    }
}

// A type outside the map's kinds falls back to the plain heater; a number outside 1-8 is refused. The heater
// channel's thermostat then follows the map.
void SetThermsTypeNum(CPowerModule& b, const BoardRequest& r, const ParamValue& v) {
    if (r.sub >= kThermsTypeNumSubs) {
        return;
    }
    const auto channel = static_cast<uint8_t>(r.sub / 2);
    if (r.sub % 2 == 0) {
        const uint8_t type = v.GetByte();
        b.SetThermType(channel, type >= 1 && type <= kDefaultThermType ? type : kDefaultThermType);
    } else {
        const int32_t number = CPanel::IsCompClass(r.source) ? v.GetByte() : v.GetInt();
        if (number >= 1 && number <= kMaxThermNumber) {
            b.SetThermNumber(channel, static_cast<uint8_t>(number));
        }
    }
    r.panel.ConfigureHeaterChannel(channel);
    r.panel.Methods().SetRefreshNewMethod();
}

// The fans are wired alike on every power module.
void SetFansConfig(CDevice&, const BoardRequest& r, const ParamValue& v) {
    if (r.sub >= CPowerModule::kFans || r.panel.GetDeviceList() == nullptr) {
        return;
    }
    for (const auto& device : *r.panel.GetDeviceList()) {
        if (auto* module = dynamic_cast<CPowerModule*>(device.get())) {
            module->SetFanType(static_cast<uint8_t>(r.sub), v.GetByte());
        }
    }
}

// Entry n is field n mod k of group n / k, k the fields per group of the layout the board reported. The
// switch fields 0-2 take only their few values, anything else 0; the other fields are 16-bit numbers.
void SetTapsConfig(CPowerModule& b, const BoardRequest& r, const ParamValue& v) {
    const uint8_t entry = EntryOf(r.sub);
    const uint8_t k = b.HasLongTapConfig() ? CPowerModule::kTapGroupFields : CPowerModule::kShortTapGroupFields;
    const uint8_t field = entry % k;
    if (field <= 2) {
        const int32_t value = CPanel::IsCompClass(r.source) ? v.GetInt() : v.GetByte();
        const int32_t limit = field == 1 ? 3 : 2;
        b.SetTapConfig(entry, static_cast<uint16_t>(value >= 0 && value < limit ? value : 0));
    } else {
        b.SetTapConfig(entry, static_cast<uint16_t>(v.GetInt()));
    }
}

void SetGasModuleNumber(CGasModule& b, const BoardRequest& r, const ParamValue& v) {
    if (v.GetByte() > kMaxGasBoardNumber) {
        return;
    }
    b.SetBoardNumber(v.GetByte());
    platform::Con().Print("CPanel: __MoveGMBoardNumbers\n");
    r.panel.MoveGMBoardNumbers(b);
    platform::Con().Print("CPanel: 2__MoveGMBoardNumbers\n");
}

void SetFuncRegulatorNumber(CFuncRegulator& b, const BoardRequest& r, const ParamValue& v) {
    if (v.GetByte() > kMaxGasBoardNumber) {
        return;
    }
    b.SetBoardNumber(v.GetByte());
    platform::Con().Print("CPanel: TODO!!!!!!!!!!__MoveGasBoardNumbers\n");
    r.panel.MoveGasBoardNumbers(b);
    platform::Con().Print("CPanel: 2__MoveGasBoardNumbers\n");
}

// The board's firmware, by the routines the PC's commands use. A mode beyond a byte reaches no mode instead
// of wrapping onto one.
void SetProgram(CDevice& b, const BoardRequest& r, const ParamValue&) {
    r.panel.ProgramBoard(&b, EntryOf(r.sub), r.source);
}
void SetProgramFromUpload(CDevice& b, const BoardRequest& r, const ParamValue&) {
    r.panel.ProgramBoardFromUpload(&b, r.source);
}

// clang-format off
constexpr BoardSetRow kBoardSetRows[] = {
    {TYPE_PM, 751, SetProgram},                               // "PRG"
    {TYPE_PM, 758, SetProgramFromUpload},                     // "PRGPC"
    {TYPE_GM, 751, SetProgram},                               // "PRG"
    {TYPE_FR, 751, SetProgram},                               // "PRG"
    {TYPE_AUX, 751, SetProgram},                              // "PRG"
    {TYPE_GM, 758, SetProgramFromUpload},                     // "PRGPC"
    {TYPE_FR, 758, SetProgramFromUpload},                     // "PRGPC"
    {TYPE_AUX, 758, SetProgramFromUpload},                    // "PRGPC"
    {TYPE_PM, 775, Set<CPowerModule, SetExtraData>},          // "ExtraData="
    {TYPE_PM, 776, Set<CPowerModule, SetThermsTypeNum>},      // "ThermsTypeNum="
    {TYPE_PM, 778, SetFansConfig},                            // "FansConfig="
    {TYPE_PM, 779, Set<CPowerModule, SetTapsConfig>},         // "TapsConfig="
    {TYPE_GM, 773, Set<CGasModule, SetGasModuleNumber>},      // "BoardNumber="
    {TYPE_FR, 773, Set<CFuncRegulator, SetFuncRegulatorNumber>},  // "BoardNumber="
};
// clang-format on

}  // namespace

void SetBoardParam(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                   const ParamValue& value, ParamSource source) {
    CDevice* board = nullptr;
    if (addrClass == TYPE_FR) {
        // Named by component number on set, by position among its kind in the notice.
        if (number <= UINT16_MAX) {
            board = panel.GetFuncRegulatorByComp(static_cast<uint16_t>(number));
        }
        if (board == nullptr) {
            return;
        }
        panel.NotifyChanged(TYPE_FR, board->GetEqualNumber(), param, sub, 0, 0);
    } else if (addrClass == TYPE_PM || addrClass == TYPE_GM || addrClass == TYPE_AUX) {
        // The notice goes out whether or not the board exists or has the parameter.
        panel.NotifyChanged(addrClass, number, param, sub, 0, 0);
        board = panel.GetIntDeviceByEqualNumber(BoardKindOfParamClass(addrClass), number);
    }
    if (board == nullptr) {
        return;
    }
    for (const BoardSetRow& row : kBoardSetRows) {
        if (row.addrClass == addrClass && row.param == param) {
            row.set(*board, {panel, addrClass, sub, source}, value);
            return;
        }
    }
}

void GetBoardParam(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                   std::string& out) {
    if (!IsBoardClass(addrClass)) {
        return;
    }
    CDevice* board = panel.GetIntDeviceByEqualNumber(BoardKindOfParamClass(addrClass), number);
    if (board == nullptr) {
        // Without its board an amplifier answers that its data cannot be read.
        if (addrClass == TYPE_AMP && (param == kParamErrorDataRead || param == kParamErrorDataLoss)) {
            out.assign(1, '1');
        }
        return;
    }
    for (const BoardGetRow& row : kBoardGetRows) {
        if (row.param == param) {
            if (Getter get = row.get[addrClass - kFirstBoardClass]) {
                get(*board, {panel, addrClass, sub, kSourceUnit}, out);
            }
            return;
        }
    }
}
