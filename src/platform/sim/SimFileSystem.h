// The simulated SD card under the data directory, with a free space a test can shrink.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileSystem.h"

namespace platform::sim {

// The simulated SD card: every unit path under the data directory, with the free space of a card a test
// can fill. Only the files that grow by writes (CreateNew, WriteSome) count against it.
class SimFileSystem : public DirectoryFileSystem {
public:
    using DirectoryFileSystem::DirectoryFileSystem;

    // Bytes the card still takes (negative: no limit, as by default). At 0 no new file is created (ENOSPC);
    // a write beyond it is cut short, and the next one fails with ENOSPC. Space a truncation frees is not
    // given back: a full card stays full.
    void SetFreeSpace(int64_t bytes) { freeSpace_.store(bytes); }
    int64_t FreeSpace() const { return freeSpace_.load(); }
    // Called before each write, on the writing thread (tests check what the writer holds then). Set it
    // before the writer's thread starts.
    void SetWriteHook(std::function<void()> hook) { writeHook_ = std::move(hook); }

protected:
    int DoCreateNew(const std::string& hostPath) const override;
    ssize_t DoWrite(int fd, const void* data, size_t size) const override;
    // A full card takes no replacement of a state file either.
    int WriteRefusal() const override {
        return freeSpace_.load() == 0 ? ENOSPC : DirectoryFileSystem::WriteRefusal();
    }

private:
    mutable std::atomic<int64_t> freeSpace_{-1};
    std::function<void()> writeHook_;
};

}  // namespace platform::sim
