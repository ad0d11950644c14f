// The architecture file's writer and reader: boards, heaters and chromatograph values per section, and the
// switch that allows reading it back.
#include "files/ArchitectureFile.h"

#include <utility>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "files/ArchsFolder.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/UnreadableFile.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"
#include "services/FileWriter.h"

// Reads a parameter as text through the unit-sourced GetParametr path. Number 0 addresses the
// chromatograph and any other number an element by its unique number; sub selects an entry, such
// as the ComPorts port index.
std::string ArchsParamText(CPanel& panel, uint32_t number, uint32_t param, uint32_t sub) {
    std::string out;
    GetParametr(panel, 0, number, param, sub, out, kSourceUnit);
    return out;
}

namespace {

// The reader reads 1.ini only while the key in the switch file is not 0.
constexpr const char* kArchFile = "/mnt/mmc/Archs/1.ini";
constexpr const char* kArchSwitchFile = "/mnt/mmc/Archs/2.ini";
constexpr const char* kArchSwitchKey = "ConfigReadingEnable";

// The chromatograph's parameters kept in [CHROM] beside its own counts and offsets.
constexpr uint32_t kParamComPorts = 95;
constexpr uint32_t kParamDACChecking = 96;
constexpr uint32_t kParamDACValue = 97;
constexpr uint32_t kParamMaxCompConnections = 107;
constexpr uint32_t kParamPressUnits = 108;
constexpr uint32_t kParamProgBaudRate = 111;
constexpr uint32_t kParamModel = 113;
// Written as ComPorts0 to ComPorts2, each index passed on as the parameter's sub.
constexpr uint32_t kComPortKeys = 3;
// Detector and thermostat parameters.
constexpr uint32_t kParamBoardUnique = 136;
constexpr uint32_t kParamPidType = 153;
constexpr uint32_t kParamDetectorNumber = 159;
constexpr uint32_t kParamKoefProp = 628;
constexpr uint32_t kParamKoefInt = 629;
constexpr uint32_t kParamKoefDiff = 630;
constexpr uint32_t kParamHeaterPower = 631;
constexpr uint32_t kParamPowerLimit = 632;
constexpr uint32_t kParamPhysWithBoard = 636;
constexpr uint32_t kParamEnableHighMaxTemp = 649;
constexpr uint32_t kParamMinDestTemp = 653;
// Detector subtypes with a PIDType: FID, NPD and PID.
constexpr uint16_t kLastPidTypeSubtype = 2;
// The heater map's kinds and numbers as the power module's parameters accept them.
constexpr uint8_t kArchDefaultThermType = 11;
constexpr uint8_t kArchMaxThermNumber = 8;
constexpr uint32_t kTapConfigEntries = 48;

// Keeps three decimals: 0.12345 is written as 0.123, so a calibration read back can differ from
// the one held past the third place.
std::string ArchFixed3(double value) {
    std::string out;
    return FormatParam(out, "%1.3f", value);
}

// ---- writing ----

void WriteArchChrom(IniWriter& w, CChromatograph& chrom, CPanel& panel) {
    w.Section("CHROM");
    w.Number("ChanCount", chrom.GetChannelsCount());
    w.Number("DataSaveEnable", chrom.GetDataSaveEnable());
    w.Number("TransPower", chrom.GetTransPower());
    for (uint32_t port = 0; port < kComPortKeys; ++port) {
        w.Key("ComPorts" + std::to_string(port), ArchsParamText(panel, 0, kParamComPorts, port));
    }
    w.Key("DACChecking", ArchsParamText(panel, 0, kParamDACChecking));
    w.Key("DACValue", ArchsParamText(panel, 0, kParamDACValue));
    w.Key("MaxCompConnections", ArchsParamText(panel, 0, kParamMaxCompConnections));
    w.Key("PressureUnits", ArchsParamText(panel, 0, kParamPressUnits));
    w.Key("ProgrammBoudRate", ArchsParamText(panel, 0, kParamProgBaudRate));
    // Only the ambient temperature offset is kept here; the pressure offset is rebuilt on read
    // from the gas boards' calibrations.
    w.Key("TempCalibration", ArchFixed3(chrom.GetAmbientStore().GetTemperatureOffset()));
    w.Key("Model", ArchsParamText(panel, 0, kParamModel));
    w.End();
}

// Three passes over the device list write all gas modules, then function regulators, then power
// modules, so sections group by kind whatever the list's order. A board must both cast and carry
// the matching type to be written.
void WriteArchBoards(IniWriter& w, const DeviceList& devices) {
    for (const auto& device : devices) {
        if (auto* gm = dynamic_cast<CGasModule*>(device.get()); gm != nullptr && gm->GetType() == kBoardGasModule) {
            w.Section("GASMODULE");
            w.Unsigned("UniqueNumber", gm->GetBoardUniqueNumber());
            w.Number("BoardNumber", gm->GetBoardNumber());
            w.Key("Calibration", ArchFixed3(gm->GetCalibration()));
            w.End();
        }
    }
    // The calibration of each gas-board number 0 and 1 is kept once more, from the first board of that number.
    bool moduleWritten[2] = {false, false};
    for (const auto& device : devices) {
        auto* fr = dynamic_cast<CFuncRegulator*>(device.get());
        if (fr == nullptr || fr->GetType() != kBoardFuncRegulator) {
            continue;
        }
        w.Section("FUNCREGULATOR");
        w.Unsigned("UniqueNumber", fr->GetBoardUniqueNumber());
        w.Number("BoardNumber", fr->GetBoardNumber());
        w.Key("Calibration", ArchFixed3(fr->GetCalibration()));
        w.End();
        const uint8_t number = fr->GetBoardNumber();
        // For example, regulators numbered 1, 0 and 1 write FUNCREGMODULE for 1 from the first and
        // for 0 from the second, and the third adds none; numbers 2 and up never get one.
        if (number < 2 && !moduleWritten[number]) {
            moduleWritten[number] = true;
            w.Section("FUNCREGMODULE");
            w.Number("BoardNumber", number);
            w.Key("Calibration", ArchFixed3(fr->GetCalibration()));
            w.End();
        }
    }
    for (const auto& device : devices) {
        auto* pm = dynamic_cast<CPowerModule*>(device.get());
        if (pm == nullptr || pm->GetType() != kBoardPowerModule) {
            continue;
        }
        w.Section("POWERMODULE");
        w.Unsigned("UniqueNumber", pm->GetBoardUniqueNumber());
        w.Number("BoardNumber", pm->GetBoardNumber());
        for (uint8_t channel = 0; channel < CPowerModule::kThermChannels; ++channel) {
            w.Number("ThermType" + std::to_string(channel), pm->GetThermType(channel));
            w.Number("ThermNumber" + std::to_string(channel), pm->GetThermNumber(channel));
        }
        // All 48 tap entries are written whether the module uses long or short tap groups.
        for (uint8_t entry = 0; entry < kTapConfigEntries; ++entry) {
            w.Number("TapConfig" + std::to_string(entry), pm->GetTapConfig(entry));
        }
        for (uint8_t fan = 0; fan < CPowerModule::kFans; ++fan) {
            w.Number("FanConfig" + std::to_string(fan), pm->GetFanType(fan));
        }
        w.Number("ExtraData", pm->GetExtraData());
        w.End();
    }
}

void WriteArchElements(IniWriter& w, CChromatograph& chrom, CPanel& panel) {
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector* detector = chrom.GetDetector(i);
        if (detector == nullptr) {
            continue;
        }
        // Through CElement this is the element's own unique number, which addresses its
        // parameters; CDetector's own GetUniqueNumber gives its board's.
        const uint32_t number = static_cast<CElement&>(*detector).GetUniqueNumber();
        w.Section("DETECTOR");
        w.Key("UniqueNumber", ArchsParamText(panel, number, kParamBoardUnique));
        // PIDType only for subtypes 0 to 2; other detectors have no such key.
        if (detector->GetSubType() <= kLastPidTypeSubtype) {
            w.Key("PIDType", ArchsParamText(panel, number, kParamPidType));
        }
        w.Key("Number", ArchsParamText(panel, number, kParamDetectorNumber));
        w.End();
    }
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom.GetThermostat(i);
        if (thermostat == nullptr) {
            continue;
        }
        const uint32_t number = thermostat->GetUniqueNumber();
        w.Section("THERMOSTAT");
        w.Key("PhysicalNumberWithBoard", ArchsParamText(panel, number, kParamPhysWithBoard));
        w.Key("HeaterPower", ArchsParamText(panel, number, kParamHeaterPower));
        w.Key("PowerLimit", ArchsParamText(panel, number, kParamPowerLimit));
        w.Key("EnableHighMaxTemp", ArchsParamText(panel, number, kParamEnableHighMaxTemp));
        w.Key("MinDestTemp", ArchsParamText(panel, number, kParamMinDestTemp));
        w.Key("KPRO", ArchsParamText(panel, number, kParamKoefProp));
        w.Key("KINT", ArchsParamText(panel, number, kParamKoefInt));
        w.Key("KDIFF", ArchsParamText(panel, number, kParamKoefDiff));
        w.End();
    }
}

