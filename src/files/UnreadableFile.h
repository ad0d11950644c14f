// A state file that is on the card but holds nothing the unit can use: why, and where it is kept.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform {
class FileSystem;
}
struct UnitFileRead;
class UnreadStateFiles;

// Whether `read`, the read of the state file `unitPath`, left the unit on its defaults for a reason the user must
// hear of; the caller then lists the file for the panel's read error. The console says which file and why:
// - The file is there but at fault: its read failed, it holds no text, or its text holds no section its reader
//   knows (`ownSection`; random bytes). It is set aside beside it under the next free name kept aside for it
//   ("1.ini" becomes "1.bad", then "1-2.bad" and so on: short names the card's FAT file system takes), never over
//   a file kept before; the next save, which writes what the unit runs on now, then leaves the user's file alone.
// - Its read failed for want of the host's resources (EMFILE, ENFILE, ENOMEM): nothing is wrong with the file,
//   which stays where it is for the next start to read, marked in `unread` so that a save keeps it aside first
//   (UnreadFileKeeper). A file at fault that cannot be set aside (every name taken, a look at one failed, or the
//   rename failed) is marked in the same way.
// - It is not there but a file kept aside for it is: it was set aside earlier and no save has replaced it since,
//   so each start says so again as the first did, naming the newest. Nothing is renamed.
// A file that is not there without a set-aside one (a new card), or a folder in its place, is nothing to read,
// none of these. Touches the card: called on the card's worker, or in the start-up before the worker runs.
bool SetAsideIfUnreadable(const platform::FileSystem& files, UnreadStateFiles& unread, const std::string& unitPath,
                          const UnitFileRead& read, bool (*ownSection)(std::string_view name));

// A read of one part of a state file (an accessory's, a valve's, a heated element's) that the host could not serve:
// the unit runs without that part of the user's file, which is marked for a save to keep aside first.
void MarkIfHostRanShort(UnreadStateFiles& unread, const std::string& unitPath, const UnitFileRead& read);

// A save's keep-aside of a file the unit left unread in the place of the state file `unitPath` (marked in `unread`):
// the file holds the user's text, which the unit runs without, so it goes aside under the next free name, as a file
// at fault does, before a new one takes its place. The save has its new file ready on the card first, so a save
// that cannot write (a full card, a host still short of descriptors) moves nothing. Then, on the card's worker:
// - Begin moves the file aside. 0 when the save may go on; else why the file could not be kept (EEXIST: every
//   name for a file kept aside is taken; a look at the place or at a name for a file kept aside that failed, as
//   on a host short of memory, cannot tell whether a file is there), said on the console, and the save, which
//   would take the user's text with it, is refused. A mark with no file in the place (a read the host could not
//   serve cannot tell) is dropped: nothing is kept, and the save writes.
// - Finish, after the save's last step: `committed` when the commit put the new file in the place; after a failed
//   one a look tells whether its rename landed. The file moved aside is then said to be kept and the mark is
//   taken. Otherwise it goes back to its place, still marked, for the next start to read. Where a look cannot
//   tell whether the new file is in the place, the file stays aside (a move back could go over the new one) and
//   is said to be kept; where it cannot tell whether the move back landed, nothing is said to be kept. The mark
//   stays in both.
// Without `unread` nothing is ever kept.
class UnreadFileKeeper {
public:
    UnreadFileKeeper(const platform::FileSystem& files, UnreadStateFiles* unread, std::string unitPath)
        : files_(files), unread_(unread), unitPath_(std::move(unitPath)) {}

    int Begin();
    void Finish(bool committed);

private:
    const platform::FileSystem& files_;
    UnreadStateFiles* unread_;
    std::string unitPath_;
    // Where Begin moved the file; empty when it moved nothing.
    std::string aside_;
};
