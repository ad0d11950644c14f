// The simulated serial devices: byte pipes, modem lines and their faults.
#include "platform/sim/SimSerialPorts.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::sim {

namespace {
// About what a UART's driver buffers, so a large write is taken in parts as on the instrument.
constexpr int kPipeBytes = 4096;
}  // namespace

// Gives each named device one connected local stream socket pair, so bytes keep their order as on
// a serial line; the first end is what the unit's opens duplicate, the second is what a test takes
// with FarEnd. A name whose pair cannot be made never enters devices_, so later lookups treat it
// as unknown.
SimSerialPorts::SimSerialPorts(const std::vector<std::string>& devices) {
    for (const std::string& name : devices) {
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            continue;  // the device stays unknown and does not open
        }
        // Both ends get the small buffers, so a large send from the unit's side returns a partial
        // count once the far end falls behind, instead of taking everything at once.
        for (int end : ends) {
            ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &kPipeBytes, sizeof kPipeBytes);
            ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &kPipeBytes, sizeof kPipeBytes);
        }
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        // operator[] creates the entry with its defaults: not missing, no faults, no lines set, no
        // settings applied.
        Device& device = devices_[name];
        device.nearEnd = ends[0];
        device.farEnd = ends[1];
    }
}

// Handles the unit still holds are closed first, then both ends of every device; any descriptor
// taken from FarEnd is invalid afterwards.
SimSerialPorts::~SimSerialPorts() {
    for (const auto& [handle, name] : open_) {
        ::close(handle);
    }
    for (const auto& [name, device] : devices_) {
        ::close(device.nearEnd);
        ::close(device.farEnd);
    }
}

int SimSerialPorts::FarEnd(const std::string& device) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    return it == devices_.end() ? -1 : it->second.farEnd;
}

void SimSerialPorts::SetMissing(const std::string& device, bool missing) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    if (it != devices_.end()) {
        it->second.missing = missing;
    }
}

void SimSerialPorts::SetModemFails(const std::string& device, bool fails) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    if (it != devices_.end()) {
        it->second.modemFails = fails;
    }
}

void SimSerialPorts::SetLine(const std::string& device, int line, bool on) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    if (it != devices_.end()) {
        // Works on bits, so other lines keep their state: with lines holding DSR, clearing CD
        // leaves DSR set.
        it->second.lines = on ? (it->second.lines | line) : (it->second.lines & ~line);
    }
}

bool SimSerialPorts::IsDtr(const std::string& device) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    return it != devices_.end() && (it->second.lines & modem_line::kDtr) != 0;
}

std::optional<SerialSettings> SimSerialPorts::Applied(const std::string& device) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    return it == devices_.end() ? std::nullopt : it->second.applied;
}

int SimSerialPorts::OpenCount(const std::string& device) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    return it == devices_.end() ? 0 : it->second.opens;
}

// Callers hold mutex_. at() finds the name because open_ only gets names that DoOpen found in
// devices_, and nothing shown removes a device.
SimSerialPorts::Device* SimSerialPorts::Find(int handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) {
        errno = EBADF;
        return nullptr;
    }
    return &devices_.at(it->second);
}

// Each open duplicates the same near end, so all handles to a device share one socket and one byte
// stream; a missing device fails with ENOENT before any count changes.
int SimSerialPorts::DoOpen(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(name);
    if (it == devices_.end() || it->second.missing) {
        errno = ENOENT;
        return -1;
    }
    // The duplicate shares the near end's non-blocking flag, so reads on the handle return at once
    // when nothing waits. On failure errno is left as fcntl set it and opens is not counted.
    int handle = ::fcntl(it->second.nearEnd, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) {
        return -1;
    }
    ++it->second.opens;
    open_[handle] = name;
    return handle;
}

int SimSerialPorts::DoClose(int handle) {
    std::lock_guard lock(mutex_);
    // Only handles issued by DoOpen are closed; any other descriptor is left alone and reported as
    // EBADF.
    if (open_.erase(handle) == 0) {
        errno = EBADF;
        return -1;
    }
    return ::close(handle);
}

