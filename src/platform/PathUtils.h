// Path helpers on the unit's file system: an existing or newly made directory, a plain file or any entry that is
// there.
#pragma once

#include <string>

namespace platform {
class FileSystem;
}

// True when the unit directory `path` exists or could be created (mode 0775; its parent must exist).
bool PathExists(const platform::FileSystem& files, const std::string& path);
// True when a plain file (not a folder, pipe or device) stands at the unit path.
bool IsPlainFile(const platform::FileSystem& files, const std::string& path);
// True when anything (a file, a folder, a link, a device) holds the name at the unit path. A look needs no
// descriptor, so it answers on a host that is short of them too.
bool IsNameTaken(const platform::FileSystem& files, const std::string& path);
