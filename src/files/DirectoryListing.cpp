#include "files/DirectoryListing.h"

#include <dirent.h>

#include <cerrno>

#include "platform/FileSystem.h"

DirectoryListing ListDirectory(const platform::FileSystem& files, const std::string& unitDir) {
    DirectoryListing listing;
    const auto dir = files.Resolve(unitDir);
    DIR* handle = dir ? ::opendir(dir->c_str()) : nullptr;
    if (handle == nullptr) {
        return listing;
    }
    listing.opened = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(handle);
        if (entry == nullptr) {
            listing.failed = errno != 0;
            break;
        }
        const std::string name = entry->d_name;
        // A replacement cut by a power loss leaves its temporary file here: it is no real file.
        if (name != "." && name != ".." && !platform::IsTemporaryFileName(name)) {
            listing.names.push_back(name);
        }
    }
    ::closedir(handle);
    return listing;
}
