#pragma once

#include "platform/Mounts.h"

namespace platform {

// Removable media through the mount system call; the USB stick is tried on each of its usual device nodes.
class LinuxMounts : public Mounts {
protected:
    int DoMount(std::string_view point) override;
    int DoUnmount(std::string_view point) override;
    bool DoIsMounted(std::string_view point) const override;
};

}  // namespace platform
