// The state files found on the card that cannot be used, told and set aside.
#include "files/UnreadableFile.h"

#include <cerrno>
#include <cstring>

#include "files/IniText.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {

std::string AsidePathOf(const std::string& unitPath) {
    const size_t slash = unitPath.rfind('/');
    const std::string name = unitPath.substr(slash + 1);
    return unitPath.substr(0, slash + 1) + name.substr(0, name.find('.')) + ".bad";
}

// Why the file cannot be used: the reason its read failed, "empty", or "no section of its own"; empty when it
// can be, or when there is no file.
std::string UnreadableReason(const UnitFileRead& read, bool (*ownSection)(std::string_view name)) {
    if (!read.read) {
        // Nothing there (a new card, or a file where its folder belongs) and a folder in its place hold no file
        // of the user's.
        if (read.error == ENOENT || read.error == ENOTDIR || read.error == EISDIR) {
            return {};
        }
        return std::strerror(read.error != 0 ? read.error : EIO);
    }
    if (IniSkipSpaces(read.content).empty()) {
        return "empty";
    }
    for (std::string_view line : IniSplitLines(read.content)) {
        std::string_view key;
        std::string_view value;
        std::string_view name;
        if (!IniParseKeyValue(line, key, value) && IniParseSection(line, name) && ownSection(name)) {
            return {};
        }
    }
    return "no section of its own";
}

}  // namespace

bool SetAsideIfUnreadable(const platform::FileSystem& files, const std::string& unitPath, const UnitFileRead& read,
                          bool (*ownSection)(std::string_view name)) {
    const std::string reason = UnreadableReason(read, ownSection);
    if (reason.empty()) {
        return false;
    }
    platform::Console& con = platform::Con();
    const std::string aside = AsidePathOf(unitPath);
    if (files.RenameFile(unitPath, aside)) {
        con.Printf("%s cannot be read (%s): the unit runs on its defaults; the file is kept as %s\n",
                   unitPath.c_str(), reason.c_str(), aside.c_str());
    } else {
        const int error = errno;
        con.Printf("%s cannot be read (%s): the unit runs on its defaults; it cannot be kept as %s: %s\n",
                   unitPath.c_str(), reason.c_str(), aside.c_str(), std::strerror(error));
    }
    return true;
}
