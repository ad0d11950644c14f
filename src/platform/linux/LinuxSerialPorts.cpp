// The serial devices on the instrument: raw termios settings, reads, writes and modem lines.
#include "platform/linux/LinuxSerialPorts.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

// The modem_line bits equal the kernel's TIOCM bits, so line masks go to the ioctl requests
// unchanged.
static_assert(modem_line::kDtr == TIOCM_DTR && modem_line::kCd == TIOCM_CAR && modem_line::kDsr == TIOCM_DSR);

int LinuxSerialPorts::DoOpen(const std::string& device) {
    // The result is the descriptor, or -1 with errno. O_NOCTTY keeps the port from becoming the
    // controlling terminal.
    return ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

int LinuxSerialPorts::DoClose(int handle) { return ::close(handle); }

int LinuxSerialPorts::DoConfigure(int handle, const SerialSettings& settings) {
    // Only 115200 and 19200 are recognised. Any other rate, for example 38400, is set as 9600.
    speed_t speed = settings.baud == 115200 ? B115200 : settings.baud == 19200 ? B19200 : B9600;
    termios tio{};
    tio.c_cflag = speed | CS8 | CREAD | CLOCAL;
    if (settings.rtsCts) {
        tio.c_cflag |= CRTSCTS;
    }
    // Parity off and one stop bit, which with CS8 gives 8N1.
    tio.c_cflag &= ~(PARENB | CSTOPB);
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    // With VMIN and VTIME both 0, reads return at once with whatever is waiting, or 0 bytes.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return ::tcsetattr(handle, TCSANOW, &tio);
}

ssize_t LinuxSerialPorts::DoRead(int handle, void* buffer, size_t size) { return ::read(handle, buffer, size); }

ssize_t LinuxSerialPorts::DoWrite(int handle, const void* bytes, size_t size) { return ::write(handle, bytes, size); }

int LinuxSerialPorts::DoGetModemLines(int handle, int& lines) { return ::ioctl(handle, TIOCMGET, &lines); }

int LinuxSerialPorts::DoSetModemLines(int handle, int lines, bool on) {
    // TIOCMBIS raises and TIOCMBIC lowers only the bits set in lines. Other lines keep their
    // state.
    return ::ioctl(handle, on ? TIOCMBIS : TIOCMBIC, &lines);
}

}  // namespace platform
