#include "files/StartupFiles.h"

#include "platform/Mounts.h"

bool ReadArchitecture(const platform::FileSystem&, CChromatograph&, CPanel&, uint32_t) { return false; }

bool ReadConfig(const platform::FileSystem&, CChromatograph&, CPanel&, uint32_t, uint8_t) { return false; }

bool ReadCounters(const platform::FileSystem&, CChromatograph&, CPanel&) { return false; }

bool ReadExistElements(const platform::FileSystem&, CChromatograph&, CPanel&) { return false; }

bool ReadSettings(const platform::FileSystem&, CPanel&, uint8_t) { return false; }

bool ReadInternalDeviceList(const platform::FileSystem&, std::vector<uint32_t>& numbers) {
    numbers.clear();
    return false;
}

bool WriteConfig(const platform::FileSystem&, const DeviceList&) { return false; }

bool SetLanguage(const platform::FileSystem&, const std::string&) { return false; }

int MountUSB(platform::Mounts& mounts) { return mounts.Mount("/mnt/usb"); }
