// The instrument files the start-up and the main loop read, in one place for the composition root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/Device.h"

namespace platform {
class FileSystem;
class Mounts;
}  // namespace platform
class CChromatograph;
class CPanel;

// The instrument files the start-up and the main loop read. Until their readers exist each reads nothing
// and answers that nothing was read, so the start-up takes its defaults.

// The architecture sections of one board (its unique number), or of all boards (0).
bool ReadArchitecture(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel,
                      uint32_t board);
// The configuration sections of one board or of all (0); `startUp` 1 at the start-up.
bool ReadConfig(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                uint8_t startUp);
bool ReadCounters(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel);
bool ReadExistElements(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel);
// The settings file of the card (source 0) or of the USB stick (source 1).
bool ReadSettings(const platform::FileSystem& files, CPanel& panel, uint8_t source);
// The unique numbers of the internal-device list "/mnt/mmc/config.ini" (at most 64); a file that cannot be
// read sets the panel's SD-card error flag.
bool ReadInternalDeviceList(const platform::FileSystem& files, std::vector<uint32_t>& numbers, CPanel& panel);
// Rewrites the internal-device list from the boards found.
bool WriteConfig(const platform::FileSystem& files, const DeviceList& devices);
// Loads a language file of "/root/Langs/"; true also when there is no such file (the texts stay).
bool SetLanguage(const platform::FileSystem& files, const std::string& name);
// Removes the temporary files that a power cut during a save left beside the card's state files and methods.
void RemoveStaleTemporaryFiles(const platform::FileSystem& files);
// Once the threads run: mounts the USB stick and reads its settings file on the card's worker, then applies
// them under the model's lock and saves them as the card's. Called with the model's lock held.
void ImportUsbSettings(const platform::FileSystem& files, platform::Mounts& mounts, CPanel& panel);
