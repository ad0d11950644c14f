#include "files/StartupFiles.h"

#include "files/LangStrings.h"
#include "files/MethodFiles.h"
#include "files/SettingsFile.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"

namespace {

// The card's folders whose files are written by replacement.
constexpr const char* kReplacedFileDirs[] = {
    "/mnt/mmc/", "/mnt/mmc/CONFIGS/", "/mnt/mmc/SETTINGS/", "/mnt/mmc/Archs/", "/mnt/mmc/Scheme/", kMethodsDir,
};

}  // namespace

bool ReadArchitecture(const platform::FileSystem&, CChromatograph&, CPanel&, uint32_t) { return false; }

bool ReadConfig(const platform::FileSystem&, CChromatograph&, CPanel&, uint32_t, uint8_t) { return false; }

bool ReadCounters(const platform::FileSystem&, CChromatograph&, CPanel&) { return false; }

bool ReadExistElements(const platform::FileSystem&, CChromatograph&, CPanel&) { return false; }

bool ReadSettings(const platform::FileSystem& files, CPanel& panel, uint8_t source) {
    const std::string dir = source != 0 ? kUsbSettingsDir : kSettingsDir;
    return ReadSettingsFromFile(files, panel, dir + kSettingsFileName);
}

bool ReadInternalDeviceList(const platform::FileSystem&, std::vector<uint32_t>& numbers) {
    numbers.clear();
    return false;
}

bool WriteConfig(const platform::FileSystem&, const DeviceList&) { return false; }

bool SetLanguage(const platform::FileSystem& files, const std::string& name) {
    // A missing file keeps the texts loaded before; the caller goes on either way.
    LoadLanguageFile(files, name);
    return true;
}

void RemoveStaleTemporaryFiles(const platform::FileSystem& files) {
    for (const char* dir : kReplacedFileDirs) {
        if (const int removed = files.RemoveTemporaryFiles(dir); removed != 0) {
            platform::Con().Printf("Removed %d unfinished temporary files in %s\n", removed, dir);
        }
    }
}

int MountUSB(platform::Mounts& mounts) { return mounts.Mount("/mnt/usb"); }
