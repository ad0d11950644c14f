// A method file's text: the sections of every element written and applied through their parameters.
#include "files/MethodFormat.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/MethodParams.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "services/NameDictionary.h"

namespace {

// Parameter numbers of the method keys.
constexpr uint32_t kParamSwitch = 134;
constexpr uint32_t kParamBoardUniqueNumber = 136;
constexpr uint32_t kParamSwitchingsCount = 165;
constexpr uint32_t kParamPhysicalNumber = 190;
constexpr uint32_t kParamPrelaunch = 191;
constexpr uint32_t kParamAnalysisTime = 203;
constexpr uint32_t kParamWaitingTime = 204;
constexpr uint32_t kParamBlowing = 210;
constexpr uint32_t kParamEquilibrTime = 214;
constexpr uint32_t kParamSplitMode = 285;
constexpr uint32_t kParamGasSaver = 286;
constexpr uint32_t kParamSeptumPurge = 290;
constexpr uint32_t kParamSampleVolume = 292;
constexpr uint32_t kParamSolventType = 293;
constexpr uint32_t kParamCountIsoBar = 466;
constexpr uint32_t kParamCountIsoBarSecond = 467;
constexpr uint32_t kParamCountIsoBarThird = 468;
constexpr uint32_t kParamIsoBar = 469;
constexpr uint32_t kParamIsoBarSecond = 470;
constexpr uint32_t kParamIsoBarThird = 471;
constexpr uint32_t kParamMode = 472;
constexpr uint32_t kParamCountIsoTherm = 504;
constexpr uint32_t kParamIsoTherm = 505;
constexpr uint32_t kParamPhysNumberWithBoard = 636;

// A tap of this virtual type has three fields per switching, the others two.
constexpr uint8_t kThreeFieldTapType = 100;
constexpr uint8_t kGasIndicatorWritten = 1;
constexpr uint8_t kSwitchingDetector = 2;
constexpr uint8_t kSplitInjector = 1;

// The section of a single thermostat by its subtype; any other subtype is "SINGLETHERM".
constexpr std::array<const char*, 5> kSingleThermSections = {
    "SINGLETHERM",  // 0
    "COLUMN",       // 1
    "TRANSLINE",    // 2
    "METANATOR",    // 3
    "EXTRACOLUMN",  // 4
};

// The regulator's three programmes: count key, entry key and their parameters, and the prelaunch key of the
// gas channel of the same index.
struct RegulatorProgram {
    const char* countKey;
    const char* entryKey;
    uint32_t countParam;
    uint32_t entryParam;
    const char* prelaunchKey;
};
constexpr std::array<RegulatorProgram, CBasePress::kGasChannelCount> kRegulatorPrograms = {{
    {"IsoBarsFirstCount", "IsoBarFirst", kParamCountIsoBar, kParamIsoBar, "PrelaunchFirst"},
    {"IsoBarsSecondCount", "IsoBarSecond", kParamCountIsoBarSecond, kParamIsoBarSecond, "PrelaunchSecond"},
    {"IsoBarsThirdCount", "IsoBarThird", kParamCountIsoBarThird, kParamIsoBarThird, "PrelaunchThird"},
}};

// A programme's entry count field by field: 16 bits of the count parameter's text.
uint16_t CountOf(const std::string& text) { return static_cast<uint16_t>(IniNumber(text)); }

// The number parameters address an element by. Detectors and regulators also carry their board's unique
// number under the same name, which is not it.
uint32_t ElementNumber(const CElement& element) { return element.GetUniqueNumber(); }

uint16_t VirtualTypeNumber(uint8_t type, uint8_t number) { return static_cast<uint16_t>(type * 256 + number); }

// The shared writer with the method file's values: each read through parameter access from the slot saved.
class Writer : public IniWriter {
public:
    Writer(MethodParams& params, uint8_t slot) : params_(params), slot_(slot) {}
    // The parameter's text from the saved slot, or from slot 0 where `work` says so.
    std::string Get(uint32_t number, uint32_t param, uint32_t sub = 0, bool work = false) {
        return params_.Get({work ? uint32_t{METHOD_SLOT_WORK} : slot_, number, param, sub});
    }
    void Param(const std::string& key, uint32_t number, uint32_t param, bool work = false) {
        Key(key, Get(number, param, 0, work));
    }
    // Entries 0 ... count - 1 of a programme, each under its key with the entry index appended.
    void Entries(const std::string& key, uint32_t number, uint32_t param, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            Key(key + std::to_string(i), Get(number, param, i));
        }
    }
    uint8_t Slot() const { return slot_; }

private:
    MethodParams& params_;
    uint8_t slot_;
};

