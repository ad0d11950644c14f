#pragma once

#include <string>
#include <vector>

namespace platform {
class FileSystem;
}

// The entries of a unit directory in listing order, without "." and ".." (skipped by name, wherever the file
// system lists them) and without the temporary files a power cut may leave beside real files.
struct DirectoryListing {
    bool opened = false;
    bool failed = false;  // the listing broke off: `names` holds the entries read before
    std::vector<std::string> names;
};

DirectoryListing ListDirectory(const platform::FileSystem& files, const std::string& unitDir);
