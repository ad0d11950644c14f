// The firmware partition as a file of the data directory, with knobs for open and write faults.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/FlashPartition.h"
#include "platform/FileSystem.h"

namespace platform::sim {

// The firmware partition as a size-limited file under the data directory ("/dev/mtd2" there). Knobs make
// the open fail or cut a write short, as a worn or missing flash would.
class SimFlashPartition : public FlashPartition {
public:
    static constexpr uint64_t kDefaultCapacity = 8u * 1024 * 1024;

    SimFlashPartition(const FileSystem& files, uint64_t capacity = kDefaultCapacity);
    ~SimFlashPartition() override { DoClose(); }

    // The next opens fail with this error number (0: they succeed).
    void SetOpenError(int error) { openError_ = error; }
    // After this many bytes in all, writes stop short (negative: never).
    void SetWriteLimit(int64_t bytes) { writeLimit_ = bytes; }
    // The host path of the partition file.
    std::string HostPath() const;

protected:
    int DoOpen() override;
    bool DoIsOpen() const override { return file_ != nullptr; }
    uint64_t DoCapacity() const override { return file_ != nullptr ? capacity_ : 0; }
    int DoWrite(const uint8_t* data, size_t count) override;
    int DoReadBack(uint64_t offset, uint8_t* data, size_t count) override;
    int DoClose() override;

private:
    const FileSystem& files_;
    uint64_t capacity_;
    int openError_ = 0;
    int64_t writeLimit_ = -1;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
};

}  // namespace platform::sim
