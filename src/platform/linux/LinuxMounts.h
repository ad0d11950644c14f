// The removable media on the instrument, through the mount system call.
#pragma once

#include "platform/Mounts.h"

namespace platform {

// Removable media through the mount system call. The SD card is tried on its device nodes here; the USB
// stick's nodes are tried one by one by the unit itself (MountDevice), which says each failure.
class LinuxMounts : public Mounts {
protected:
    int DoMount(std::string_view point) override;
    int DoMountDevice(std::string_view device, std::string_view point) override;
    int DoUnmount(std::string_view point) override;
    bool DoIsMounted(std::string_view point) const override;
};

}  // namespace platform