void WriteSwitcher(Writer& w, uint32_t number, const CSwitcher& switcher) {
    w.Param("SwitchCount", number, kParamSwitchingsCount);
    w.Entries("Switch", number, kParamSwitch, 2u * switcher.GetSwitchingsCount(w.Slot()));
}

// One section for each of the channels: its start number and its times.
void WriteChannelSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        CChannel& channel = chrom.GetChannel(i);
        const uint32_t n = ElementNumber(channel);
        w.Section("CHANNEL");
        w.Number("StartNumber", channel.GetStartNumber());
        w.Param("AnalysisTime", n, kParamAnalysisTime);
        w.Param("WaitingTime", n, kParamWaitingTime);
        w.Param("EquilibrTime", n, kParamEquilibrTime, true);
        w.Param("Blowing", n, kParamBlowing);
        w.End();
    }
}

// One section for each of the taps: its number, start event and switchings.
void WriteTapSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        const uint32_t n = ElementNumber(*tap);
        w.Section("TAP");
        w.Param("PhysicalNumber", n, kParamPhysicalNumber);
        w.Param("StartEvent", n, kParamPrelaunch);
        const uint16_t count = CountOf(w.Get(n, kParamSwitchingsCount));
        w.Number("SwitchCount", count);
        w.Entries("Switch", n, kParamSwitch, count * (tap->GetVirtualType() == kThreeFieldTapType ? 3u : 2u));
        w.End();
    }
}

// One section for each of the valves: its number, start event and switchings.
void WriteValveSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        CClapan* valve = chrom.GetClapan(i);
        w.Section("VALVE");
        w.Param("PhysicalNumber", ElementNumber(*valve), kParamPhysicalNumber);
        w.Param("StartEvent", ElementNumber(*valve), kParamPrelaunch);
        WriteSwitcher(w, ElementNumber(*valve), *valve);
        w.End();
    }
}

// One section for each of the detectors: its board, its name and, for a switching one, its switchings.
void WriteDetectorSections(Writer& w, CChromatograph& chrom, CPanel& panel) {
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector* detector = chrom.GetDetector(i);
        const uint32_t n = ElementNumber(*detector);
        w.Section("DETECTOR");
        w.Param("UniqueNumber", n, kParamBoardUniqueNumber);
        w.Key("Name", GetDevTextName(panel.GetDevNames(), detector->GetType(), detector->GetSubType()) +
                          std::to_string(detector->GetCompNumber()));
        if (detector->GetSubType() == kSwitchingDetector) {
            if (const auto* switcher = dynamic_cast<const CSwitcher*>(detector)) {
                WriteSwitcher(w, n, *switcher);
            }
        }
        w.End();
    }
}

// One section for each of the vaporizers by number.
void WriteVaporizerSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
        w.Section("VAPORIZER");
        w.Number("Number", chrom.GetVaporizer(i)->GetCompNumber());
        w.End();
    }
}

// One section for each of the single thermostats, each under its subtype's section.
void WriteSingleThermSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetSingleThermsCount(); ++i) {
        CSingleTherm* single = chrom.GetSingleTherm(i);
        const uint16_t subType = single->GetSubType();
        w.Section(kSingleThermSections[subType < kSingleThermSections.size() ? subType : 0]);
        w.Number("Number", single->GetCompNumber());
        w.End();
    }
}

// One section for each of the gas indicators that are written.
void WriteGasIndicatorSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetGasIndicatorsCount(); ++i) {
        CGasIndicator* indicator = chrom.GetGasIndicator(i);
        if (indicator->GetSubType() == kGasIndicatorWritten) {
            w.Section("GASINDICATOR");
            w.Number("VirtualTypeNumber",
                     VirtualTypeNumber(indicator->GetVirtualType(), indicator->GetVirtualNumber()));
            w.End();
        }
    }
}

// One section for each of the injectors by virtual type and number.
void WriteInjectorSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        CInjector* injector = chrom.GetInjector(i);
        w.Section("INJECTOR");
        w.Number("VirtualTypeNumber", VirtualTypeNumber(injector->GetVirtualType(), injector->GetVirtualNumber()));
        w.End();
    }
}

