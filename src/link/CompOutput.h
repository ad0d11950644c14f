// What waits to be written to one PC: frames queued under the model's lock and written without it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// What waits to be written to one PC: whole frames, queued under the model's lock and written without it, each
// write going on from the byte where the last one stopped. Its owner guards it with the port's lock.
class CompOutput {
public:
    // Room for a full upload of a large instrument beside the periodic frames; a stalled PC holds no more.
    static constexpr size_t kCapacity = 256 * 1024;

    // A port write: the count of bytes the port took, or -1 with errno.
    using PortWrite = std::function<ssize_t(const uint8_t* bytes, size_t n)>;

    // Queues the whole frame when it fits at `now` (the unit's clock, in microseconds); false, and nothing
    // queued, when it does not.
    bool Append(const uint8_t* bytes, size_t n, uint64_t now);
    // Writes what waits until the port takes no more; the count taken. A hard error stops it and is kept
    // until a write goes through again.
    size_t WriteOut(const PortWrite& write, uint64_t now);

    size_t Pending() const { return pending_; }
    // The error of the last write that failed for another reason than a full port; 0 when none.
    int Error() const { return error_; }
    // How long the waiting bytes have found no taker; 0 when nothing waits.
    uint64_t StalledFor(uint64_t now) const { return pending_ == 0 || now < lastTaken_ ? 0 : now - lastTaken_; }
    // Drops the frames not yet begun, keeping the rest of one begun, so the line never carries half a frame.
    void DropWaiting();
    // Drops everything, for a port that is closed.
    void Clear();

private:
    std::deque<std::vector<uint8_t>> frames_;
    size_t headSent_ = 0;  // bytes of the first frame already written
    size_t pending_ = 0;
    uint64_t lastTaken_ = 0;
    int error_ = 0;
};