// ---- reading ----

enum class ArchSection { Other, Chrom, GasModule, FuncRegulator, FuncRegModule, PowerModule, Detector, Thermostat };

// The match is exact. Any other name, ARCH included, maps to Other, whose keys the reader drops.
ArchSection ArchSectionOf(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        ArchSection section;
    } kSections[] = {
        {"CHROM", ArchSection::Chrom},
        {"GASMODULE", ArchSection::GasModule},
        {"FUNCREGULATOR", ArchSection::FuncRegulator},
        {"FUNCREGMODULE", ArchSection::FuncRegModule},
        {"POWERMODULE", ArchSection::PowerModule},
        {"DETECTOR", ArchSection::Detector},
        {"THERMOSTAT", ArchSection::Thermostat},
    };
    for (const auto& row : kSections) {
        if (row.name == name) {
            return row.section;
        }
    }
    return ArchSection::Other;
}

// A real value the way the calibrations read it; nothing for a text that is no finite number.
std::optional<float> ArchReal(std::string_view value) {
    return ParamValue::Text(value).GetFloat();
}

// Reads the file one line at a time and tracks the current section. A header resets that section
// kind's found element, and every later key goes to the current section's handler. In each section
// the locating key (UniqueNumber, PhysicalNumberWithBoard or BoardNumber) must come before the
// keys it governs; keys before it, or after a lookup that found nothing, are dropped.
class ArchReader {
public:
    ArchReader(CChromatograph& chrom, CPanel& panel, uint32_t board) : chrom_(chrom), panel_(panel), board_(board) {}

