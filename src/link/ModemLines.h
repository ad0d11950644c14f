// The modem lines of a link port, where a failed request reads as off.
#pragma once

#include <cstdint>

namespace platform {
class SerialPorts;
}

// The modem lines of a link port. A request that fails reads as off: a port without modem lines must not
// look like a PC that holds DSR or CD.

// A non-zero flag drops DTR, zero raises it (the reading thread's "Setting DTR" is the dropping form).
// The request's result: 0, or -1.
int SetDtr(platform::SerialPorts& ports, int fd, uint8_t flag);
bool GetDsr(platform::SerialPorts& ports, int fd);
bool GetCd(platform::SerialPorts& ports, int fd);