int SimSerialPorts::DoConfigure(int handle, const SerialSettings& settings) {
    std::lock_guard lock(mutex_);
    Device* device = Find(handle);
    if (device == nullptr) {
        return -1;
    }
    device->applied = settings;
    // Starts a new speed segment at the bytes written so far: with 10 bytes written and 9600
    // applied, bytes 10 onward belong to 9600 until the next configure.
    device->speeds.emplace_back(device->written, settings.baud);
    return 0;
}

ssize_t SimSerialPorts::DoRead(int handle, void* buffer, size_t size) { return ::read(handle, buffer, size); }

// The probe runs with mutex_ released, so it may call this object's locking methods without
// deadlock. An injected error returns before anything is sent, leaving the byte count unchanged.
ssize_t SimSerialPorts::DoWrite(int handle, const void* bytes, size_t size) {
    std::string name;
    int error = 0;
    {
        std::lock_guard lock(mutex_);
        if (Device* device = Find(handle)) {
            name = open_.at(handle);
            error = device->writeError;
        }
    }
    if (writeProbe_) {
        writeProbe_(name);
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    // Sent and counted at once, so a far end that reads under the same lock knows which byte is which.
    std::lock_guard lock(mutex_);
    // MSG_DONTWAIT gives a partial count or EAGAIN when the buffer is full; MSG_NOSIGNAL turns a
    // closed far end into EPIPE instead of a signal.
    const ssize_t sent = ::send(handle, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
        if (Device* device = Find(handle)) {
            device->written += static_cast<uint64_t>(sent);
        }
    }
    return sent;
}

uint32_t SimSerialPorts::BaudOfUnitByte(const std::string& device, uint64_t index) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    return it == devices_.end() ? 0 : BaudAt(it->second, index);
}

// speeds is appended in write order, so the loop keeps the last segment starting at or before
// index: with {(0,9600),(10,115200)}, index 9 gives 9600 and index 10 gives 115200. An index
// before every segment gives 0.
uint32_t SimSerialPorts::BaudAt(const Device& device, uint64_t index) {
    uint32_t baud = 0;
    for (const auto& [from, speed] : device.speeds) {
        if (from > index) {
            break;
        }
        baud = speed;
    }
    return baud;
}

void SimSerialPorts::SetWriteFails(const std::string& device, int errnum) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    if (it != devices_.end()) {
        it->second.writeError = errnum;
    }
}

SimSerialPorts::Device* SimSerialPorts::FindModem(int handle) {
    Device* device = Find(handle);
    if (device != nullptr && device->modemFails) {
        errno = EIO;
        return nullptr;
    }
    return device;
}

int SimSerialPorts::DoGetModemLines(int handle, int& lines) {
    std::lock_guard lock(mutex_);
    Device* device = FindModem(handle);
    if (device == nullptr) {
        return -1;
    }
    lines = device->lines;
    return 0;
}

int SimSerialPorts::DoSetModemLines(int handle, int lines, bool on) {
    std::lock_guard lock(mutex_);
    Device* device = FindModem(handle);
    if (device == nullptr) {
        return -1;
    }
    device->lines = on ? (device->lines | lines) : (device->lines & ~lines);
    return 0;
}

std::vector<uint8_t> SimSerialPorts::TakeHeard(const std::string& device, uint32_t baud, size_t& lost) {
    std::vector<uint8_t> heard;
    lost = 0;
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device);
    if (it == devices_.end()) {
        return heard;
    }
    int pending = 0;
    // FIONREAD reports the bytes waiting; if that call fails or nothing waits, the result is empty
    // and lost stays 0.
    if (::ioctl(it->second.farEnd, FIONREAD, &pending) != 0 || pending <= 0) {
        return heard;
    }
    // Writes are counted under this lock, so the first waiting byte is the one after all read before.
    const uint64_t first = it->second.written - static_cast<uint64_t>(pending);
    std::vector<uint8_t> bytes(static_cast<size_t>(pending));
    const ssize_t n = ::recv(it->second.farEnd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    for (ssize_t i = 0; i < n; ++i) {
        // Each byte is kept only if its own sending speed matches baud, so a speed change part-way
        // through splits one batch into heard and lost bytes.
        if (BaudAt(it->second, first + static_cast<uint64_t>(i)) == baud) {
            heard.push_back(bytes[static_cast<size_t>(i)]);
        } else {
            ++lost;
        }
    }
    return heard;
}

}  // namespace platform::sim
