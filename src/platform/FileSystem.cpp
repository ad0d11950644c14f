// The unit's paths resolved under its data directory, and the safe replacement of a file through a
// temporary file, a sync and a rename.
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

// "~<stem>.tmp" beside the file it replaces: a short name the card's FAT file system takes (one dot, no
// leading dot), and one no lister takes for a method, or for a data file by a leading number.
std::string TemporaryPathOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    return path.substr(0, slash + 1) + "~" + name.substr(0, name.find('.')) + std::string(kTemporarySuffix);
}

// The folder that holds `path` (a host path).
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool IsTemporaryFileName(std::string_view name) {
    // A FAT card may show the short name in capitals.
    if (name.size() < kTemporarySuffix.size()) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kTemporarySuffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(suffix[i])) != kTemporarySuffix[i]) {
            return false;
        }
    }
    return true;
}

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
    if (::stat(path->c_str(), &st) != 0) {
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;  // a file holds the folder's name
        return false;
    }
    return true;
}

// The host path of a file the card may write now; none, with errno set, for a path outside it or a card that
// refuses writes (or, for new content, has no room for it).
std::optional<std::string> FileSystem::WritablePath(std::string_view unitPath, bool newContent) const {
    std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (const int refusal = WriteRefusal(); refusal != 0) {
        errno = refusal;
        return std::nullopt;
    }
    if (const int refusal = newContent ? SpaceRefusal() : 0; refusal != 0) {
        errno = refusal;
        return std::nullopt;
    }
    return path;
}

bool FileSystem::OpenRefused() const {
    if (const int refusal = OpenRefusal(); refusal != 0) {
        errno = refusal;
        return true;
    }
    return false;
}

bool FileSystem::ReplaceFile(std::string_view unitPath, std::string_view content, mode_t mode) const {
    return PrepareReplacement(unitPath, content, mode) && CommitReplacement(unitPath);
}

