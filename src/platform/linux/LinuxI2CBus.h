// The I2C bus on the instrument, through the kernel's I2C device.
#pragma once

#include "platform/I2CBus.h"

namespace platform {

// The front panel's bus "/dev/i2c-0", opened read-write; a slave is selected with the I2C_SLAVE request.
class LinuxI2CBus : public I2CBus {
public:
    ~LinuxI2CBus() override;

protected:
    int DoOpen() override;
    bool DoIsOpen() const override { return fd_ != -1; }
    bool DoSelect(uint8_t slave) override;
    int DoWrite(const uint8_t* data, size_t size) override;
    int DoRead(uint8_t* buffer, size_t size) override;

private:
    int fd_ = -1;
};

}  // namespace platform
