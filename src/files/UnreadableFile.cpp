// The state files found on the card that cannot be used, told and set aside; the ones set aside before, told again.
#include "files/UnreadableFile.h"

#include <cerrno>
#include <cstring>

#include "files/IniText.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/PathUtils.h"
#include "services/UnreadStateFiles.h"

namespace {

std::string AsidePathOf(const std::string& unitPath) {
    const size_t slash = unitPath.rfind('/');
    const std::string name = unitPath.substr(slash + 1);
    return unitPath.substr(0, slash + 1) + name.substr(0, name.find('.')) + ".bad";
}

// A read that failed because the host ran short of descriptors or memory: no fault of the file's.
bool HostRanShort(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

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

bool SetAsideIfUnreadable(const platform::FileSystem& files, UnreadStateFiles& unread, const std::string& unitPath,
                          const UnitFileRead& read, bool (*ownSection)(std::string_view name)) {
    platform::Console& con = platform::Con();
    const std::string aside = AsidePathOf(unitPath);
    if (!read.read && HostRanShort(read.error)) {
        unread.Mark(unitPath);
        con.Printf("%s cannot be read for want of the host's resources (%s): the unit runs on its defaults; the file "
                   "stays where it is\n",
                   unitPath.c_str(), std::strerror(read.error));
        return true;
    }
    // No file, but the one set aside for it: no save has written a new one since.
    if (!read.read && read.error == ENOENT && IsPlainFile(files, aside)) {
        con.Printf("%s was set aside earlier as unreadable and is kept as %s: the unit runs on its defaults\n",
                   unitPath.c_str(), aside.c_str());
        return true;
    }
    const std::string reason = UnreadableReason(read, ownSection);
    if (reason.empty()) {
        return false;
    }
    if (files.RenameFile(unitPath, aside)) {
        unread.Unmark(unitPath);
        con.Printf("%s cannot be read (%s): the unit runs on its defaults; the file is kept as %s\n",
                   unitPath.c_str(), reason.c_str(), aside.c_str());
    } else {
        const int error = errno;
        unread.Mark(unitPath);
        con.Printf("%s cannot be read (%s): the unit runs on its defaults; it cannot be kept as %s: %s\n",
                   unitPath.c_str(), reason.c_str(), aside.c_str(), std::strerror(error));
    }
    return true;
}

void MarkIfHostRanShort(UnreadStateFiles& unread, const std::string& unitPath, const UnitFileRead& read) {
    if (!read.read && HostRanShort(read.error)) {
        unread.Mark(unitPath);
    }
}

int KeepUnreadFileAside(const platform::FileSystem& files, UnreadStateFiles& unread, const std::string& unitPath) {
    if (!unread.IsMarked(unitPath)) {
        return 0;
    }
    platform::Console& con = platform::Con();
    const std::string aside = AsidePathOf(unitPath);
    if (files.RenameFile(unitPath, aside)) {
        unread.Unmark(unitPath);
        con.Printf("%s, which the unit could not read, is kept as %s before the save writes a new one\n",
                   unitPath.c_str(), aside.c_str());
        return 0;
    }
    const int error = errno != 0 ? errno : EIO;
    if (error == ENOENT) {
        // Gone since the read: nothing of the user's is left to write over.
        unread.Unmark(unitPath);
        return 0;
    }
    con.Printf("%s, which the unit could not read, cannot be kept as %s (%s): the save does not write over it\n",
               unitPath.c_str(), aside.c_str(), std::strerror(error));
    return error;
}
