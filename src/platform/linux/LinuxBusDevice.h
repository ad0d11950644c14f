// The bus device on the instrument: its driver node and the ioctl requests behind the bus interface.
#pragma once

#include "platform/BusDevice.h"

namespace platform {

// The instrument's bus driver "bus_dev", reached by its three ioctl requests.
class LinuxBusDevice : public BusDevice {
public:
    using BusDevice::BusDevice;
    ~LinuxBusDevice() override;

protected:
    int DoOpen() override;
    int DoWrite(const BusFrame& frame) override;
    int DoRead(BusFrame& frame) override;
    int DoReadTimeStamp(uint8_t address, uint32_t& stamp) override;

private:
    int fd_ = -1;
};

}  // namespace platform