    void Line(std::string_view line) {
        std::string_view key;
        std::string_view value;
        // A line is tried as key=value first and as a header only if that fails; a line that is
        // neither is ignored.
        if (IniParseKeyValue(line, key, value)) {
            Key(key, value);
            return;
        }
        std::string_view name;
        if (IniParseSection(line, name)) {
            // An unknown header sets Other, so its keys are skipped until the next known header.
            section_ = ArchSectionOf(name);
            switch (section_) {
            case ArchSection::GasModule: gasModule_ = nullptr; break;
            case ArchSection::FuncRegulator: funcRegulator_ = nullptr; break;
            case ArchSection::FuncRegModule: moduleNumber_ = kNoModule; break;
            case ArchSection::PowerModule: powerModule_ = nullptr; break;
            case ArchSection::Detector: detector_ = nullptr; break;
            case ArchSection::Thermostat: thermostat_ = nullptr; break;
            default: break;
            }
        }
    }

private:
    // board_ 0 is a full read. With board_ 7, only entries whose board unique number is 7 are
    // applied.
    bool ForThisRead(uint32_t boardUnique) const { return board_ == 0 || board_ == boardUnique; }

    template <typename Board>
    Board* FindBoard(uint16_t kind, std::string_view value) const {
        // The value passes through ArchsLowWord before the compare. The first device of that kind
        // with that number is taken, and a failed cast gives null just as no match does.
        const uint32_t unique = ArchsLowWord(value);
        if (DeviceList* devices = panel_.GetDeviceList()) {
            for (const auto& device : *devices) {
                if (device->GetType() == kind && device->GetBoardUniqueNumber() == unique) {
                    return dynamic_cast<Board*>(device.get());
                }
            }
        }
        return nullptr;
    }

