// The file system as the unit reaches it: its absolute paths mapped onto the host, and the reads, writes
// and safe replacements every file writer uses.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True for the name of the temporary file a replacement writes ("~<stem>.tmp"), and for the "<name>.tmp"
// that earlier firmware wrote: a power cut can leave one beside the real files, and no listing may take it
// for one of them.
bool IsTemporaryFileName(std::string_view name);

// What a look at a name found. A look that fails (a host short of memory, a card that cannot read its folder)
// finds neither a file nor its absence: `error` then says why, and nothing may be taken for gone on it.
struct NameLook {
    enum class Found { Nothing, PlainFile, Other, CannotTell };
    Found found = Found::CannotTell;
    int error = 0;
};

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

    // Replaces a state file whole: the content goes to a temporary file in the same directory (with `mode`)
    // named so that IsTemporaryFileName knows it, is flushed to the medium and renamed over the old file, and
    // the directory is synced, so a power cut leaves the old or the new file, never half of one, and a
    // replacement reported done stays done. False on any failure, with errno telling why (ENOSPC for a full
    // card, EROFS for a write-protected one): the old file is then untouched, except when only the sync of
    // the directory failed (the new file is in place but may not outlive a power cut).
    bool ReplaceFile(std::string_view unitPath, std::string_view content, mode_t mode = 0664) const;
    // The same in two steps, for a caller that has something to do between them (a file left unread in the
    // place to move aside only once the new one is sure to be there): PrepareReplacement writes and flushes
    // the temporary file and touches nothing else; CommitReplacement renames it over the file and syncs the
    // directory; DiscardReplacement removes a prepared one that is not to go in. Each False with errno, as
    // ReplaceFile: a failed preparation leaves no temporary file; a failed commit removes it and leaves the
    // file's place as it was, except when only the sync of the directory failed (the new file is then in place).
    bool PrepareReplacement(std::string_view unitPath, std::string_view content, mode_t mode = 0664) const;
    bool CommitReplacement(std::string_view unitPath) const;
    void DiscardReplacement(std::string_view unitPath) const;

    // The whole content of a plain file. False, with errno telling why and `content` untouched, when it cannot
    // be opened or read, or is no plain file (EISDIR for a folder in the file's place; a device or a pipe is
    // never opened for long enough to wait on it).
    bool ReadFile(std::string_view unitPath, std::string& content) const;
    // The same for up to `maxBytes` from `offset` on: fewer only at the file's end, none past it.
    bool ReadPart(std::string_view unitPath, uint64_t offset, size_t maxBytes, std::string& content) const;

    // What holds the name, without following a link and without a descriptor: Nothing where the look answers
    // ENOENT or ENOTDIR, a plain file, anything else (a folder, a link, a pipe), or CannotTell with the look's
    // error (a path outside the unit's tree too: EINVAL).
    NameLook Look(std::string_view unitPath) const;

    // Removes a file and syncs its directory, so a removal reported done stays done. False, with errno, when
    // it cannot be removed (ENOENT when there is none).
    bool RemoveFile(std::string_view unitPath) const;

    // Renames a file within the unit's tree, replacing whatever plain file holds the new name, and syncs the
    // directory. False, with errno, when it cannot be renamed (ENOENT when there is none).
    bool RenameFile(std::string_view fromUnitPath, std::string_view toUnitPath) const;

    // Removes the temporary files a power cut left in a unit directory (plain files only); the number removed.
    int RemoveTemporaryFiles(std::string_view unitDir) const;

    // A log file: created, or emptied, for synchronous writes (mode 0664). Only a plain file is opened, and the
    // open never waits: a pipe in its place would hold the opener until someone reads it. The descriptor, or -1
    // with errno (EISDIR for a folder, EINVAL for any other thing that is no plain file).
    int OpenLogFile(std::string_view unitPath) const;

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
    // The error number every change of the medium meets (a simulated write-protected card EROFS: no write, no
    // rename, no removal); 0 while it takes them.
    virtual int WriteRefusal() const { return 0; }
    // The error number a write of new content meets while the medium has no room for it (a simulated full card
    // ENOSPC); 0 while it has. A rename or a removal needs no room and goes ahead.
    virtual int SpaceRefusal() const { return 0; }
    // The error number every open of a file or folder meets before it opens anything (a simulated host short of
    // descriptors or memory); 0 while opens go ahead.
    virtual int OpenRefusal() const { return 0; }
    // The error number every look at a name meets before it looks (a simulated host short of memory); 0 while
    // looks go ahead.
    virtual int LookRefusal() const { return 0; }
    // The back end's calls behind CreateNew and WriteSome, on host paths.
    virtual int DoCreateNew(const std::string& hostPath) const;
    virtual ssize_t DoWrite(int fd, const void* data, size_t size) const;
    // The sync of the folder `hostDir` after a replacement's rename or a removal's unlink there. False, with
    // errno, when it fails: the change is then in place but may not outlive a power cut.
    virtual bool DoSyncDirectory(const std::string& hostDir) const;
    // Called on the calling thread before each write to the medium (a replacement's and WriteSome's) and
    // before each sync (of a file or of a replaced file's directory): the simulated card's latency.
    virtual void BeforeWrite() const {}
    virtual void BeforeSync() const {}

private:
    // `newContent`: the change writes content, which a full medium refuses too.
    std::optional<std::string> WritablePath(std::string_view unitPath, bool newContent = false) const;
    // True, with errno set, while OpenRefusal refuses every open.
    bool OpenRefused() const;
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

    // The simulation's fault knob of a full or write-protected card: while it is set every replacement fails
    // before it creates anything, as the card would make it fail.
    void SetWriteProtected(bool on) { writeProtected_.store(on); }
    // The simulation's fault knob of a host short of resources: while `error` is set (EMFILE, ENFILE, ENOMEM)
    // every open fails with it, as the host's would: a read's, a replacement's, a log's or a data file's, and
    // the folder's open of a sync after a rename or a removal. What needs no descriptor (a rename, a look at a
    // name) still goes ahead. 0 opens again.
    void SetOpenFailure(int error) { openFailure_.store(error); }
    // The knob of a host, or a card, that cannot answer a look at a name: while `error` is set (ENOMEM, EIO)
    // every look fails with it. 0 looks again.
    void SetLookFailure(int error) { lookFailure_.store(error); }

protected:
    std::string Map(std::string_view unitPath) const override { return root_ + std::string(unitPath); }
    int WriteRefusal() const override { return writeProtected_.load() ? EROFS : 0; }
    int OpenRefusal() const override { return openFailure_.load(); }
    int LookRefusal() const override { return lookFailure_.load(); }

private:
    std::string root_;
    std::atomic<bool> writeProtected_{false};
    std::atomic<int> openFailure_{0};
    std::atomic<int> lookFailure_{0};
};

}  // namespace platform
