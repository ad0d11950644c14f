// Reading and setting a link port's modem lines.
#include "link/ModemLines.h"

#include "platform/SerialPorts.h"

namespace {

bool IsLineOn(platform::SerialPorts& ports, int fd, int line) {
    int lines = 0;
    // A failed GetModemLines makes the answer false whatever `lines` holds.
    return ports.GetModemLines(fd, lines) == 0 && (lines & line) != 0;
}

}  // namespace

int SetDtr(platform::SerialPorts& ports, int fd, uint8_t flag) {
    // The third argument is true only for a zero flag, so 1 drops DTR and 0 raises it.
    return ports.SetModemLines(fd, platform::modem_line::kDtr, flag == 0);
}

bool GetDsr(platform::SerialPorts& ports, int fd) { return IsLineOn(ports, fd, platform::modem_line::kDsr); }

bool GetCd(platform::SerialPorts& ports, int fd) { return IsLineOn(ports, fd, platform::modem_line::kCd); }
