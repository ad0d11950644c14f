// The settings file's keys as a table, written and applied (the auto-load method among them), and the
// DHCP configuration file.
#include "files/SettingsFile.h"

#include <utility>
#include <algorithm>
#include <functional>
#include <vector>

#include "base/TextUtils.h"
#include "services/NetworkSetup.h"
#include "services/DirectoryListing.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/LanguageFiles.h"
#include "files/MethodFiles.h"
#include "files/StartupFiles.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "params/InterfaceTexts.h"
#include "params/ParamAccess.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kSettingsSection = "SETTINGS";
constexpr const char* kCommonSection = "COMMON";
constexpr const char* kLanguageKey = "Language";
constexpr uint32_t kParamGateway = 94;
constexpr uint32_t kSettingsSerialNumberParam = 72;
constexpr uint32_t kParamInterface = 75;

// How a key of [COMMON] is written and read.
enum class SettingsKeyKind { Byte, Text, AutoLoadMethod, BlowingMethod, Interface, Gateway, Language, ServiceCode };

struct SettingsKey {
    const char* key;
    SettingsKeyKind kind;
    uint32_t param;  // written from this parameter (0: not written); read into it for Byte and Text
    uint32_t sub;    // the parameter's sub-index; the interface index for Interface
    bool written;
};

// clang-format off
constexpr SettingsKey kSettingsKeys[] = {
    {"WorkMode",           SettingsKeyKind::Byte,           54,  0, true},
    {"TimeFailureWait",    SettingsKeyKind::Text,           55,  0, true},
    {"AutoLoadMethodName", SettingsKeyKind::AutoLoadMethod, 102, 0, true},
    {"BlowingMethodName",  SettingsKeyKind::BlowingMethod,  103, 0, true},
    {"SoundKeyboard",      SettingsKeyKind::Byte,           63,  0, true},
    {"SoundStageReady",    SettingsKeyKind::Byte,           64,  0, true},
    {"SoundAtPowerOn",     SettingsKeyKind::Byte,           77,  0, true},
    {"SoundStopAnalysis",  SettingsKeyKind::Byte,           114, 0, true},
    {"IPAddress",          SettingsKeyKind::Interface,      kParamInterface, 0, true},
    {"IPMask",             SettingsKeyKind::Interface,      kParamInterface, 1, true},
    {"USBIPAddress",       SettingsKeyKind::Interface,      kParamInterface, 2, true},
    {"USBIPMask",          SettingsKeyKind::Interface,      kParamInterface, 3, true},
    {"DefaultGateway",     SettingsKeyKind::Gateway,        kParamGateway, 0, true},
    {kLanguageKey,         SettingsKeyKind::Language,       0,   0, true},
    {"MethodLoadMode",     SettingsKeyKind::Byte,           115, 0, true},
    // Written only when it is not the built-in code.
    {"ServiceCode",        SettingsKeyKind::ServiceCode,    0,   0, true},
    // Set through the settings file (a stick's too), never written into it.
    {"SerialNumber",       SettingsKeyKind::Text,           kSettingsSerialNumberParam, 0, false},
};
// clang-format on

const SettingsKey* FindSettingsKey(std::string_view key) {
    for (const SettingsKey& k : kSettingsKeys) {
        if (key == k.key) {
            return &k;
        }
    }
    return nullptr;
}

// A file named only by a bare name that its directory lists, so no text of a file can reach elsewhere.
bool IsListedFile(const platform::FileSystem& files, const std::string& dir, const std::string& name) {
    if (!IsBareFileName(name)) {
        return false;
    }
    const DirectoryListing listing = ListDirectory(files, dir);
    return std::find(listing.names.begin(), listing.names.end(), name) != listing.names.end();
}

// The method of the method file `fileName`, when that file holds one that exists.
void ApplyMethodFile(const MethodIndex& methods, CChromatograph* chrom, const std::string& fileName,
                     void (CChromatograph::*set)(const std::string&)) {
    if (chrom == nullptr) {
        return;
    }
    if (const std::string name = methods.NameOfFile(fileName); !name.empty()) {
        (chrom->*set)(name);
    }
}

// Whether a language file named by the settings may be taken; taking it loads its texts.
using LanguageTaken = std::function<bool(const std::string& name)>;

void ApplySettingsKey(CPanel& panel, const SettingsKey& k, const std::string& value, const LanguageTaken& language) {
    CChromatograph* chrom = panel.GetChrom();
    const uint32_t self = chrom != nullptr ? chrom->GetUniqueNumber() : 0;
    switch (k.kind) {
        case SettingsKeyKind::Byte:
            SetParametr(panel, METHOD_SLOT_WORK, self, k.param, 0, ParamValue::Byte(IniByteValue(value)), kSourceUnit);
            break;
        case SettingsKeyKind::Text:
            SetParametr(panel, METHOD_SLOT_WORK, self, k.param, 0, ParamValue::Text(value), kSourceUnit);
            break;
        case SettingsKeyKind::AutoLoadMethod:
            ApplyMethodFile(panel.GetMethodIndex(), chrom, value, &CChromatograph::SetAutoLoadMethodName);
            break;
        case SettingsKeyKind::BlowingMethod:
            ApplyMethodFile(panel.GetMethodIndex(), chrom, value, &CChromatograph::SetBlowingMethodName);
            break;
        case SettingsKeyKind::Interface: {
            // Straight to the interface: no notice and no file written while the file is read.
            std::string canonical;
            const auto index = static_cast<uint8_t>(k.sub);
            if (CanonicalInterfaceText(value, index, canonical)) {
                ApplyInterfaceText(panel, index, canonical);
                if (index == 0) {
                    // The default route follows the new eth0 address.
                    panel.SetDefaultGateway(panel.Addresses().GetGateway(), 0);
                }
            }
            break;
        }
        case SettingsKeyKind::Gateway: {
            std::string canonical;
            if (CanonicalGatewayText(value, canonical)) {
                panel.SetDefaultGateway(canonical, 0);
            }
            break;
        }
        case SettingsKeyKind::ServiceCode:
            panel.Settings().SetServiceCode(value);
            break;
        case SettingsKeyKind::Language:
            if (language(value)) {
                panel.Settings().SetLanguageFile(value);
            }
            break;
    }
}

