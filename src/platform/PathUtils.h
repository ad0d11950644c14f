// Path helpers on the unit's file system: an existing or newly made directory.
#pragma once

#include <string>

namespace platform {
class FileSystem;
}

// True when the unit directory `path` exists or could be created (mode 0775; its parent must exist).
bool PathExists(const platform::FileSystem& files, const std::string& path);
