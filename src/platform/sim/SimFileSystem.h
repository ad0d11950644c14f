// The simulated SD card under the data directory, with a free space a test can shrink.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Stop.h"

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
    // Asked at every call that reaches the card (a path resolved, a write): true when the calling thread may
    // not touch the card now (it holds the model's lock). Such a call is recorded with its path. Set it
    // before the unit's threads start.
    void SetLockCheck(std::function<bool()> lockHeld) { lockHeld_ = std::move(lockHeld); }
    // The calls made while the check said no, one line each ("path /mnt/mmc/...", "write fd 7").
    std::vector<std::string> LockedCalls() const;
    // Called before each sync of a file or folder, on the syncing thread; set it before the threads start.
    void SetSyncHook(std::function<void()> hook) { syncHook_ = std::move(hook); }
    // The card's latency: each write and each sync takes this long in `clock`'s time, as a slow SD card does
    // (a replacement: one write and two syncs). 0 (the default) takes none. Set it before the threads start;
    // a thread stepped by a stepped clock is held for exactly that much of its time.
    void SetLatency(Clock& clock, uint64_t writeMicros, uint64_t syncMicros) {
        latencyClock_ = &clock;
        writeMicros_ = writeMicros;
        syncMicros_ = syncMicros;
    }

protected:
    std::string Map(std::string_view unitPath) const override;
    int DoCreateNew(const std::string& hostPath) const override;
    ssize_t DoWrite(int fd, const void* data, size_t size) const override;
    // A full card takes no replacement of a state file either; a rename or a removal, which needs no room,
    // it still takes.
    int SpaceRefusal() const override { return freeSpace_.load() == 0 ? ENOSPC : 0; }
    void BeforeWrite() const override { Pause(writeMicros_); }
    void BeforeSync() const override;

private:
    void Pause(uint64_t micros) const;

    mutable std::atomic<int64_t> freeSpace_{-1};
    std::function<void()> writeHook_;
    std::function<bool()> lockHeld_;
    void CheckLock(std::string call) const;
    mutable std::mutex lockedMutex_;
    mutable std::vector<std::string> lockedCalls_;
    std::function<void()> syncHook_;
    Clock* latencyClock_ = nullptr;
    uint64_t writeMicros_ = 0;
    uint64_t syncMicros_ = 0;
    // A card's latency is not cut short: the unit's stop waits for the write under way.
    StopToken never_;
};

}  // namespace platform::sim
