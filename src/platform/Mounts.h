// The removable media's mount points (the USB stick) behind an interface.
#pragma once

#include <cerrno>
#include <string_view>

namespace platform {

// The removable media of the unit, each on its own mount point ("/mnt/usb" for the USB stick).
class Mounts {
public:
    Mounts() = default;
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;
    virtual ~Mounts() = default;

    // Mounts the medium of a mount point; a mounted point stays as it is. 0, or the error number (ENOENT
    // for a point the unit does not know).
    int Mount(std::string_view point) { return IsMounted(point) ? 0 : DoMount(point); }
    // 0, or the error number; a point that is not mounted is left alone.
    int Unmount(std::string_view point) { return IsMounted(point) ? DoUnmount(point) : 0; }
    bool IsMounted(std::string_view point) const { return DoIsMounted(point); }
    // Mounts one device on a mount point with that point's file system; the caller tries its devices in
    // its own order and says each failure itself. 0, or the error number (ENOENT for an unknown point).
    int MountDevice(std::string_view device, std::string_view point) { return DoMountDevice(device, point); }

protected:
    virtual int DoMount(std::string_view point) = 0;
    virtual int DoMountDevice(std::string_view device, std::string_view point) = 0;
    virtual int DoUnmount(std::string_view point) = 0;
    virtual bool DoIsMounted(std::string_view point) const = 0;
};

// No removable media: nothing mounts.
class AbsentMounts : public Mounts {
protected:
    int DoMount(std::string_view) override { return ENODEV; }
    int DoMountDevice(std::string_view, std::string_view) override { return ENODEV; }
    int DoUnmount(std::string_view) override { return 0; }
    bool DoIsMounted(std::string_view) const override { return false; }
};

}  // namespace platform
