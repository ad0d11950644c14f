// Mounting the instrument's removable media: one table row per mount point with its devices and flags.
#include "platform/linux/LinuxMounts.h"

#include <sys/mount.h>

#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// One row per mount point: the file system, the devices Mount tries in order and the flags. The stick has
// no devices here: the unit tries its nodes itself through MountDevice.
struct MountRow {
    std::string_view point;
    const char* fileSystem;
    const char* devices[2];
    unsigned long flags = 0;
};

const MountRow kMountRows[] = {
    {"/mnt/usb", "msdos", {nullptr, nullptr}, MS_MGC_VAL},
    {"/mnt/mmc", "msdos", {"/dev/mmcblk0p1", "/dev/mmcblk0"}, MS_SYNCHRONOUS},
};

const MountRow* RowOf(std::string_view point) {
    for (const MountRow& row : kMountRows) {
        if (row.point == point) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

int LinuxMounts::DoMount(std::string_view point) {
    const MountRow* row = RowOf(point);
    if (row == nullptr) {
        return ENOENT;
    }
    const std::string target(point);
    int error = ENODEV;
    for (const char* device : row->devices) {
        if (device == nullptr) {
            break;
        }
        if (::mount(device, target.c_str(), row->fileSystem, row->flags, "") == 0) {
            return 0;
        }
        error = errno;
    }
    return error;
}

int LinuxMounts::DoMountDevice(std::string_view device, std::string_view point) {
    const MountRow* row = RowOf(point);
    if (row == nullptr) {
        return ENOENT;
    }
    const std::string source(device);
    const std::string target(point);
    return ::mount(source.c_str(), target.c_str(), row->fileSystem, row->flags, "") == 0 ? 0 : errno;
}

int LinuxMounts::DoUnmount(std::string_view point) {
    const std::string target(point);
    return ::umount(target.c_str()) == 0 ? 0 : errno;
}

bool LinuxMounts::DoIsMounted(std::string_view point) const {
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string target;
        if (fields >> device >> target && target == point) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