// One section for each of the inlet ports: the gas saver, a split injector's mode, the purge and the sample.
void WriteInPortSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
        CInPort* inPort = chrom.GetInPort(i);
        const uint32_t n = ElementNumber(*inPort);
        w.Section("INPORT");
        w.Number("VirtualTypeNumber", VirtualTypeNumber(inPort->GetVirtualType(), inPort->GetVirtualNumber()));
        w.Param("Economy", n, kParamGasSaver);
        if (const CInjector* injector = chrom.GetInjectorByInPort(inPort);
            injector != nullptr && injector->GetSubType() == kSplitInjector) {
            w.Param("Mode", n, kParamSplitMode);
        }
        w.Param("SeptumPurge", n, kParamSeptumPurge, true);
        w.Param("SampleVolume", n, kParamSampleVolume, true);
        w.Param("SolventType", n, kParamSolventType, true);
        w.End();
    }
}

// One section for each of the thermostats: the board, the temperature programme and the prelaunch.
void WriteThermostatSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        const uint32_t n = ElementNumber(*chrom.GetThermostat(i));
        w.Section("THERMOSTAT");
        w.Param("PhysicalNumberWithBoard", n, kParamPhysNumberWithBoard, true);
        const uint16_t count = CountOf(w.Get(n, kParamCountIsoTherm));
        w.Number("IsoThermsCount", count);
        w.Entries("IsoTherm", n, kParamIsoTherm, 3u * count);
        w.Param("Prelaunch", n, kParamPrelaunch);
        w.End();
    }
}

// One section for each of the regulators: the board, the mode, the three pressure programmes and the
// prelaunch of its gas channels.
void WriteRegulatorSections(Writer& w, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        CRegulator* regulator = chrom.GetRegulator(i);
        const uint32_t n = ElementNumber(*regulator);
        w.Section("REGULATOR");
        w.Param("PhysicalNumberWithBoard", n, kParamPhysNumberWithBoard, true);
        w.Param("Mode", n, kParamMode, true);
        for (const RegulatorProgram& program : kRegulatorPrograms) {
            const uint16_t count = CountOf(w.Get(n, program.countParam));
            w.Number(program.countKey, count);
            w.Entries(program.entryKey, n, program.entryParam, 3u * count);
        }
        for (uint8_t c = 0; c < regulator->GetChannelCount() && c < kRegulatorPrograms.size(); ++c) {
            w.Param(kRegulatorPrograms[c].prelaunchKey, ElementNumber(regulator->GetGasChannel(c)),
                    kParamPrelaunch);
        }
        w.End();
    }
}

}  // namespace

std::string MethodNameInText(std::string_view content) { return IniLastValue(content, "METHOD", "Name"); }

std::string MethodFileText(const std::string& name, CChromatograph& chrom, CPanel& panel, MethodParams& params,
                           uint8_t slot) {
    Writer w(params, slot);
    w.Section("METHOD");
    w.Key("Name", name);
    w.End();
    WriteChannelSections(w, chrom);
    WriteTapSections(w, chrom);
    WriteValveSections(w, chrom);
    WriteDetectorSections(w, chrom, panel);
    WriteVaporizerSections(w, chrom);
    WriteSingleThermSections(w, chrom);
    WriteGasIndicatorSections(w, chrom);
    WriteInjectorSections(w, chrom);
    WriteInPortSections(w, chrom);
    WriteThermostatSections(w, chrom);
    WriteRegulatorSections(w, chrom);
    WriteExtDevSections(w, chrom, params, slot);
    return std::move(w.Text());
}

