// The USB stick, mounted when a file on it is wanted.
#pragma once

namespace platform {
class Mounts;
}

// Mounts the USB stick on "/mnt/usb", trying each node it may have and saying each that fails; 0 or the
// error number of the last try.
int MountUSB(platform::Mounts& mounts);
