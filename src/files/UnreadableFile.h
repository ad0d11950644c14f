// A state file that is on the card but holds nothing the unit can use: why, and where it is kept.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class FileSystem;
}
struct UnitFileRead;

// Whether `read`, the read of the state file `unitPath`, found nothing the unit can use although the file is
// there: the read failed, the file holds no text, or its text holds no section its reader knows (`ownSection`;
// random bytes). A file that is not there (a new card) or a folder in its place is nothing to read, not this.
// Such a file is set aside as "<stem>.bad" beside it ("1.ini" becomes "1.bad": a short name the card's FAT file
// system takes), replacing an older one, so the newest unreadable file is the one kept; the next save, which
// writes what the unit runs on now, then leaves the user's file alone. The console says which file could not
// be read, why, and where it is kept. Touches the card: called on the card's worker, or in the start-up before
// the worker runs.
bool SetAsideIfUnreadable(const platform::FileSystem& files, const std::string& unitPath, const UnitFileRead& read,
                          bool (*ownSection)(std::string_view name));