bool FileSystem::PrepareReplacement(std::string_view unitPath, std::string_view content, mode_t mode) const {
    std::optional<std::string> path = WritablePath(unitPath, true);
    if (!path) {
        return false;
    }
    if (OpenRefused()) {
        return false;
    }
    const std::string temporary = TemporaryPathOf(*path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd == -1) {
        return false;
    }
    // A temporary file left by a power cut keeps its old mode through O_CREAT: the mode is set before any
    // byte goes in. A medium without modes (the card's FAT) refuses, which changes nothing there.
    (void)::fchmod(fd, mode);
    int error = 0;
    size_t written = 0;
    while (written < content.size()) {
        BeforeWrite();
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;  // a write that takes nothing: the medium is full
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (error == 0) {
        BeforeSync();
        if (::fsync(fd) != 0) {
            error = errno;
        }
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        errno = error;  // why it failed, not what the clean-up met
        return false;
    }
    return true;
}

bool FileSystem::CommitReplacement(std::string_view unitPath) const {
    std::optional<std::string> path = WritablePath(unitPath);
    if (!path) {
        const int error = errno;
        DiscardReplacement(unitPath);
        errno = error;
        return false;
    }
    const std::string temporary = TemporaryPathOf(*path);
    if (std::rename(temporary.c_str(), path->c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    BeforeSync();
    return DoSyncDirectory(DirectoryOf(*path));
}

void FileSystem::DiscardReplacement(std::string_view unitPath) const {
    // The temporary file is the unit's own: removed even where the card refuses other changes, as far as it
    // lets; one left behind is removed at the next start.
    if (const std::optional<std::string> path = Resolve(unitPath)) {
        ::unlink(TemporaryPathOf(*path).c_str());
    }
}

bool FileSystem::ReadFile(std::string_view unitPath, std::string& content) const {
    return ReadPart(unitPath, 0, SIZE_MAX, content);
}

bool FileSystem::ReadPart(std::string_view unitPath, uint64_t offset, size_t maxBytes, std::string& content) const {
    const std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        errno = EINVAL;
        return false;
    }
    if (OpenRefused()) {
        return false;
    }
    // Without O_NONBLOCK a pipe in the file's place would hold the reader until someone writes to it.
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        return false;
    }
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    std::string text;
    char piece[4096];
    while (error == 0 && text.size() < maxBytes) {
        const size_t want = std::min(sizeof piece, maxBytes - text.size());
        const ssize_t n = ::pread(fd, piece, want, static_cast<off_t>(offset + text.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
        } else if (n == 0) {
            break;
        } else {
            text.append(piece, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (error != 0) {
        errno = error;
        return false;
    }
    content = std::move(text);
    return true;
}

NameLook FileSystem::Look(std::string_view unitPath) const {
    const std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        return {NameLook::Found::CannotTell, EINVAL};
    }
    if (const int refusal = LookRefusal(); refusal != 0) {
        return {NameLook::Found::CannotTell, refusal};
    }
    struct stat st {};
    if (::lstat(path->c_str(), &st) == 0) {
        return {S_ISREG(st.st_mode) ? NameLook::Found::PlainFile : NameLook::Found::Other, 0};
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        return {NameLook::Found::Nothing, 0};
    }
    return {NameLook::Found::CannotTell, error != 0 ? error : EIO};
}

bool FileSystem::RemoveFile(std::string_view unitPath) const {
    const std::optional<std::string> path = WritablePath(unitPath);
    if (!path) {
        return false;
    }
    // A file, or an empty folder standing where a file belongs (a method list shows it like a file).
    if (std::remove(path->c_str()) != 0) {
        return false;
    }
    return DoSyncDirectory(DirectoryOf(*path));
}

bool FileSystem::RenameFile(std::string_view fromUnitPath, std::string_view toUnitPath) const {
    const std::optional<std::string> from = WritablePath(fromUnitPath);
    if (!from) {
        return false;
    }
    const std::optional<std::string> to = WritablePath(toUnitPath);
    if (!to) {
        return false;
    }
    if (std::rename(from->c_str(), to->c_str()) != 0) {
        return false;
    }
    BeforeSync();
    const std::string toDir = DirectoryOf(*to);
    const std::string fromDir = DirectoryOf(*from);
    return DoSyncDirectory(toDir) && (fromDir == toDir || DoSyncDirectory(fromDir));
}

int FileSystem::RemoveTemporaryFiles(std::string_view unitDir) const {
    const std::optional<std::string> dir = Resolve(unitDir);
    DIR* handle = dir ? ::opendir(dir->c_str()) : nullptr;
    if (handle == nullptr) {
        return 0;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(handle)) {
        if (IsTemporaryFileName(entry->d_name)) {
            leftovers.push_back(*dir + "/" + entry->d_name);
        }
    }
    ::closedir(handle);
    int removed = 0;
    for (const std::string& path : leftovers) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

int FileSystem::OpenLogFile(std::string_view unitPath) const {
    const std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    if (OpenRefused()) {
        return -1;
    }
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_NONBLOCK | O_CLOEXEC, 0664);
    if (fd == -1) {
        // A pipe that nobody reads refuses a writer that does not wait.
        if (errno == ENXIO) {
            errno = EINVAL;
        }
        return -1;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (const int flags = ::fcntl(fd, F_GETFL); flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int FileSystem::CreateNew(std::string_view unitPath) const {
    std::optional<std::string> path = Resolve(unitPath);
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    if (OpenRefused()) {
        return -1;
    }
    return DoCreateNew(*path);
}

ssize_t FileSystem::WriteSome(int fd, const void* data, size_t size) const {
    BeforeWrite();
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

bool FileSystem::Sync(int fd) const {
    BeforeSync();
    return ::fsync(fd) == 0;
}

int FileSystem::DoCreateNew(const std::string& hostPath) const {
    return ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
}

ssize_t FileSystem::DoWrite(int fd, const void* data, size_t size) const { return ::write(fd, data, size); }

// A rename is on the medium only once its directory is: without this a power cut soon after a save that
// was reported done could bring back the old file.
bool FileSystem::DoSyncDirectory(const std::string& hostDir) const {
    if (OpenRefused()) {
        return false;
    }
    const int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1) {
        return false;
    }
    int synced = 0;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced == 0;
}

DirectoryFileSystem::DirectoryFileSystem(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') {
        root_.pop_back();
    }
}

}  // namespace platform
