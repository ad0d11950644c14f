// Listing a unit directory in a fixed order.
#include "services/DirectoryListing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/FileSystem.h"

namespace {

bool IsDecimalName(std::string_view name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool ListedBefore(const std::string& a, const std::string& b) {
    const bool numberA = IsDecimalName(a);
    const bool numberB = IsDecimalName(b);
    if (numberA != numberB) {
        return numberA;
    }
    if (numberA) {
        // By value, however long: without leading zeros the shorter number is the smaller one.
        const std::string_view va = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
        const std::string_view vb = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
        if (va.size() != vb.size()) {
            return va.size() < vb.size();
        }
        if (va != vb) {
            return va < vb;
        }
    }
    return a < b;
}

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
    std::sort(listing.names.begin(), listing.names.end(), ListedBefore);
    return listing;
}
