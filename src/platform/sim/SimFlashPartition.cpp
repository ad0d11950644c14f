// The simulated firmware partition: a file under the data directory with its size limit and faults.
#include "platform/sim/SimFlashPartition.h"

#include <algorithm>
#include <cerrno>

namespace platform::sim {

namespace {

constexpr const char* kPartitionPath = "/dev/mtd2";

}  // namespace

SimFlashPartition::SimFlashPartition(const FileSystem& files, uint64_t capacity) : files_(files), capacity_(capacity) {}

// An empty string when the path does not resolve, so the fopen calls in DoOpen fail.
std::string SimFlashPartition::HostPath() const { return files_.Resolve(kPartitionPath).value_or(std::string()); }

// A second open keeps the file already open, and a set openError_ is returned before anything is
// touched.
int SimFlashPartition::DoOpen() {
    if (file_ != nullptr) {
        return 0;
    }
    if (openError_ != 0) {
        return openError_;
    }
    if (!files_.MakeDirectories("/dev")) {
        return EACCES;
    }
    const std::string path = HostPath();
    // The partition keeps its old contents: the file is made only the first time.
    file_ = std::fopen(path.c_str(), "r+b");
    if (file_ == nullptr) {
        file_ = std::fopen(path.c_str(), "w+b");
    }
    if (file_ == nullptr) {
        return errno;
    }
    // Each open starts writing from offset 0, over whatever the partition held.
    written_ = 0;
    return 0;
}

int SimFlashPartition::DoWrite(const uint8_t* data, size_t count) {
    if (file_ == nullptr) {
        return EBADF;
    }
    uint64_t allowed = count;
    // Example: capacity 1000, 900 written, 200 asked: only 100 are written.
    if (written_ + count > capacity_) {
        allowed = capacity_ > written_ ? capacity_ - written_ : 0;
    }
    // A negative writeLimit_ sets no limit; otherwise it caps the total, e.g. limit 50 with 40
    // written leaves 10.
    if (writeLimit_ >= 0) {
        const uint64_t limit = static_cast<uint64_t>(writeLimit_);
        allowed = std::min<uint64_t>(allowed, limit > written_ ? limit - written_ : 0);
    }
    // Seeks to written_ each time because DoReadBack moves the file position.
    if (std::fseek(file_, static_cast<long>(written_), SEEK_SET) != 0) {
        return errno;
    }
    const size_t done = std::fwrite(data, 1, static_cast<size_t>(allowed), file_);
    written_ += done;
    if (std::fflush(file_) != 0) {
        return errno;
    }
    // A short write answers ENOSPC once the capacity is reached, else EIO (the write limit or a
    // short fwrite).
    return done == count ? 0 : (written_ >= capacity_ ? ENOSPC : EIO);
}

int SimFlashPartition::DoReadBack(uint64_t offset, uint8_t* data, size_t count) {
    if (file_ == nullptr) {
        return EBADF;
    }
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        return errno;
    }
    // Reads at any offset, even past what was written; a short read answers EIO.
    return std::fread(data, 1, count, file_) == count ? 0 : EIO;
}

int SimFlashPartition::DoClose() {
    if (file_ == nullptr) {
        return 0;
    }
    // file_ is cleared even when fclose fails, so a later close answers 0.
    const int result = std::fclose(file_) == 0 ? 0 : errno;
    file_ = nullptr;
    return result;
}

}  // namespace platform::sim
