// The instrument's bus driver through its ioctl requests: frames written and read, board time stamps.
#include "platform/linux/LinuxBusDevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
// The driver's requests; the relative path is the driver's node in the unit's working directory.
constexpr unsigned long kWriteFrame = 0xC0046403;
constexpr unsigned long kReadFrame = 0xC0046404;
constexpr unsigned long kReadTimeStamp = 0xC004640A;
constexpr const char* kBusDevicePath = "bus_dev";
}  // namespace

LinuxBusDevice::~LinuxBusDevice() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

int LinuxBusDevice::DoOpen() {
    if (fd_ != -1) {
        return 0;
    }
    fd_ = ::open(kBusDevicePath, O_RDONLY);
    return fd_ == -1 ? errno : 0;
}

int LinuxBusDevice::DoWrite(const BusFrame& frame) {
    // The driver takes a non-const pointer but only reads a written frame.
    BusFrame copy = frame;
    return ::ioctl(fd_, kWriteFrame, copy.bytes);
}

int LinuxBusDevice::DoRead(BusFrame& frame) { return ::ioctl(fd_, kReadFrame, frame.bytes); }

int LinuxBusDevice::DoReadTimeStamp(uint8_t address, uint32_t& stamp) {
    uint8_t buffer[4] = {address, 0, 0, 0};
    const int r = ::ioctl(fd_, kReadTimeStamp, buffer);
    stamp = static_cast<uint32_t>(buffer[0]) << 24 | static_cast<uint32_t>(buffer[1]) << 16 |
            static_cast<uint32_t>(buffer[2]) << 8 | buffer[3];
    return r;
}

}  // namespace platform
