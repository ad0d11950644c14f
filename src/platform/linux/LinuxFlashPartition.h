// The flash partition on the instrument, through the MTD character device.
#pragma once

#include "platform/FlashPartition.h"

namespace platform {

// The firmware partition through the MTD character device.
class LinuxFlashPartition : public FlashPartition {
public:
    ~LinuxFlashPartition() override { DoClose(); }

protected:
    int DoOpen() override;
    bool DoIsOpen() const override { return fd_ >= 0; }
    uint64_t DoCapacity() const override { return fd_ >= 0 ? capacity_ : 0; }
    int DoWrite(const uint8_t* data, size_t count) override;
    int DoReadBack(uint64_t offset, uint8_t* data, size_t count) override;
    int DoClose() override;

private:
    int fd_ = -1;
    uint64_t capacity_ = 0;
    uint64_t written_ = 0;
};

}  // namespace platform
