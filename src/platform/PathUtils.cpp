// Whether a unit directory exists, made when it is missing.
#include "platform/PathUtils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "platform/FileSystem.h"

bool PathExists(const platform::FileSystem& files, const std::string& path) {
    std::optional<std::string> hostPath = files.Resolve(path);
    if (!hostPath) {
        return false;
    }
    if (DIR* dir = ::opendir(hostPath->c_str()); dir != nullptr) {
        ::closedir(dir);
        return true;
    }
    return ::mkdir(hostPath->c_str(), 0775) == 0;
}
