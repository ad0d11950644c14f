// The signals-board driver on the instrument: its node opened and its requests passed on.
#include "platform/linux/LinuxSignalsDevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
// The driver's node in the unit's working directory.
constexpr const char* kSignalsDevicePath = "buttons_dev";
}  // namespace

LinuxSignalsDevice::~LinuxSignalsDevice() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

int LinuxSignalsDevice::DoOpen() {
    if (fd_ != -1) {
        return 0;
    }
    fd_ = ::open(kSignalsDevicePath, O_RDONLY);
    return fd_ == -1 ? errno : 0;
}

int LinuxSignalsDevice::DoRequestValue(uint8_t nn, uint32_t value) {
    return ::ioctl(fd_, static_cast<unsigned long>(kRequestBase | nn), static_cast<unsigned long>(value));
}

int LinuxSignalsDevice::DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t) {
    return ::ioctl(fd_, static_cast<unsigned long>(kRequestBase | nn), buffer);
}

}  // namespace platform
