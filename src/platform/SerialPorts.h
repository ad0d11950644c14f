// The link's serial devices and their modem lines behind an interface.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Modem-line bits as the serial driver reports and takes them.
namespace modem_line {
constexpr int kDtr = 0x002;
constexpr int kCd = 0x040;
constexpr int kDsr = 0x100;
}  // namespace modem_line

// What a serial port is set to: always raw 8N1, reads that return at once.
struct SerialSettings {
    uint32_t baud = 9600;  // 9600, 19200 or 115200
    bool rtsCts = false;   // hardware flow control
};

// The serial devices of the link, opened by device name. A handle is a descriptor the wait of
// platform::Sockets also takes. Reads and writes never block; every call answers -1 with errno on failure.
class SerialPorts {
public:
    SerialPorts() = default;
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;
    virtual ~SerialPorts() = default;

    // Read-write, no controlling terminal, non-blocking. The handle, or -1.
    int Open(const std::string& device) { return DoOpen(device); }
    int Close(int handle) { return handle < 0 ? (errno = EBADF, -1) : DoClose(handle); }
    // 0, or -1 for a speed the ports do not run or a failed request.
    int Configure(int handle, const SerialSettings& settings) {
        if (settings.baud != 9600 && settings.baud != 19200 && settings.baud != 115200) {
            errno = EINVAL;
            return -1;
        }
        return handle < 0 ? (errno = EBADF, -1) : DoConfigure(handle, settings);
    }
    ssize_t Read(int handle, void* buffer, size_t size) {
        return handle < 0 ? (errno = EBADF, -1) : DoRead(handle, buffer, size);
    }
    ssize_t Write(int handle, const void* bytes, size_t size) {
        return handle < 0 ? (errno = EBADF, -1) : DoWrite(handle, bytes, size);
    }
    // The modem_line bits that are on; 0 or -1.
    int GetModemLines(int handle, int& lines) { return handle < 0 ? (errno = EBADF, -1) : DoGetModemLines(handle, lines); }
    // Raises (on) or drops the given modem_line bits; 0 or -1.
    int SetModemLines(int handle, int lines, bool on) {
        return handle < 0 ? (errno = EBADF, -1) : DoSetModemLines(handle, lines, on);
    }

protected:
    virtual int DoOpen(const std::string& device) = 0;
    virtual int DoClose(int handle) = 0;
    virtual int DoConfigure(int handle, const SerialSettings& settings) = 0;
    virtual ssize_t DoRead(int handle, void* buffer, size_t size) = 0;
    virtual ssize_t DoWrite(int handle, const void* bytes, size_t size) = 0;
    virtual int DoGetModemLines(int handle, int& lines) = 0;
    virtual int DoSetModemLines(int handle, int lines, bool on) = 0;
};

// No serial ports: no device opens.
class AbsentSerialPorts : public SerialPorts {
protected:
    int DoOpen(const std::string&) override { return (errno = ENOENT, -1); }
    int DoClose(int) override { return (errno = EBADF, -1); }
    int DoConfigure(int, const SerialSettings&) override { return (errno = EBADF, -1); }
    ssize_t DoRead(int, void*, size_t) override { return (errno = EBADF, -1); }
    ssize_t DoWrite(int, const void*, size_t) override { return (errno = EBADF, -1); }
    int DoGetModemLines(int, int&) override { return (errno = EBADF, -1); }
    int DoSetModemLines(int, int, bool) override { return (errno = EBADF, -1); }
};

}  // namespace platform
