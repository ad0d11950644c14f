// The signals board on the instrument, through its driver's ioctl requests.
#pragma once

#include "platform/SignalsDevice.h"

namespace platform {

// The instrument's signals-board driver "buttons_dev", reached by its ioctl requests.
class LinuxSignalsDevice : public SignalsDevice {
public:
    ~LinuxSignalsDevice() override;

protected:
    int DoOpen() override;
    int DoRequestValue(uint8_t nn, uint32_t value) override;
    int DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t size) override;

private:
    int fd_ = -1;
};

}  // namespace platform