namespace {

// The element kinds of the sections, each with its own selection while a file is read.
enum class Kind { Channel, Tap, Valve, Detector, Vaporizer, SingleTherm, GasIndicator, Injector, InPort,
                  Thermostat, Regulator, None };

Kind KindOfSection(std::string_view name) {
    static constexpr std::pair<std::string_view, Kind> kSections[] = {
        {"CHANNEL", Kind::Channel},
        {"TAP", Kind::Tap},
        {"VALVE", Kind::Valve},
        {"DETECTOR", Kind::Detector},
        {"VAPORIZER", Kind::Vaporizer},
        {"COLUMN", Kind::SingleTherm},
        {"TRANSLINE", Kind::SingleTherm},
        {"METANATOR", Kind::SingleTherm},
        {"EXTRACOLUMN", Kind::SingleTherm},
        {"SINGLETHERM", Kind::SingleTherm},
        {"GASINDICATOR", Kind::GasIndicator},
        {"INJECTOR", Kind::Injector},
        {"INPORT", Kind::InPort},
        {"THERMOSTAT", Kind::Thermostat},
        {"REGULATOR", Kind::Regulator},
    };
    for (const auto& [section, kind] : kSections) {
        if (section == name) {
            return kind;
        }
    }
    return Kind::None;
}

class Reader {
public:
    Reader(CChromatograph& chrom, MethodParams& params, uint8_t slot) : chrom_(chrom), params_(params), slot_(slot) {}

    void Line(std::string_view line) {
        std::string_view key;
        std::string_view value;
        if (IniParseKeyValue(line, key, value)) {
            Key(key, std::string(value));
        } else if (std::string_view name; IniParseSection(line, name)) {
            kind_ = KindOfSection(name);
            selection_.BeginSection(static_cast<size_t>(kind_));
        }
    }

private:
    CElement* Selected() const { return selection_.Selected(); }

    void Text(uint32_t param, const std::string& value, uint32_t sub = 0, bool work = false,
              uint16_t source = 0) {
        params_.Set(Address(param, sub, work), value, source);
    }
    void Byte(uint32_t param, const std::string& value, uint32_t sub = 0, bool work = false,
              uint16_t source = 0) {
        params_.SetByte(Address(param, sub, work), IniByteValue(value), source);
    }
    ParamAddress Address(uint32_t param, uint32_t sub, bool work) const {
        return {work ? uint32_t{METHOD_SLOT_WORK} : slot_, number_, param, sub};
    }

    // Takes the element a selecting key found; a failed lookup leaves the section's keys without effect.
    void Select(CElement* element) {
        selection_.Select(element);
        if (element != nullptr) {
            number_ = element->GetUniqueNumber();
        }
    }

    // The switch entries of a valve or detector: even entries in byte form. A tap of three fields per
    // switching has entries 0 and 1 of each three in byte form.
    void Switch(std::string_view key, const std::string& value, bool threeFields) {
        uint32_t i = 0;
        if (key == "SwitchCount") {
            Text(kParamSwitchingsCount, value);
        } else if (IniEntryIndex(key, "Switch", i)) {
            if (threeFields ? i % 3 != 2 : i % 2 == 0) {
                Byte(kParamSwitch, value, i);
            } else {
                Text(kParamSwitch, value, i);
            }
        }
    }

    void Key(std::string_view key, const std::string& value) {
        if (kind_ == Kind::None) {
            return;
        }
        switch (kind_) {
        case Kind::Channel:
            if (key == "StartNumber") {
                return Select(chrom_.GetChannelByStartNumber(static_cast<uint8_t>(IniNumber(value))));
            }
            break;
        case Kind::Tap:
        case Kind::Valve:
            if (key == "PhysicalNumber") {
                const auto number = static_cast<uint8_t>(IniNumber(value));
                return Select(kind_ == Kind::Tap ? static_cast<CElement*>(chrom_.GetTapByPhysNumber(number))
                                                 : chrom_.GetClapanByPhysNumber(number));
            }
            break;
        case Kind::Detector:
            if (key == "UniqueNumber") {
                const auto number = static_cast<uint32_t>(std::strtoll(value.c_str(), nullptr, 10));
                return Select(chrom_.GetDetectorByBoardUniqueNumber(number));
            }
            break;
        case Kind::GasIndicator:
        case Kind::InPort:
            if (key == "VirtualTypeNumber") {
                return Select(ByVirtualTypeNumber(static_cast<uint16_t>(IniNumber(value))));
            }
            break;
        case Kind::Thermostat:
        case Kind::Regulator:
            if (key == "PhysicalNumberWithBoard") {
                const auto number = static_cast<uint16_t>(IniNumber(value));
                return Select(kind_ == Kind::Thermostat
                                  ? static_cast<CElement*>(chrom_.GetThermByPhysNumberWithBoard(number))
                                  : chrom_.GetRegByPhysNumberWithBoard(number));
            }
            break;
        default:
            return;
        }
        if (Selected() != nullptr) {
            Apply(key, value);
        }
    }