    // Number 0 addresses the chromatograph, as in ArchsParamText; both setters pass the value as
    // unit-sourced.
    void SetChromParam(uint32_t param, uint32_t sub, const ParamValue& value) {
        SetParametr(panel_, 0, 0, param, sub, value, kSourceUnit);
    }
    void SetElementParam(uint32_t number, uint32_t param, const ParamValue& value) {
        SetParametr(panel_, 0, number, param, 0, value, kSourceUnit);
    }

    void Key(std::string_view key, std::string_view value) {
        switch (section_) {
        case ArchSection::Chrom: ChromKey(key, value); break;
        case ArchSection::GasModule: GasModuleKey(key, value); break;
        case ArchSection::FuncRegulator: FuncRegulatorKey(key, value); break;
        case ArchSection::FuncRegModule: FuncRegModuleKey(key, value); break;
        case ArchSection::PowerModule: PowerModuleKey(key, value); break;
        case ArchSection::Detector: DetectorKey(key, value); break;
        case ArchSection::Thermostat: ThermostatKey(key, value); break;
        case ArchSection::Other: break;
        }
    }

    // The instrument's own settings belong to no board: only a read of every board applies them.
    void ChromKey(std::string_view key, std::string_view value) {
        if (board_ != 0) {
            return;
        }
        uint32_t port = 0;
        if (key == "ChanCount") {
            // Like every CHROM key, it applies in file order, so a key repeated later in the
            // section overrides the earlier one.
            panel_.SetChannelCount(IniByteValue(value));
        } else if (key == "DataSaveEnable") {
            chrom_.SetDataSaveEnable(IniByteValue(value));
        } else if (key == "TransPower") {
            // The budget as it was saved, even below the heaters' sum: the file is the unit's own record.
            chrom_.SetTransPower(static_cast<uint16_t>(IniNumber(value)));
        } else if (IniEntryIndex(key, "ComPorts", port)) {
            SetChromParam(kParamComPorts, port, ParamValue::Byte(IniByteValue(value)));
        } else if (key == "DACChecking") {
            SetChromParam(kParamDACChecking, 0, ParamValue::Byte(IniByteValue(value)));
        } else if (key == "DACValue") {
            SetChromParam(kParamDACValue, 0, ParamValue::Text(value));
        } else if (key == "MaxCompConnections") {
            SetChromParam(kParamMaxCompConnections, 0, ParamValue::Text(value));
        } else if (key == "PressureUnits") {
            SetChromParam(kParamPressUnits, 0, ParamValue::Byte(IniByteValue(value)));
        } else if (key == "ProgrammBoudRate") {
            SetChromParam(kParamProgBaudRate, 0, ParamValue::Byte(IniByteValue(value)));
        } else if (key == "TempCalibration") {
            // A TempCalibration that is no finite number leaves the held offset unchanged.
            if (const std::optional<float> offset = ArchReal(value)) {
                chrom_.GetAmbientStore().SetTemperatureOffset(*offset);
            }
        } else if (key == "Model") {
            SetChromParam(kParamModel, 0, ParamValue::Byte(IniByteValue(value)));
        }
    }

