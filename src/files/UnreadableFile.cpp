// The state files found on the card that cannot be used, told and set aside; the ones set aside before, told again.
#include "files/UnreadableFile.h"

#include <cerrno>
#include <cstring>

#include "files/IniText.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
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

using Found = platform::NameLook::Found;

// The newest file kept aside for `unitPath`; empty when there is none (a name whose look fails is passed over:
// this only names the file to the user).
std::string NewestKeptAside(const platform::FileSystem& files, const std::string& unitPath) {
    for (int number = kKeptAsideMax; number > 0; --number) {
        if (std::string aside = KeptAsidePath(unitPath, number); files.Look(aside).found == Found::PlainFile) {
            return aside;
        }
    }
    return {};
}

struct KeptAside {
    bool kept = false;
    // Where the file went, or the name it could not go to; empty when a look failed before a name was chosen.
    std::string aside;
    // Why it could not: errno of the rename or of the look, or 0 when every name up to the last was taken.
    int error = 0;
    // The name a failed look was at, when that is why.
    std::string lookedAt;

    // What the console says of a file not kept: "as <name>" and the rename's error, or "aside" and why not.
    std::string Target() const { return error != 0 && lookedAt.empty() ? "as " + aside : std::string("aside"); }
    std::string Why() const {
        if (!lookedAt.empty()) {
            return "cannot look at " + lookedAt + ": " + std::strerror(error);
        }
        return error != 0 ? std::string(std::strerror(error))
                          : aside + ", the last name for a file kept aside, is taken";
    }
};

KeptAside LookFailed(const std::string& name, int error) { return {false, {}, error, name}; }

// Where a rename that reported a failure has left a file: at `to` (the rename landed and only the folder's
// sync failed), still at `from`, or, where a look fails or finds the file in neither or both, cannot tell.
enum class Whereabouts { Moved, NotMoved, CannotTell };
struct AfterRename {
    Whereabouts where;
    // Why it cannot tell: the failed look's error, else `renameError`.
    int error;
};
AfterRename WhereAfterFailedRename(const platform::FileSystem& files, const std::string& from, const std::string& to,
                                   int renameError) {
    const platform::NameLook atFrom = files.Look(from);
    const platform::NameLook atTo = files.Look(to);
    if (atFrom.found == Found::Nothing && atTo.found == Found::PlainFile) {
        return {Whereabouts::Moved, 0};
    }
    if (atFrom.found == Found::PlainFile && atTo.found == Found::Nothing) {
        return {Whereabouts::NotMoved, renameError};
    }
    const int error = atFrom.found == Found::CannotTell ? atFrom.error
                      : atTo.found == Found::CannotTell ? atTo.error
                                                        : renameError;
    return {Whereabouts::CannotTell, error};
}

// Moves the state file `unitPath` to the next free name kept aside for it, one above the highest taken, over
// nothing. A name whose look fails may hold a file kept before, so the move is refused then. A rename that moved
// the file but whose folder sync failed (the sync opens the folder, which a host short of descriptors refuses) has
// kept it all the same: what counts is where the file now is.
KeptAside KeepAside(const platform::FileSystem& files, const std::string& unitPath) {
    int highest = 0;
    for (int number = kKeptAsideMax; number > 0 && highest == 0; --number) {
        const std::string name = KeptAsidePath(unitPath, number);
        const platform::NameLook look = files.Look(name);
        if (look.found == Found::CannotTell) {
            return LookFailed(name, look.error);
        }
        if (look.found != Found::Nothing) {
            highest = number;
        }
    }
    if (highest == kKeptAsideMax) {
        return {false, KeptAsidePath(unitPath, kKeptAsideMax), 0, {}};
    }
    const std::string aside = KeptAsidePath(unitPath, highest + 1);
    if (files.RenameFile(unitPath, aside)) {
        return {true, aside, 0, {}};
    }
    const int error = errno != 0 ? errno : EIO;
    if (WhereAfterFailedRename(files, unitPath, aside, error).where == Whereabouts::Moved) {
        return {true, aside, 0, {}};
    }
    return {false, aside, error, {}};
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
    const platform::NameLook place = files_.Look(unitPath_);
    // Nothing of the user's in the place (gone since the read, never there, or no plain file): nothing to keep. A
    // look that fails cannot tell, and the file may be there: the save is refused, as where it cannot be kept.
    if (place.found == Found::Nothing || place.found == Found::Other) {
        unread_->Unmark(unitPath_);
        return 0;
    }
    const KeptAside kept =
        place.found == Found::CannotTell ? LookFailed(unitPath_, place.error) : KeepAside(files_, unitPath_);
    if (kept.kept) {
        aside_ = kept.aside;
        return 0;
    }
    // The rename's own answer that the file has gone since the look.
    if (kept.error == ENOENT && kept.lookedAt.empty()) {
        unread_->Unmark(unitPath_);
        return 0;
    }
    platform::Con().Printf("%s, which the unit could not read, cannot be kept %s (%s): the save does not write over "
                           "it\n",
                           unitPath_.c_str(), kept.Target().c_str(), kept.Why().c_str());
    return kept.error != 0 ? kept.error : EEXIST;
}

void UnreadFileKeeper::Finish(bool committed) {
    if (aside_.empty()) {
        return;
    }
    platform::Console& con = platform::Con();
    const std::string aside = std::move(aside_);
    aside_.clear();
    platform::NameLook place{Found::PlainFile, 0};
    if (!committed) {
        // A commit whose rename landed and whose folder sync alone failed has the new file in the place.
        place = files_.Look(unitPath_);
    }
    if (place.found == Found::PlainFile) {
        unread_->Unmark(unitPath_);
        con.Printf("%s, which the unit could not read, is kept as %s before the save writes a new one\n",
                   unitPath_.c_str(), aside.c_str());
        return;
    }
    if (place.found == Found::CannotTell) {
        // The new file may be in the place: a move back could go over it. The file stays where it surely is, and
        // the mark stays for whatever the place holds.
        con.Printf("%s, which the unit could not read, is kept as %s: the save cannot tell whether its new file is "
                   "in place (%s)\n",
                   unitPath_.c_str(), aside.c_str(), std::strerror(place.error));
        return;
    }
    if (files_.RenameFile(aside, unitPath_)) {
        return;
    }
    const AfterRename back = WhereAfterFailedRename(files_, aside, unitPath_, errno != 0 ? errno : EIO);
    switch (back.where) {
    case Whereabouts::Moved:
        // Back in its place, still marked, though the folder's sync failed.
        return;
    case Whereabouts::NotMoved:
        // It stays aside, and the place is empty: the next start names it as a file set aside earlier.
        unread_->Unmark(unitPath_);
        con.Printf("%s, which the unit could not read, is kept as %s: the save wrote nothing in its place\n",
                   unitPath_.c_str(), aside.c_str());
        return;
    case Whereabouts::CannotTell:
        // It may be back in its place: the mark stays, so no save writes over it unkept.
        con.Printf("%s, which the unit could not read, is back in its place or kept as %s: the unit cannot tell "
                   "which (%s)\n",
                   unitPath_.c_str(), aside.c_str(), std::strerror(back.error));
        return;
    }
}
