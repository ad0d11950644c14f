// The flash partition of the unit's own firmware image, behind an interface so an update can be tested.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// The flash partition that holds the unit's own firmware image ("/dev/mtd2"). The unit opens it only to
// replace the image: written from offset 0, then read back to check.
class FlashPartition {
public:
    FlashPartition() = default;
    FlashPartition(const FlashPartition&) = delete;
    FlashPartition& operator=(const FlashPartition&) = delete;
    virtual ~FlashPartition() = default;

    // Opens the partition for reading and writing at offset 0. 0, or the error number.
    int Open() { return DoOpen(); }
    bool IsOpen() const { return DoIsOpen(); }
    // Bytes the partition holds; 0 while it is not open.
    uint64_t Capacity() const { return DoCapacity(); }
    // Writes all `count` bytes after the ones written before. 0, or the error number (a short write is EIO).
    int Write(const uint8_t* data, size_t count) { return DoWrite(data, count); }
    // Reads `count` bytes from `offset`. 0, or the error number (too few bytes is EIO).
    int ReadBack(uint64_t offset, uint8_t* data, size_t count) { return DoReadBack(offset, data, count); }
    // 0, or the error number; closing a partition that is not open does nothing.
    int Close() { return DoClose(); }

protected:
    virtual int DoOpen() = 0;
    virtual bool DoIsOpen() const = 0;
    virtual uint64_t DoCapacity() const = 0;
    virtual int DoWrite(const uint8_t* data, size_t count) = 0;
    virtual int DoReadBack(uint64_t offset, uint8_t* data, size_t count) = 0;
    virtual int DoClose() = 0;
};

// No partition: it cannot be opened.
class AbsentFlashPartition : public FlashPartition {
protected:
    int DoOpen() override { return ENODEV; }
    bool DoIsOpen() const override { return false; }
    uint64_t DoCapacity() const override { return 0; }
    int DoWrite(const uint8_t*, size_t) override { return EBADF; }
    int DoReadBack(uint64_t, uint8_t*, size_t) override { return EBADF; }
    int DoClose() override { return 0; }
};

}  // namespace platform
