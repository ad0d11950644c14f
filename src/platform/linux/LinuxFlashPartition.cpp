// The firmware partition's writes and read-backs on the MTD device, repeated until every byte moved.
#include "platform/linux/LinuxFlashPartition.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kPartitionPath = "/dev/mtd2";

// Repeats a positioned read or write until all `count` bytes moved. 0, or the error number (EIO when the
// device moved nothing).
template <typename Step>
int MoveAll(size_t count, Step step) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

int LinuxFlashPartition::DoOpen() {
    if (fd_ >= 0) {
        return 0;
    }
    const int fd = ::open(kPartitionPath, O_RDWR);
    if (fd < 0) {
        return errno;
    }
    mtd_info_user info{};
    if (::ioctl(fd, MEMGETINFO, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    fd_ = fd;
    capacity_ = info.size;
    written_ = 0;
    return 0;
}

int LinuxFlashPartition::DoWrite(const uint8_t* data, size_t count) {
    if (fd_ < 0) {
        return EBADF;
    }
    const int result = MoveAll(count, [&](size_t done) {
        return ::pwrite(fd_, data + done, count - done, static_cast<off_t>(written_ + done));
    });
    if (result == 0) {
        written_ += count;
    }
    return result;
}

int LinuxFlashPartition::DoReadBack(uint64_t offset, uint8_t* data, size_t count) {
    if (fd_ < 0) {
        return EBADF;
    }
    return MoveAll(count, [&](size_t done) {
        return ::pread(fd_, data + done, count - done, static_cast<off_t>(offset + done));
    });
}

int LinuxFlashPartition::DoClose() {
    if (fd_ < 0) {
        return 0;
    }
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
}

}  // namespace platform
