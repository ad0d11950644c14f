// The simulated card's writes that stop at its free space.
#include "platform/sim/SimFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform::sim {

// Does nothing while no check is set or the check answers false; otherwise the call is printed to
// stderr and appended under lockedMutex_, so several threads can record at once.
void SimFileSystem::CheckLock(std::string call) const {
    if (!lockHeld_ || !lockHeld_()) {
        return;
    }
    std::fprintf(stderr, "SimFileSystem: %s with the model's lock held\n", call.c_str());
    std::lock_guard<std::mutex> hold(lockedMutex_);
    lockedCalls_.push_back(std::move(call));
}

std::vector<std::string> SimFileSystem::LockedCalls() const {
    std::lock_guard<std::mutex> hold(lockedMutex_);
    return lockedCalls_;
}

std::string SimFileSystem::Map(std::string_view unitPath) const {
    CheckLock("path " + std::string(unitPath));
    return DirectoryFileSystem::Map(unitPath);
}

void SimFileSystem::Pause(uint64_t micros) const {
    // With no latency or no latency clock set, the call takes no time; never_ keeps a stop from
    // cutting the sleep short.
    if (micros != 0 && latencyClock_ != nullptr) {
        latencyClock_->SleepUntil(latencyClock_->Now() + micros, never_);
    }
}

void SimFileSystem::BeforeSync() const {
    // The test's hook runs before the card's sync latency is spent.
    if (syncHook_) {
        syncHook_();
    }
    Pause(syncMicros_);
}

int SimFileSystem::DoCreateNew(const std::string& hostPath) const {
    // Only an exact 0 refuses a new file; a negative free space means no limit.
    if (freeSpace_.load() == 0) {
        errno = ENOSPC;
        return -1;
    }
    return DirectoryFileSystem::DoCreateNew(hostPath);
}

ssize_t SimFileSystem::DoWrite(int fd, const void* data, size_t size) const {
    if (writeHook_) {
        writeHook_();
    }
    CheckLock("write fd " + std::to_string(fd));
    int64_t free = freeSpace_.load();
    if (free < 0) {
        return DirectoryFileSystem::DoWrite(fd, data, size);
    }
    // At 0, a zero-byte write still goes through to the directory file system.
    if (free == 0 && size != 0) {
        errno = ENOSPC;
        return -1;
    }
    // Example: with 100 bytes free and a 250-byte write, only 100 are written, free space drops to
    // 0, and the next write fails with ENOSPC.
    const size_t taken = free < static_cast<int64_t>(size) ? static_cast<size_t>(free) : size;
    const ssize_t n = DirectoryFileSystem::DoWrite(fd, data, taken);
    if (n > 0) {
        // Subtracts what was written, clamped at 0; a failed exchange reloads free, and if a test
        // has meanwhile set no limit (negative), that setting is kept.
        while (!freeSpace_.compare_exchange_weak(free, free < n ? 0 : free - n)) {
            if (free < 0) {
                break;
            }
        }
    }
    return n;
}

}  // namespace platform::sim