    void GasModuleKey(std::string_view key, std::string_view value) {
        // UniqueNumber picks the module for the keys that follow; if none matches, the rest of the
        // section is skipped.
        if (key == "UniqueNumber") {
            gasModule_ = FindBoard<CGasModule>(kBoardGasModule, value);
            return;
        }
        if (gasModule_ == nullptr || !ForThisRead(gasModule_->GetBoardUniqueNumber())) {
            return;
        }
        if (key == "BoardNumber") {
            // Each BoardNumber key renumbers the module and calls MoveGMBoardNumbers for it right
            // away.
            gasModule_->SetBoardNumber(IniByteValue(value));
            platform::Con().Print("Run MoveGMBoardNumbers arch\n");
            panel_.MoveGMBoardNumbers(*gasModule_);
            platform::Con().Print("Finish MoveGMBoardNumbers arch\n");
        } else if (key == "Calibration") {
            if (const std::optional<float> offset = ArchReal(value)) {
                gasModule_->SetCalibration(*offset);
                // The calibration becomes the ambient pressure offset only while
                // IsPressureSensorElsewhere is 0. The value is read back from the module after it
                // is set.
                if (gasModule_->IsPressureSensorElsewhere() == 0) {
                    chrom_.GetAmbientStore().SetPressureOffset(gasModule_->GetCalibration());
                }
            }
        }
    }

    void FuncRegulatorKey(std::string_view key, std::string_view value) {
        if (key == "UniqueNumber") {
            funcRegulator_ = FindBoard<CFuncRegulator>(kBoardFuncRegulator, value);
            return;
        }
        if (funcRegulator_ == nullptr || !ForThisRead(funcRegulator_->GetBoardUniqueNumber())) {
            return;
        }
        if (key == "BoardNumber") {
            funcRegulator_->SetBoardNumber(IniByteValue(value));
            panel_.MoveGasBoardNumbers(*funcRegulator_);
        } else if (key == "Calibration") {
            if (const std::optional<float> offset = ArchReal(value)) {
                funcRegulator_->SetCalibration(*offset);
                // A function regulator's calibration always becomes the pressure offset, so with
                // several of them the last one read decides.
                chrom_.GetAmbientStore().SetPressureOffset(funcRegulator_->GetCalibration());
            }
        }
    }

    // A gas board's calibration by its number: every board of that number takes it, whichever board is read.
    void FuncRegModuleKey(std::string_view key, std::string_view value) {
        if (key == "BoardNumber") {
            const std::optional<uint8_t> number = IniByteValue(value);
            // A BoardNumber that gives no byte leaves the module unset, so the section's
            // Calibration is ignored.
            moduleNumber_ = number ? static_cast<int>(*number) : kNoModule;
            return;
        }
        const std::optional<float> offset = key == "Calibration" ? ArchReal(value) : std::nullopt;
        // Calibration must come after BoardNumber in the section, because the header reset the
        // number. A value that is no finite number changes nothing.
        if (moduleNumber_ == kNoModule || !offset || panel_.GetDeviceList() == nullptr) {
            return;
        }
        for (const auto& device : *panel_.GetDeviceList()) {
            auto* fr = dynamic_cast<CFuncRegulator*>(device.get());
            if (fr != nullptr && fr->GetType() == kBoardFuncRegulator && fr->GetBoardNumber() == moduleNumber_) {
                fr->SetCalibration(*offset);
                // Every matching regulator overwrites the pressure offset, so the last one in the
                // device list decides.
                chrom_.GetAmbientStore().SetPressureOffset(fr->GetCalibration());
            }
        }
    }

