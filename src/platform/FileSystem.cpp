#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

std::optional<std::string> FileSystem::Resolve(std::string_view unitPath) const {
    if (unitPath.empty() || unitPath.front() != '/') {
        return std::nullopt;
    }
    size_t pos = 0;
    while (pos <= unitPath.size()) {
        size_t end = unitPath.find('/', pos);
        if (end == std::string_view::npos) {
            end = unitPath.size();
        }
        if (unitPath.substr(pos, end - pos) == "..") {
            return std::nullopt;
        }
        pos = end + 1;
    }
    return Map(unitPath);
}

bool FileSystem::MakeDirectories(std::string_view unitPath) const {
    std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        return false;
    }
    for (size_t pos = 1; pos <= path->size(); ++pos) {
        if (pos == path->size() || (*path)[pos] == '/') {
            std::string prefix = path->substr(0, pos);
            if (::mkdir(prefix.c_str(), 0775) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat st {};
    return ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DirectoryFileSystem::DirectoryFileSystem(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') {
        root_.pop_back();
    }
}

}  // namespace platform
