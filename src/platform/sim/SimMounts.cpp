// The simulated mount points: the USB stick's presence and the card's faults.
#include "platform/sim/SimMounts.h"

#include <cerrno>

namespace platform::sim {

namespace {

constexpr std::string_view kUsbPoint = "/mnt/usb";
constexpr std::string_view kSdCardPoint = "/mnt/mmc";

}  // namespace

int SimMounts::DoMount(std::string_view point) {
    if (point == kSdCardPoint) {
        // The card's folder is the data directory's own; mounting only raises the flag.
        if (sdCardFails_) {
            return ENODEV;
        }
        mounted_.insert(std::string(point));
        return 0;
    }
    if (point != kUsbPoint) {
        return ENOENT;
    }
    if (!usbStickPresent_) {
        return ENODEV;
    }
    // The stick's files live in this folder of the data directory.
    if (!files_.MakeDirectories(point)) {
        return EACCES;
    }
    mounted_.insert(std::string(point));
    return 0;
}

int SimMounts::DoMountDevice(std::string_view device, std::string_view point) {
    if (point != kUsbPoint) {
        return point == kSdCardPoint ? DoMount(point) : ENOENT;
    }
    if (!usbStickPresent_ || device != usbStickDevice_) {
        return ENODEV;
    }
    return DoMount(point);
}

int SimMounts::DoUnmount(std::string_view point) {
    mounted_.erase(std::string(point));
    return 0;
}

}  // namespace platform::sim
