// A state file that is on the card but holds nothing the unit can use: why, and where it is kept.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class FileSystem;
}
struct UnitFileRead;

// Why the read of a state file found nothing the unit can use although the file is there: the reason the read
// failed, "empty" for a file without text, or "no section of its own" for text in which its reader knows no
// section (random bytes). Empty when the file can be used, and for a file that is not there (a new card) or a
// folder in its place, which read as nothing to read.
std::string UnreadableReason(const UnitFileRead& read, bool (*ownSection)(std::string_view name));

// Sets such a file aside as "<stem>.bad" beside it ("1.ini" becomes "1.bad": a short name the card's FAT file
// system takes), replacing an older one, so the newest unreadable file is the one kept; the next save, which
// writes what the unit runs on now, then leaves the user's file alone. Says on the console which file could not
// be read, why, and where it is kept. Touches the card: called on the card's worker, or in the start-up before
// the worker runs.
void SetUnreadableFileAside(const platform::FileSystem& files, const std::string& unitPath, const std::string& reason);
