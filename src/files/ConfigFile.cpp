#include "files/ConfigFile.h"

#include <utility>
#include <cerrno>
#include <cstring>

#include "files/IniText.h"
#include "files/IniWriter.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {

void PrintConfigNotOpened() {
    const int error = errno;
    platform::Con().Printf("%s Don't opened\n%s\n", kConfigPath, std::strerror(error));
}

// The file's text through the panel's file system, for the re-reads that the link and the heater map ask for;
// false when the unit has no file system or the file cannot be read.
bool ReadConfigThroughPanel(const CPanel& panel, std::string& content) {
    const platform::FileSystem* files = panel.GetFileSystem();
    return files != nullptr && ReadUnitFile(*files, kConfigPath, content);
}

}  // namespace

bool SaveConfig(const platform::FileSystem& files, CChromatograph* chromatograph, CPanel& panel, SaveDone done) {
    if (chromatograph == nullptr) {
        platform::Con().Print("Config don't saved: Data empty\n");
        if (done) {
            done(false);
        }
        return false;
    }
    const std::string text = ConfigFileText(*chromatograph, panel);
    return WriteIniFile(files, panel, kConfigDir, kConfigPath, text, "int file_handle: File not opened", 0664,
                        std::move(done));
}

bool ReadConfigFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                    uint8_t fullRead) {
    std::string content;
    if (!ReadUnitFile(files, kConfigPath, content)) {
        PrintConfigNotOpened();
        return false;
    }
    ApplyConfigText(content, chromatograph, panel, board, fullRead);
    return true;
}

bool ReadPeriferyConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t create, uint16_t port) {
    std::string content;
    if (!ReadConfigThroughPanel(panel, content)) {
        PrintConfigNotOpened();
        return false;
    }
    ApplyPeriferyConfigText(content, chromatograph, panel, create, port);
    return true;
}

bool ReadTapConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t physicalNumber) {
    std::string content;
    if (!ReadConfigThroughPanel(panel, content)) {
        return false;
    }
    ApplyTapConfigText(content, chromatograph, panel, physicalNumber);
    return true;
}

bool ReadThermElementConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t heater) {
    std::string content;
    if (!ReadConfigThroughPanel(panel, content)) {
        return false;
    }
    ApplyThermElementConfigText(content, chromatograph, panel, heater);
    return true;
}
