// The link's serial ports on the instrument, through termios.
#pragma once

#include "platform/SerialPorts.h"

namespace platform {

// The instrument's serial devices through termios and the modem-control requests.
class LinuxSerialPorts : public SerialPorts {
protected:
    int DoOpen(const std::string& device) override;
    int DoClose(int handle) override;
    int DoConfigure(int handle, const SerialSettings& settings) override;
    ssize_t DoRead(int handle, void* buffer, size_t size) override;
    ssize_t DoWrite(int handle, const void* bytes, size_t size) override;
    int DoGetModemLines(int handle, int& lines) override;
    int DoSetModemLines(int handle, int lines, bool on) override;
};

}  // namespace platform