    // The heater map, fans and extra data go to the section's own module, so two modules keep theirs apart;
    // values are taken as the module's parameters take them.
    void PowerModuleKey(std::string_view key, std::string_view value) {
        if (key == "UniqueNumber") {
            powerModule_ = FindBoard<CPowerModule>(kBoardPowerModule, value);
            return;
        }
        if (powerModule_ == nullptr || !ForThisRead(powerModule_->GetBoardUniqueNumber())) {
            return;
        }
        CPowerModule& pm = *powerModule_;
        uint32_t index = 0;
        if (key == "BoardNumber") {
            pm.SetBoardNumber(IniByteValue(value));
            panel_.PairPowerModuleNumbers(pm);
        } else if (IniEntryIndex(key, "ThermType", index)) {
            if (index < CPowerModule::kThermChannels) {
                const uint8_t type = IniByteValue(value);
                pm.SetThermType(static_cast<uint8_t>(index),
                                type >= 1 && type <= kArchDefaultThermType ? type : kArchDefaultThermType);
                HeaterMapChanged(static_cast<uint8_t>(index));
            }
        } else if (IniEntryIndex(key, "ThermNumber", index)) {
            const long number = IniNumber(value);
            // A ThermNumber of 0 or 9 is dropped without any change, unlike a ThermType, which
            // falls back to 11.
            if (index < CPowerModule::kThermChannels && number >= 1 && number <= kArchMaxThermNumber) {
                pm.SetThermNumber(static_cast<uint8_t>(index), static_cast<uint8_t>(number));
                HeaterMapChanged(static_cast<uint8_t>(index));
            }
        } else if (IniEntryIndex(key, "TapConfig", index)) {
            if (index < kTapConfigEntries) {
                TapConfig(pm, static_cast<uint8_t>(index), static_cast<uint16_t>(IniNumber(value)));
            }
        } else if (IniEntryIndex(key, "FanConfig", index)) {
            if (index < CPowerModule::kFans) {
                pm.SetFanType(static_cast<uint8_t>(index), IniByteValue(value));
            }
        } else if (key == "ExtraData") {
            // ExtraData takes only 0 or 1; a larger value is ignored.
            if (const uint8_t extra = IniByteValue(value); extra <= 1) {
                pm.SetExtraData(extra);
            }
        }
    }

    // The thermostat elements follow the heater map of the power module the unit works with.
    void HeaterMapChanged(uint8_t channel) {
        // Only changes to the first power module in the device list reconfigure heater channels; a
        // later module's map is stored on the module but not applied.
        if (powerModule_ == FirstPowerModule()) {
            panel_.ConfigureHeaterChannel(channel);
        }
    }
    const CDevice* FirstPowerModule() const {
        if (const DeviceList* devices = panel_.GetDeviceList()) {
            for (const auto& device : *devices) {
                if (device->GetType() == kBoardPowerModule) {
                    return device.get();
                }
            }
        }
        return nullptr;
    }

    // A tap group's fields count only while its first field says the group is in use; the switch fields take
    // only their few values.
    static void TapConfig(CPowerModule& pm, uint8_t entry, uint16_t v) {
        // With k fields per group, entry e is field e % k of the group that starts at e - e % k;
        // for example, entry 2k + 1 is field 1 of the group at 2k.
        const uint8_t k = pm.HasLongTapConfig() ? CPowerModule::kTapGroupFields : CPowerModule::kShortTapGroupFields;
        const uint8_t field = entry % k;
        const uint8_t first = static_cast<uint8_t>(entry - field);
        if (field == 0) {
            // Field 0 takes 0 or 1, and anything else is stored as 0.
            pm.SetTapConfig(entry, v < 2 ? v : 0);
            return;
        }
        // The group's first field must already be 1 for its later fields to apply, so it must come
        // earlier in the file, as it does when written in index order.
        if (pm.GetTapConfig(first) != 1) {
            return;
        }
        if (field == 1) {
            // Field 1 takes 0 to 2 and field 2 takes 0 or 1, with out-of-range values stored as 0;
            // later fields are stored as given.
            pm.SetTapConfig(entry, v < 3 ? v : 0);
        } else if (field == 2) {
            pm.SetTapConfig(entry, v < 2 ? v : 0);
        } else {
            pm.SetTapConfig(entry, v);
        }
    }

    void DetectorKey(std::string_view key, std::string_view value) {
        if (key == "UniqueNumber") {
            detector_ = chrom_.GetDetectorByBoardUniqueNumber(ArchsLowWord(value));
            return;
        }
        // The detector's own GetUniqueNumber is its board's number, which is the one ForThisRead
        // compares.
        if (detector_ == nullptr || !ForThisRead(detector_->GetUniqueNumber())) {
            return;
        }
        const uint32_t number = static_cast<CElement&>(*detector_).GetUniqueNumber();
        if (key == "PIDType") {
            SetElementParam(number, kParamPidType, ParamValue::Byte(IniByteValue(value)));
        } else if (key == "Number") {
            SetElementParam(number, kParamDetectorNumber, ParamValue::Text(value));
        }
    }

