// The front panel's I2C bus on the instrument: open, slave select, reads and writes.
#include "platform/linux/LinuxI2CBus.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
constexpr const char* kI2CDevicePath = "/dev/i2c-0";
// The kernel's slave-select request (I2C_SLAVE).
constexpr unsigned long kI2CSlaveRequest = 0x0703;
}  // namespace

LinuxI2CBus::~LinuxI2CBus() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

int LinuxI2CBus::DoOpen() {
    if (fd_ != -1) {
        return 0;
    }
    fd_ = ::open(kI2CDevicePath, O_RDWR);
    return fd_ == -1 ? errno : 0;
}

bool LinuxI2CBus::DoSelect(uint8_t slave) {
    return fd_ != -1 && ::ioctl(fd_, kI2CSlaveRequest, static_cast<unsigned long>(slave)) >= 0;
}

int LinuxI2CBus::DoWrite(const uint8_t* data, size_t size) {
    return static_cast<int>(::write(fd_, data, size));
}

int LinuxI2CBus::DoRead(uint8_t* buffer, size_t size) {
    return static_cast<int>(::read(fd_, buffer, size));
}

}  // namespace platform
