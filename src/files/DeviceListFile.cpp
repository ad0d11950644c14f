// The internal-device list file read and written.
#include "files/DeviceListFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/ArchsFolder.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {
constexpr const char* kDeviceListPath = "/mnt/mmc/config.ini";
constexpr std::string_view kDeviceListSection = "InternalDevices";
}  // namespace

bool ReadDeviceListFile(const platform::FileSystem& files, std::vector<uint32_t>& numbers, CPanel& panel) {
    numbers.clear();
    std::string content;
    errno = 0;
    if (!ReadUnitFile(files, kDeviceListPath, content)) {
        const int error = errno != 0 ? errno : EIO;
        // A card that has never held the list (a fresh one), or holds a folder of that name, is no faulty
        // card: its writes must still count.
        const std::optional<std::string> host = files.Resolve(kDeviceListPath);
        std::error_code ignored;
        const bool absent = host && !std::filesystem::exists(*host, ignored);
        if (!absent && error != EISDIR) {
            panel.Status().SetSDCardError();
        }
        platform::Con().Printf("%s Don't opened\n%s\n", kDeviceListPath, std::strerror(absent ? ENOENT : error));
        return false;
    }
    bool inList = false;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        std::string_view name;
        if (IniParseKeyValue(line, key, value)) {
            if (inList && numbers.size() < kDeviceListMax) {
                numbers.push_back(ArchsLowWord(value));
            }
        } else if (IniParseSection(line, name)) {
            inList = name == kDeviceListSection;
        }
    }
    return true;
}

bool WriteDeviceListFile(const platform::FileSystem& files, const DeviceList& devices) {
    // The list first, then a section per board, each after an empty line and none after the last.
    IniWriter w;
    w.Section(kDeviceListSection);
    for (const auto& board : devices) {
        w.Unsigned(board->GetName(), board->GetBoardUniqueNumber());
    }
    for (const auto& board : devices) {
        w.End();
        w.Section(std::to_string(board->GetBoardUniqueNumber()));
        w.Key("SN", board->GetSerialNumber());
        w.Key("Name", board->GetName());
        w.Number("Type", board->GetType());
    }
    if (!files.ReplaceFile(kDeviceListPath, w.Text())) {
        const int error = errno;
        platform::Con().Print("WriteConfig: File not opened\n");
        PrintWriteFailure(kDeviceListPath, error);
        return false;
    }
    return true;
}