    // The regulation coefficients are written for people only: the unit keeps its own.
    void ThermostatKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumberWithBoard") {
            // The thermostat is found by its physical number with board, and keys that come before
            // this one are dropped.
            thermostat_ = chrom_.GetThermByPhysNumberWithBoard(static_cast<uint16_t>(IniNumber(value)));
            return;
        }
        if (thermostat_ == nullptr || !ForThisRead(thermostat_->GetBoardUniqueNumber())) {
            return;
        }
        const uint32_t number = thermostat_->GetUniqueNumber();
        if (key == "HeaterPower") {
            SetElementParam(number, kParamHeaterPower, ParamValue::Text(value));
        } else if (key == "PowerLimit") {
            SetElementParam(number, kParamPowerLimit, ParamValue::Text(value));
        } else if (key == "EnableHighMaxTemp") {
            SetElementParam(number, kParamEnableHighMaxTemp, ParamValue::Byte(IniByteValue(value)));
        } else if (key == "MinDestTemp") {
            SetElementParam(number, kParamMinDestTemp, ParamValue::Text(value));
        }
    }

    CChromatograph& chrom_;
    CPanel& panel_;
    // 0 for a full read; otherwise the board unique number whose entries are applied.
    const uint32_t board_;
    ArchSection section_ = ArchSection::Other;
    CGasModule* gasModule_ = nullptr;
    CFuncRegulator* funcRegulator_ = nullptr;
    // The module named by the section's "Number" key; a plain int, as GCC misreads an optional byte here.
    static constexpr int kNoModule = -1;
    int moduleNumber_ = kNoModule;
    CPowerModule* powerModule_ = nullptr;
    CDetector* detector_ = nullptr;
    CThermostat* thermostat_ = nullptr;
};

}  // namespace

// The whole text is built in memory and written in one call. With no chromatograph, done gets
// false and nothing is written; the board sections are left out when there is no device list.
bool SaveArchitecture(const platform::FileSystem& files, CPanel& panel, SaveDone done) {
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr) {
        platform::Con().Print("Architecture don't saved: Data empty\n");
        if (done) {
            done(false);
        }
        return false;
    }
    IniWriter w;
    w.Section("ARCH");
    // The reader accepts ARCH as a section (IsArchSection), but its keys map to Other and go
    // nowhere.
    w.Key("Name", "1.ini");
    w.End();
    WriteArchChrom(w, *chrom, panel);
    if (const DeviceList* devices = panel.GetDeviceList()) {
        WriteArchBoards(w, *devices);
    }
    WriteArchElements(w, *chrom, panel);
    return WriteIniFile(files, panel, kArchsDir, kArchFile, w.Text(), kArchsFileNotOpened, 0664, std::move(done));
}

bool SaveConfigReadingEnable(const platform::FileSystem& files, const CPanel& panel, SaveDone done) {
    // A single key line and a blank line; unlike the architecture file, no notice is passed for a
    // file that fails to open.
    return WriteIniFile(files, panel, kArchsDir, kArchSwitchFile,
                        std::string(kArchSwitchKey) + "=" +
                            std::to_string(panel.Settings().GetConfigReadingEnable()) + "\n\n",
                        nullptr, 0664, std::move(done));
}