    CElement* ByVirtualTypeNumber(uint16_t typeNumber) {
        const auto type = static_cast<uint8_t>(typeNumber >> 8);
        const auto number = static_cast<uint8_t>(typeNumber & 0xFF);
        CElement* found = nullptr;
        if (kind_ == Kind::GasIndicator) {
            for (uint16_t i = 0; i < chrom_.GetGasIndicatorsCount(); ++i) {
                CGasIndicator* e = chrom_.GetGasIndicator(i);
                found = e->GetVirtualType() == type && e->GetVirtualNumber() == number ? e : found;
            }
        } else {
            for (uint16_t i = 0; i < chrom_.GetInPortsCount(); ++i) {
                CInPort* e = chrom_.GetInPort(i);
                found = e->GetVirtualType() == type && e->GetVirtualNumber() == number ? e : found;
            }
        }
        return found;
    }

    // A key of the selected element.
    void Apply(std::string_view key, const std::string& value) {
        uint32_t i = 0;
        switch (kind_) {
        case Kind::Channel:
            if (key == "AnalysisTime") {
                Text(kParamAnalysisTime, value);
            } else if (key == "WaitingTime") {
                Text(kParamWaitingTime, value);
            } else if (key == "EquilibrTime") {
                Text(kParamEquilibrTime, value, 0, true);
            } else if (key == "Blowing") {
                Byte(kParamBlowing, value);
            }
            break;
        case Kind::Tap:
        case Kind::Valve:
            if (key == "StartEvent") {
                Byte(kParamPrelaunch, value);
            } else {
                Switch(key, value, Selected() != nullptr && Selected()->GetVirtualType() == kThreeFieldTapType);
            }
            break;
        case Kind::Detector:
            Switch(key, value, false);
            break;
        case Kind::InPort:
            if (key == "Economy") {
                Byte(kParamGasSaver, value, 0, false, kMethodFileSource);
            } else if (key == "Mode") {
                Byte(kParamSplitMode, value, 0, false, kMethodFileSource);
            } else if (key == "SeptumPurge") {
                Text(kParamSeptumPurge, value, 0, true);
            } else if (key == "SampleVolume") {
                Text(kParamSampleVolume, value, 0, true);
            } else if (key == "SolventType") {
                Byte(kParamSolventType, value, 0, false, kMethodFileSource);
            }
            break;
        case Kind::Thermostat:
            // "IsoThermsCount" is longer than any entry key: each entry lengthens the programme itself.
            if (key.size() <= 11 && IniEntryIndex(key, "IsoTherm", i)) {
                Text(kParamIsoTherm, value, i, false, kMethodFileSource);
            } else if (key == "Prelaunch") {
                Byte(kParamPrelaunch, value, 0, false, kMethodFileSource);
            }
            break;
        case Kind::Regulator:
            ApplyRegulator(key, value);
            break;
        default:
            break;
        }
    }

    void ApplyRegulator(std::string_view key, const std::string& value) {
        auto* regulator = static_cast<CRegulator*>(Selected());
        if (key == "Mode") {
            return Byte(kParamMode, value, 0, true);
        }
        for (uint8_t c = 0; c < kRegulatorPrograms.size(); ++c) {
            const RegulatorProgram& program = kRegulatorPrograms[c];
            uint32_t i = 0;
            if (IniEntryIndex(key, program.entryKey, i)) {
                return Text(program.entryParam, value, i, false, kMethodFileSource);
            }
            if (key == program.prelaunchKey) {
                if (c < regulator->GetChannelCount()) {
                    const ParamAddress address{slot_, ElementNumber(regulator->GetGasChannel(c)),
                                               kParamPrelaunch, 0};
                    params_.SetByte(address, IniByteValue(value), kMethodFileSource);
                }
                return;
            }
        }
    }

    CChromatograph& chrom_;
    MethodParams& params_;
    uint8_t slot_;
    Kind kind_ = Kind::None;
    IniElementSelection<CElement, static_cast<size_t>(Kind::None)> selection_;
    uint32_t number_ = 0;
};

}  // namespace

void ReadMethodFromFile(std::string_view content, CChromatograph& chrom, MethodParams& params, uint8_t slot) {
    Reader reader(chrom, params, slot);
    for (std::string_view line : IniSplitLines(content)) {
        reader.Line(line);
    }
    ReadPeriferyMethodFromFile(content, chrom, params, slot, kAllPorts);
}
