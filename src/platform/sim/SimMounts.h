#pragma once

#include <set>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Mounts.h"

namespace platform::sim {

// A mounted flag over each mount point's folder in the data directory: nothing of the host is mounted.
// The USB stick can be present or not.
class SimMounts : public Mounts {
public:
    explicit SimMounts(const FileSystem& files) : files_(files) {}

    void SetUsbStickPresent(bool present) { usbStickPresent_ = present; }
    // The SD card ("/mnt/mmc") refuses to mount.
    void SetSdCardFails(bool fails) { sdCardFails_ = fails; }

protected:
    int DoMount(std::string_view point) override;
    int DoUnmount(std::string_view point) override;
    bool DoIsMounted(std::string_view point) const override { return mounted_.count(std::string(point)) != 0; }

private:
    const FileSystem& files_;
    bool usbStickPresent_ = false;
    bool sdCardFails_ = false;
    std::set<std::string> mounted_;
};

}  // namespace platform::sim