namespace {

// The switch as its file sets it (the last key there), else as the unit holds it.
uint8_t ArchSwitchValue(const UnitFileRead& switchFile, uint8_t current) {
    // A switch file that was not read keeps the value the unit holds.
    if (switchFile.read) {
        for (std::string_view line : IniSplitLines(switchFile.content)) {
            std::string_view key;
            std::string_view value;
            if (IniParseKeyValue(line, key, value) && key == kArchSwitchKey) {
                current = IniByteValue(value);
            }
        }
    }
    return current;
}

// ARCH plus the seven sections ArchReader knows are the names passed to SetAsideIfUnreadable.
bool IsArchSection(std::string_view name) { return name == "ARCH" || ArchSectionOf(name) != ArchSection::Other; }

// While the switch lets "1.ini" be read, tells and sets it aside as SetAsideIfUnreadable does; whether it is to be
// listed as unreadable.
bool SetAsideUnreadableArchFile(const platform::FileSystem& files, UnreadStateFiles& unread,
                                const UnitFileRead& switchFile, const UnitFileRead& archFile, uint8_t switchNow) {
    // With the switch at 0, the file is neither checked nor set aside, so a file that stays off is
    // never reported.
    return ArchSwitchValue(switchFile, switchNow) != 0 &&
           SetAsideIfUnreadable(files, unread, kArchFile, archFile, IsArchSection);
}

// `unreadable`: "1.ini" gave nothing to read that the user must hear of (SetAsideIfUnreadable); the unit keeps its
// defaults.
bool ApplyArchitectureTexts(const UnitFileRead& switchFile, const UnitFileRead& archFile, bool unreadable,
                            CChromatograph& chromatograph, CPanel& panel, uint32_t board) {
    // The switch from its file is stored in the settings first, so it sticks even when 1.ini is
    // missing or unreadable.
    panel.Settings().SetConfigReadingEnable(ArchSwitchValue(switchFile, panel.Settings().GetConfigReadingEnable()));
    if (panel.Settings().GetConfigReadingEnable() == 0) {
        return false;
    }
    if (!archFile.read) {
        platform::Con().Print("fopen error\n");
    }
    // An unreadable file is listed in the status and then not applied; a file that is merely
    // missing is only printed.
    if (unreadable) {
        panel.Status().AddUnreadableFile(kArchFile);
    }
    if (!archFile.read || unreadable) {
        return false;
    }
    // Lines are applied in file order. True means the file was read and applied, not that any key
    // matched.
    ArchReader reader(chromatograph, panel, board);
    for (std::string_view line : IniSplitLines(archFile.content)) {
        reader.Line(line);
    }
    return true;
}

}  // namespace

// Reads both files on the calling thread and then applies them at once; the off-lock variant below
// splits these two steps.
bool ReadArchitectureFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel,
                          uint32_t board) {
    const UnitFileRead switchFile = ReadUnitFileWithReason(files, kArchSwitchFile);
    const UnitFileRead archFile = ReadUnitFileWithReason(files, kArchFile);
    const bool unreadable = SetAsideUnreadableArchFile(files, panel.GetUnreadStateFiles(), switchFile, archFile,
                                                       panel.Settings().GetConfigReadingEnable());
    return ApplyArchitectureTexts(switchFile, archFile, unreadable, chromatograph, panel, board);
}

// The first callable reads the files and sets aside through the file writer; the second applies
// the results. The shared pointers keep the results alive between the two. The switch value is
// taken when the work is queued, while the apply step reads the setting again.
void ReadArchitectureFileOffLock(CPanel& panel, uint32_t board) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        return;
    }
    auto switchFile = std::make_shared<UnitFileRead>();
    auto archFile = std::make_shared<UnitFileRead>();
    auto unreadable = std::make_shared<bool>(false);
    panel.GetFileWriter().Run(
        [files, &unread = panel.GetUnreadStateFiles(), switchFile, archFile, unreadable,
         switchNow = panel.Settings().GetConfigReadingEnable()] {
            *switchFile = ReadUnitFileWithReason(*files, kArchSwitchFile);
            *archFile = ReadUnitFileWithReason(*files, kArchFile);
            *unreadable = SetAsideUnreadableArchFile(*files, unread, *switchFile, *archFile, switchNow);
        },
        [&panel, board, switchFile, archFile, unreadable] {
            // The chromatograph is looked up again at apply time; if there is none by then,
            // nothing is applied.
            if (CChromatograph* chromatograph = panel.GetChrom()) {
                ApplyArchitectureTexts(*switchFile, *archFile, *unreadable, *chromatograph, panel, board);
            }
        });
}