// Calls `apply` for each known key of [COMMON], in the order of the file.
template <typename Apply>
void ForEachCommonKey(std::string_view content, Apply&& apply) {
    bool inCommon = false;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        std::string_view section;
        if (IniParseKeyValue(line, key, value)) {
            if (const SettingsKey* k = inCommon ? FindSettingsKey(key) : nullptr) {
                apply(*k, value);
            }
        } else if (IniParseSection(line, section)) {
            inCommon = section == kCommonSection;
        }
    }
}

}  // namespace

std::string SettingsFileText(CChromatograph& chromatograph, CPanel& panel) {
    IniWriter ini;
    ini.Section(kSettingsSection);
    ini.Key("Name", kSettingsFileName);
    ini.End();
    ini.Section(kCommonSection);
    std::string value;
    for (const SettingsKey& k : kSettingsKeys) {
        if (!k.written) {
            continue;
        }
        if (k.kind == SettingsKeyKind::Language) {
            ini.Key(k.key, panel.Settings().GetLanguageFile());
            continue;
        }
        if (k.kind == SettingsKeyKind::ServiceCode) {
            if (panel.Settings().GetServiceCode() != UnitSettings::kDefaultServiceCode) {
                ini.Key(k.key, panel.Settings().GetServiceCode());
            }
            continue;
        }
        GetParametr(panel, METHOD_SLOT_WORK, chromatograph.GetUniqueNumber(), k.param, k.sub, value, kSourceUnit);
        ini.Key(k.key, value);
    }
    ini.End();
    return ini.Text();
}

bool SaveSettings(const platform::FileSystem& files, CChromatograph* chromatograph, CPanel& panel, SaveDone done) {
    if (chromatograph == nullptr) {
        platform::Con().Print("Config don't saved: Data empty\n");
        if (done) {
            done(false);
        }
        return false;
    }
    const std::string path = std::string(kSettingsDir) + kSettingsFileName;
    return WriteIniFile(files, panel, kSettingsDir, path, SettingsFileText(*chromatograph, panel),
                        "int file_handle: File not opened", kSettingsFileMode, std::move(done));
}

void ApplySettingsText(const platform::FileSystem& files, CPanel& panel, std::string_view content) {
    ForEachCommonKey(content, [&](const SettingsKey& k, std::string_view value) {
        ApplySettingsKey(panel, k, std::string(value), [&](const std::string& name) {
            return IsListedFile(files, kLangsDir, name) && SetLanguage(files, name);
        });
    });
}

bool ReadSettingsFromFile(const platform::FileSystem& files, CPanel& panel, const std::string& unitPath) {
    std::string content;
    if (!ReadUnitFile(files, unitPath, content)) {
        return false;
    }
    ApplySettingsText(files, panel, content);
    return true;
}

bool ReadSettingsOffLock(const platform::FileSystem& files, const std::string& unitPath, SettingsFileRead& read) {
    if (!ReadUnitFile(files, unitPath, read.content)) {
        return false;
    }
    ForEachCommonKey(read.content, [&](const SettingsKey& k, std::string_view value) {
        const std::string name(value);
        if (k.kind == SettingsKeyKind::Language && IsListedFile(files, kLangsDir, name) && SetLanguage(files, name)) {
            read.languages.push_back(name);
        }
    });
    return true;
}

void ApplySettingsRead(CPanel& panel, const SettingsFileRead& read) {
    ForEachCommonKey(read.content, [&](const SettingsKey& k, std::string_view value) {
        ApplySettingsKey(panel, k, std::string(value), [&](const std::string& name) {
            return std::find(read.languages.begin(), read.languages.end(), name) != read.languages.end();
        });
    });
}

std::string DhcpConfigText(uint8_t thirdOctet) {
    const std::string x = std::to_string(thirdOctet);
    return "\n start\t 192.168." + x + ".20\n end\t 192.168." + x +
           ".254\n interface\t usb0\n option subnet\t 255.255.255.0\n\n";
}

bool WriteDhcpConfig(const platform::FileSystem& files, CPanel& panel, SaveDone done) {
    const std::string text = DhcpConfigText(GetInterfaceThirdOctet(panel.GetNetwork(), "usb0"));
    return WriteIniFile(files, panel, kSettingsDir, std::string(kSettingsDir) + kDhcpConfigFileName, text, nullptr,
                        0664, std::move(done));
}
