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

// The files kept aside for one state file: "<stem>.bad" first, then "<stem>-2.bad" up to "<stem>-10.bad", short
// names the card's FAT file system takes. A new one goes one above the highest name taken, so the highest is the
// newest, and no keep-aside ever goes over a file kept before, from this run or an earlier one. The bound keeps a
// host that fails read after read from filling the card.
constexpr int kKeptAsideMax = 10;

std::string KeptAsidePath(const std::string& unitPath, int number) {
    const size_t slash = unitPath.rfind('/');
    const std::string name = unitPath.substr(slash + 1);
    const std::string suffix = number == 1 ? std::string(".bad") : "-" + std::to_string(number) + ".bad";
    return unitPath.substr(0, slash + 1) + name.substr(0, name.find('.')) + suffix;
}

// The highest number whose name anything holds (a folder too: nothing can go there); 0 for none.
int HighestTakenNumber(const platform::FileSystem& files, const std::string& unitPath) {
    for (int number = kKeptAsideMax; number > 0; --number) {
        if (IsNameTaken(files, KeptAsidePath(unitPath, number))) {
            return number;
        }
    }
    return 0;
}

// The newest file kept aside for `unitPath`; empty when there is none.
std::string NewestKeptAside(const platform::FileSystem& files, const std::string& unitPath) {
    for (int number = kKeptAsideMax; number > 0; --number) {
        if (const std::string aside = KeptAsidePath(unitPath, number); IsPlainFile(files, aside)) {
            return aside;
        }
    }
    return {};
}

struct KeptAside {
    bool kept = false;
    // Where the file went, or the name it could not go to.
    std::string aside;
    // Why it could not: errno of the rename, or 0 when every name up to the last was taken.
    int error = 0;

    // What the console says of a file not kept: "as <name>" and the rename's error, or "aside" and the last name.
    std::string Target() const { return error != 0 ? "as " + aside : std::string("aside"); }
    std::string Why() const {
        return error != 0 ? std::string(std::strerror(error))
                          : aside + ", the last name for a file kept aside, is taken";
    }
};

// Moves the state file `unitPath` to the next free name kept aside for it, over nothing. A rename that moved the
// file but whose folder sync failed (the sync opens the folder, which a host short of descriptors refuses) has
// kept it all the same: what counts is where the file now is.
KeptAside KeepAside(const platform::FileSystem& files, const std::string& unitPath) {
    const int highest = HighestTakenNumber(files, unitPath);
    if (highest == kKeptAsideMax) {
        return {false, KeptAsidePath(unitPath, kKeptAsideMax), 0};
    }
    const std::string aside = KeptAsidePath(unitPath, highest + 1);
    if (files.RenameFile(unitPath, aside)) {
        return {true, aside, 0};
    }
    const int error = errno != 0 ? errno : EIO;
    if (!IsNameTaken(files, unitPath) && IsPlainFile(files, aside)) {
        return {true, aside, 0};
    }
    return {false, aside, error};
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
    if (!read.read && HostRanShort(read.error)) {
        unread.Mark(unitPath);
        con.Printf("%s cannot be read for want of the host's resources (%s): the unit runs on its defaults; the file "
                   "stays where it is\n",
                   unitPath.c_str(), std::strerror(read.error));
        return true;
    }
    // No file, but one set aside for it: no save has written a new one since.
    if (!read.read && read.error == ENOENT) {
        if (const std::string newest = NewestKeptAside(files, unitPath); !newest.empty()) {
            con.Printf("%s was set aside earlier as unreadable and is kept as %s: the unit runs on its defaults\n",
                       unitPath.c_str(), newest.c_str());
            return true;
        }
    }
    const std::string reason = UnreadableReason(read, ownSection);
    if (reason.empty()) {
        return false;
    }
    if (const KeptAside kept = KeepAside(files, unitPath); kept.kept) {
        unread.Unmark(unitPath);
        con.Printf("%s cannot be read (%s): the unit runs on its defaults; the file is kept as %s\n",
                   unitPath.c_str(), reason.c_str(), kept.aside.c_str());
    } else {
        unread.Mark(unitPath);
        con.Printf("%s cannot be read (%s): the unit runs on its defaults; it cannot be kept %s: %s\n",
                   unitPath.c_str(), reason.c_str(), kept.Target().c_str(), kept.Why().c_str());
    }
    return true;
}

void MarkIfHostRanShort(UnreadStateFiles& unread, const std::string& unitPath, const UnitFileRead& read) {
    if (!read.read && HostRanShort(read.error)) {
        unread.Mark(unitPath);
    }
}

int UnreadFileKeeper::Begin() {
    aside_.clear();
    if (unread_ == nullptr || !unread_->IsMarked(unitPath_)) {
        return 0;
    }
    // Nothing of the user's in the place (gone since the read, or never there): nothing to keep.
    if (!IsPlainFile(files_, unitPath_)) {
        unread_->Unmark(unitPath_);
        return 0;
    }
    const KeptAside kept = KeepAside(files_, unitPath_);
    if (kept.kept) {
        aside_ = kept.aside;
        return 0;
    }
    if (kept.error == ENOENT) {
        unread_->Unmark(unitPath_);
        return 0;
    }
    platform::Con().Printf("%s, which the unit could not read, cannot be kept %s (%s): the save does not write over "
                           "it\n",
                           unitPath_.c_str(), kept.Target().c_str(), kept.Why().c_str());
    return kept.error != 0 ? kept.error : EEXIST;
}

void UnreadFileKeeper::Finish(bool replaced) {
    if (aside_.empty()) {
        return;
    }
    platform::Console& con = platform::Con();
    if (!replaced) {
        // What counts is where the file is: a move back whose folder sync failed has put it back all the same.
        if (files_.RenameFile(aside_, unitPath_) || (IsPlainFile(files_, unitPath_) && !IsNameTaken(files_, aside_))) {
            aside_.clear();
            return;
        }
        // It stays aside, and the place is empty: the next start names it as a file set aside earlier.
        unread_->Unmark(unitPath_);
        con.Printf("%s, which the unit could not read, is kept as %s: the save wrote nothing in its place\n",
                   unitPath_.c_str(), aside_.c_str());
        aside_.clear();
        return;
    }
    unread_->Unmark(unitPath_);
    con.Printf("%s, which the unit could not read, is kept as %s before the save writes a new one\n",
               unitPath_.c_str(), aside_.c_str());
    aside_.clear();
}
