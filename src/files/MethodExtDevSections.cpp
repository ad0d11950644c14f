// The method sections of the external devices, one per device, each naming the port of its device.
#include <array>
#include <span>
#include <string>

#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"

namespace {

// A key of one parameter, passed as text or, for the setters that take one byte, in byte form.
struct ExtKey {
    // The INI key the value is written under and read from.
    const char* key;
    uint32_t param;
    // When true, the reader stores the value with SetByte(IniByteValue(value)). The writer always
    // writes the text form from params.Get.
    bool byte;
};

// A temperature programme: its step count and its entries, three per step.
struct ExtProgram {
    // The count is read back through IniNumber as 16 bits, and each step has three entries keyed
    // entryKey plus its index. For example, a count of 2 writes IsoTherm0 to IsoTherm5.
    const char* countKey;
    uint32_t countParam;
    const char* entryKey;
    uint32_t entryParam;
};

// The kind is matched against a device's GetSubType. The name is both the header the writer puts
// out and the header the reader looks up, and programs are written before keys.
struct ExtSection {
    uint16_t kind;  // ExtDevKind
    const char* name;
    std::span<const ExtProgram> programs;
    std::span<const ExtKey> keys;
};

// This parameter is shared by the TDS and DesorberPB sections, and the writer tests for it to echo
// DesorberPB's value to the console.
constexpr uint32_t kParamTransLineTemp = 1073;

constexpr ExtKey kAlsKeys[] = {
    {"FirstVial", 1002, false},
    {"LastVial", 1003, false},
    {"InputProbeVolume", 1004, false},
    {"FillSpeed", 1005, false},
    {"InputSpeed", 1006, false},
    {"RinseTime", 1007, false},
    {"InjectionTime", 1008, false},
    {"PumpingCount", 1009, false},
    {"InjectionsCount", 1010, false},
    {"TopAirVolume", 1011, false},
    {"SolventVolume", 1012, false},
    {"MiddleAirVolume", 1013, false},
    {"BottomAirVolume", 1014, false},
    {"PumpingCountInRinse", 1015, false},
    {"RinseLinerVolume", 1016, false},
};

constexpr ExtKey kAvsKeys[] = {
    {"InjectionsCount", 1010, false},
    {"ProbeTemp", 1043, false},
    {"TapTemp", 1044, false},
    {"BlowingTime", 89, false},
    {"SamplingTime", 1046, false},
    {"Pressure1", 1049, false},
    {"Pressure2", 1050, false},
};

constexpr ExtKey kAgsKeys[] = {
    {"InjectionsCount", 1010, false},
    {"TapTemp", 1044, false},
    {"AnalysisTime", 203, false},
    {"SamplingTime", 1046, false},
};

constexpr ExtKey kTdsKeys[] = {
    {"MethodNumber", 1070, false},
    {"AnalysisCount", 1071, false},
    {"TapTemp", 1044, false},
    {"TransLineTemp", kParamTransLineTemp, false},
    {"GasType", 1074, true},
    {"BlowingGas", 1075, true},
    {"WaitingDesorbtion", 1076, true},
    {"WaitingReady", 1077, true},
    {"Leakless", 1078, false},
    {"Buzzer", 1079, true},
    {"ConfigSaving", 1080, true},
    {"TubeTempPreparing", 1081, false},
    {"TrapTempLow", 1082, false},
    {"PressureGN", 1083, false},
    {"StabTime", 1084, false},
    {"TubeTempDesorbtion", 1085, false},
    {"FlowDesortion", 1086, false},  // the key files have always carried
    {"DesorbtionTime", 1087, false},
    {"TrapTempHigh", 1088, false},
    {"HeatingSpeed", 1089, true},
    {"HeatingTime", 1090, false},
    {"TubeTempCleaning", 1091, false},
    {"CleaningFlow", 1092, false},
    {"CleaningTime", 1093, false},
    {"WaitingTime", 1094, false},
};

constexpr ExtKey kDesorberPbKeys[] = {
    {"TransLineTemp", kParamTransLineTemp, false},
    {"HeatingTemp", 1131, false},
    {"CoolingTemp", 1132, false},
    {"HeatingTime", 1090, false},
    {"BakingTime", 1112, false},
    {"BakingTemp", 1113, false},
    {"HeatingSpeed", 1133, false},
    {"WorkMode", 1136, true},
};

constexpr ExtKey kCryoHubKeys[] = {
    {"Temp", 1170, false},
    {"CoolTime", 1171, false},
    {"CleanTime", 1175, false},
    {"StartPosA", 1176, true},
    {"StartPosB", 1177, true},
    {"Charge", 1184, false},
    {"Volume", 1185, false},
    {"Speed", 1186, false},
    {"Part", 1187, false},
};

constexpr ExtKey kManualKeys[] = {
    {"BlowingTime", 89, false},
    {"SamplingTime", 1046, false},
    {"PurgeTime", 1211, false},
};

constexpr ExtProgram kPyrolysisPrograms[] = {
    {"IsoThermsCount", 504, "IsoTherm", 505},
};

// The first row is shared with DesorberPB, which takes only that row through first(1) and so
// writes only the A count and its entries.
constexpr ExtProgram kPyrolysisPbPrograms[] = {
    {"IsoThermsCountA", 504, "IsoThermA", 505},
    {"IsoThermsCountB", 1109, "IsoThermB", 1108},
    {"IsoThermsCountC", 1111, "IsoThermC", 1110},
};

// A section's position in this array is the index SectionIndex returns and the reader's selection
// hands back through Kind(), so kSections[selection.Kind()] depends on that order. The size also
// sizes the reader's IniElementSelection.
constexpr std::array<ExtSection, 10> kSections = {{
    {EXT_DEV_AS, "ALS", {}, kAlsKeys},
    {EXT_DEV_HSS, "AVS", {}, kAvsKeys},
    {EXT_DEV_GAS, "AGS", {}, kAgsKeys},
    {EXT_DEV_TDS, "TDS", {}, kTdsKeys},
    {EXT_DEV_PYR, "Pyrolysis", kPyrolysisPrograms, {}},
    {EXT_DEV_BON, "BON", kPyrolysisPrograms, {}},
    {EXT_DEV_PRL, "PyrolysisPB", kPyrolysisPbPrograms, {}},
    {EXT_DEV_DES, "DesorberPB", std::span(kPyrolysisPbPrograms).first(1), kDesorberPbKeys},
    {EXT_DEV_CHB, "CryoHub", {}, kCryoHubKeys},
    {EXT_DEV_ED, "MED", {}, kManualKeys},
}};

// The first section of the given kind wins; a subtype with no section gives nullptr.
const ExtSection* SectionOfKind(uint16_t kind) {
    for (const ExtSection& section : kSections) {
        if (section.kind == kind) {
            return &section;
        }
    }
    return nullptr;
}

// Names are compared exactly, case included; -1 becomes the selection's kUnknown.
int SectionIndex(std::string_view name) {
    for (size_t i = 0; i < kSections.size(); ++i) {
        if (name == kSections[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

// Devices are written in the chromatograph's order. A device whose subtype has no section writes
// only an empty line.
void WriteExtDevSections(IniWriter& w, CChromatograph& chrom, MethodParams& params, uint8_t slot) {
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        CExtDev* device = chrom.GetExtDev(i);
        const ExtSection* section = SectionOfKind(device->GetSubType());
        if (section == nullptr) {
            w.End();
            continue;
        }
        const uint32_t n = device->GetUniqueNumber();
        // A value is addressed by slot, the device's unique number, the parameter and a sub-index,
        // which is 0 except for programme entries.
        auto get = [&](uint32_t param, uint32_t sub = 0) { return params.Get({slot, n, param, sub}); };
        w.Section(section->name);
        // PortNumber is written first, so a reader has chosen the device before any of its values
        // arrive.
        w.Number("PortNumber", device->GetPortNumber());
        for (const ExtProgram& program : section->programs) {
            // A count that is not a number parses as 0 and writes no entries.
            const auto count = static_cast<uint16_t>(IniNumber(get(program.countParam)));
            w.Number(program.countKey, count);
            for (uint32_t e = 0; e < 3u * count; ++e) {
                std::string key = program.entryKey;
                w.Key(key.append(std::to_string(e)), get(program.entryParam, e));
            }
        }
        for (const ExtKey& key : section->keys) {
            const std::string value = get(key.param);
            // Only DesorberPB echoes this value; TDS writes the same parameter without it.
            if (section->kind == EXT_DEV_DES && key.param == kParamTransLineTemp) {
                platform::Con().Print("TransLineTemp = " + value + "\n");
            }
            w.Key(key.key, value);
        }
        w.End();
    }
}

// Data flows from port lines to device selection to parameter writes. With a port other than
// kAllPorts, only values following a PortNumber equal to that port are applied.
void ReadPeriferyMethodFromFile(std::string_view content, CChromatograph& chrom, MethodParams& params, uint8_t slot,
                                uint16_t port) {
    platform::Con().Print("ReadPeriferyMethodFromFile: RUN\n");
    IniElementSelection<CExtDev, kSections.size()> selection;
    uint8_t lastPort = 0;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        if (!IniParseKeyValue(line, key, value)) {
            // A line that is neither a key nor a section header is skipped without changing the
            // selection.
            if (std::string_view name; IniParseSection(line, name)) {
                const int index = SectionIndex(name);
                // An unknown header selects kUnknown, so every key up to the next known header is
                // dropped by InKnownSection.
                selection.BeginSection(index >= 0 ? static_cast<size_t>(index) : selection.kUnknown);
            }
            continue;
        }
        if (!selection.InKnownSection()) {
            continue;
        }
        const ExtSection& section = kSections[selection.Kind()];
        if (key == "PortNumber") {
            // Only the low 8 bits are kept, so a value of 258 names port 2.
            lastPort = static_cast<uint8_t>(IniNumber(value));
            // The last PortNumber decides: the values after it must not reach a device an earlier one named.
            CExtDev* found = chrom.GetExtDevByPortNumber(lastPort);
            // The device must be of the section's own kind. A port holding a device of another
            // kind selects nothing, and the section's later values are dropped.
            selection.Select(found != nullptr && found->GetSubType() == section.kind ? found : nullptr);
            continue;
        }
        CExtDev* device = selection.Selected();
        // When no device is selected, or the last port named is not the requested one, the value
        // is skipped.
        if (device == nullptr || (port != kAllPorts && port != lastPort)) {
            continue;
        }
        const uint32_t n = device->GetUniqueNumber();
        const std::string text(value);
        uint32_t sub = 0;
        // A key is tested against every programme and every key of the section without stopping at
        // the first match. IniEntryIndex fills sub from the index after the entry prefix, for
        // example IsoTherm4 gives 4.
        for (const ExtProgram& program : section.programs) {
            if (key == program.countKey) {
                params.Set({slot, n, program.countParam, 0}, text, 0);
            } else if (IniEntryIndex(key, program.entryKey, sub)) {
                params.Set({slot, n, program.entryParam, sub}, text, 0);
            }
        }
        for (const ExtKey& k : section.keys) {
            if (key == k.key) {
                // Byte parameters go through SetByte with IniByteValue; all other keys keep their
                // text as read.
                if (k.byte) {
                    params.SetByte({slot, n, k.param, 0}, IniByteValue(value), 0);
                } else {
                    params.Set({slot, n, k.param, 0}, text, 0);
                }
            }
        }
    }
    platform::Con().Print("ReadPeriferyMethodFromFile: FINISHED \n");
}
