// The start-up's file steps: each file's reader, the language, stale temporary files and the USB stick.
#include "files/StartupFiles.h"

#include <cerrno>
#include <memory>

#include "files/ArchitectureFile.h"
#include "files/ConfigFile.h"
#include "files/CountersFile.h"
#include "files/DeviceListFile.h"
#include "files/ExistElementsFile.h"
#include "files/LanguageFiles.h"
#include "files/MethodFiles.h"
#include "files/SettingsFile.h"
#include "files/UnitSaves.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "services/FileWriter.h"
#include "services/UsbStick.h"

namespace {

// The card's folders whose files are written by replacement.
constexpr const char* kReplacedFileDirs[] = {
    "/mnt/mmc/", "/mnt/mmc/CONFIGS/", "/mnt/mmc/SETTINGS/", "/mnt/mmc/Archs/", "/mnt/mmc/Scheme/", kMethodsDir,
};

}  // namespace

bool ReadArchitecture(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel,
                      uint32_t board) {
    return ReadArchitectureFile(files, chromatograph, panel, board);
}

bool ReadConfig(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                uint8_t startUp) {
    return ReadConfigFile(files, chromatograph, panel, board, startUp);
}

bool ReadCounters(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel) {
    ReadCountersFile(files, chromatograph, panel);
    return true;
}

bool ReadExistElements(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel) {
    ReadExistElementsFile(files, chromatograph, panel);
    return true;
}

bool ReadSettings(const platform::FileSystem& files, CPanel& panel, uint8_t source) {
    const std::string dir = source != 0 ? kUsbSettingsDir : kSettingsDir;
    return ReadSettingsFromFile(files, panel, dir + kSettingsFileName);
}

bool ReadInternalDeviceList(const platform::FileSystem& files, std::vector<uint32_t>& numbers, CPanel& panel) {
    return ReadDeviceListFile(files, numbers, panel);
}

bool WriteConfig(const platform::FileSystem& files, const DeviceList& devices) {
    return WriteDeviceListFile(files, devices);
}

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

void ImportUsbSettings(const platform::FileSystem& files, platform::Mounts& mounts, CPanel& panel) {
    // The stick and its file are the worker's; only what was read is applied under the lock.
    auto read = std::make_shared<SettingsFileRead>();
    auto found = std::make_shared<bool>(false);
    panel.GetFileWriter().Run(
        [&files, &mounts, read, found] {
            platform::Console& con = platform::Con();
            if (MountUSB(mounts) != 0) {
                con.Print("Cannot mount /dev/sda1 to /mnt/usb\n");
                return;
            }
            con.Print("Чтение настроек usb флешки...\n");
            *found = ReadSettingsOffLock(files, std::string(kUsbSettingsDir) + kSettingsFileName, *read);
        },
        [&panel, read, found] {
            if (*found) {
                ApplySettingsRead(panel, *read);
                SaveSettings(panel);
            }
        });
}
