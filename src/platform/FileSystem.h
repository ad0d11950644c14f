#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the unit's absolute paths ("/mnt/mmc/...", "/mnt/usb/...", "/root/...") live. On the instrument they
// are what they say; a simulation puts them all under one data directory.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The host path of a unit path. Empty for a path that is not absolute or that has a ".." component,
    // so no caller can reach outside the unit's tree.
    std::optional<std::string> Resolve(std::string_view unitPath) const;

    // Creates a directory and its parents (mode 0775). False on failure.
    bool MakeDirectories(std::string_view unitPath) const;

    // Replaces a state file whole: the content goes to a temporary file in the same directory (mode 0664),
    // is flushed to the medium and renamed over the old file, so a power cut leaves the old or the new file,
    // never half of one. False on any failure (the old file is then untouched).
    bool ReplaceFile(std::string_view unitPath, std::string_view content) const;

    // A file that grows by writes (a data file): created for writing (mode 0664) only when no file of that
    // name exists, so nothing already on the card is truncated. The descriptor, or -1 with errno (EEXIST when
    // the name is taken).
    int CreateNew(std::string_view unitPath) const;
    // Writes what the medium takes of the bytes to a descriptor from CreateNew: the count written (a full
    // card cuts it short), or -1 with errno.
    ssize_t WriteSome(int fd, const void* data, size_t size) const;
    // Cuts the file back to `length` bytes. False on failure.
    bool Truncate(int fd, uint64_t length) const;
    // Flushes the file's data to the medium. False on failure.
    bool Sync(int fd) const;

protected:
    virtual std::string Map(std::string_view unitPath) const = 0;
    // The back end's calls behind CreateNew and WriteSome, on host paths.
    virtual int DoCreateNew(const std::string& hostPath) const;
    virtual ssize_t DoWrite(int fd, const void* data, size_t size) const;
};

// Every path as it is: the instrument's own file system.
class RootFileSystem : public FileSystem {
protected:
    std::string Map(std::string_view unitPath) const override { return std::string(unitPath); }
};

// Every unit path under one host directory.
class DirectoryFileSystem : public FileSystem {
public:
    explicit DirectoryFileSystem(std::string root);
    const std::string& Root() const { return root_; }

protected:
    std::string Map(std::string_view unitPath) const override { return root_ + std::string(unitPath); }

private:
    std::string root_;
};

}  // namespace platform
