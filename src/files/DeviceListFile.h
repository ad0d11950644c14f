// The list of boards found at the last start-up, so the next one knows what it should find.
#pragma once

#include <cstdint>
#include <vector>

#include "bus/Device.h"

namespace platform {
class FileSystem;
}
class CPanel;

// The internal-device list "/mnt/mmc/config.ini": the boards found at the last start-up, by unique number,
// each with a section for people (serial number, name, kind).

// At most this many numbers are read: the unit has no more bus addresses.
constexpr size_t kDeviceListMax = 64;

// The numbers of the [InternalDevices] section, in file order. A file that cannot be read is the unit's first
// sign of a bad SD card: the panel's SD-card error flag is set and false answered.
bool ReadDeviceListFile(const platform::FileSystem& files, std::vector<uint32_t>& numbers, CPanel& panel);
bool WriteDeviceListFile(const platform::FileSystem& files, const DeviceList& devices);
