// The USB stick mounted from whichever node it got.
#include "services/UsbStick.h"

#include <cerrno>

#include "platform/Console.h"
#include "platform/Mounts.h"

namespace {

// The nodes a USB stick may get, in the order they are tried.
constexpr const char* kUsbStickDevices[] = {"/dev/sda1", "/dev/sdb1", "/dev/sda", "/dev/sdb", "/dev/sda4", "/dev/sdb4"};
constexpr const char* kUsbStickPoint = "/mnt/usb";

}  // namespace

int MountUSB(platform::Mounts& mounts) {
    mounts.Unmount(kUsbStickPoint);
    int error = ENODEV;
    for (const char* device : kUsbStickDevices) {
        error = mounts.MountDevice(device, kUsbStickPoint);
        if (error == 0) {
            return 0;
        }
        platform::Con().Printf("Cannot mount %s\n", device);
    }
    return error;
}
