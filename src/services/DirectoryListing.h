// The entries of a unit directory in a stable order, for the files known by their position.
#pragma once

#include <string>
#include <vector>

namespace platform {
class FileSystem;
}

// The entries of a unit directory, without "." and ".." (skipped by name, wherever the file system lists
// them) and without the temporary files a power cut may leave beside real files. Sorted, so that a position
// names the same entry while the set of entries stays the same: names that are decimal numbers (the method
// files) first, by their value, then the others by their bytes. The file system's own order changes with
// every file written or removed.
struct DirectoryListing {
    bool opened = false;
    bool failed = false;  // the listing broke off: `names` holds the entries read before
    std::vector<std::string> names;
};

// The order of a listing: whether the entry `a` stands before `b`.
bool ListedBefore(const std::string& a, const std::string& b);

DirectoryListing ListDirectory(const platform::FileSystem& files, const std::string& unitDir);
