#include "platform/linux/LinuxFlashPartition.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kPartitionPath = "/dev/mtd2";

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
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(written_ + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += static_cast<size_t>(n);
    }
    written_ += done;
    return 0;
}

int LinuxFlashPartition::DoReadBack(uint64_t offset, uint8_t* data, size_t count) {
    if (fd_ < 0) {
        return EBADF;
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, data + done, count - done, static_cast<off_t>(offset + done));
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

int LinuxFlashPartition::DoClose() {
    if (fd_ < 0) {
        return 0;
    }
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
}

}  // namespace platform
