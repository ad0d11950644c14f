// Removable media in the simulation: a mounted flag per mount point, nothing of the host mounted.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Mounts.h"

namespace platform::sim {

// A mounted flag over each mount point's folder in the data directory: nothing of the host is mounted.
// The USB stick can be present or not; present, it answers on one device name only, as a stick does on the
// node the kernel gave it.
class SimMounts : public Mounts {
public:
    explicit SimMounts(const FileSystem& files) : files_(files) {}

    void SetUsbStickPresent(bool present) { usbStickPresent_ = present; }
    void SetUsbStickDevice(std::string device) { usbStickDevice_ = std::move(device); }
    // The SD card ("/mnt/mmc") refuses to mount.
    void SetSdCardFails(bool fails) { sdCardFails_ = fails; }

protected:
    int DoMount(std::string_view point) override;
    int DoMountDevice(std::string_view device, std::string_view point) override;
    int DoUnmount(std::string_view point) override;
    bool DoIsMounted(std::string_view point) const override { return mounted_.count(std::string(point)) != 0; }

private:
    const FileSystem& files_;
    bool usbStickPresent_ = false;
    std::string usbStickDevice_ = "/dev/sda1";
    bool sdCardFails_ = false;
    std::set<std::string> mounted_;
};

}  // namespace platform::sim
