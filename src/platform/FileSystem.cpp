#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

bool FileSystem::ReplaceFile(std::string_view unitPath, std::string_view content) const {
    std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        return false;
    }
    const std::string temporary = *path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd == -1) {
        return false;
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    const bool flushed = written == content.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!flushed || !closed || std::rename(temporary.c_str(), path->c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

int FileSystem::CreateNew(std::string_view unitPath) const {
    std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return DoCreateNew(*path);
}

ssize_t FileSystem::WriteSome(int fd, const void* data, size_t size) const {
    for (;;) {
        const ssize_t n = DoWrite(fd, data, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

bool FileSystem::Truncate(int fd, uint64_t length) const {
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool FileSystem::Sync(int fd) const { return ::fsync(fd) == 0; }

int FileSystem::DoCreateNew(const std::string& hostPath) const {
    return ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
}

ssize_t FileSystem::DoWrite(int fd, const void* data, size_t size) const { return ::write(fd, data, size); }

DirectoryFileSystem::DirectoryFileSystem(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') {
        root_.pop_back();
    }
}

}  // namespace platform
