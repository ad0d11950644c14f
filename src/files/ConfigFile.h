// The configuration file: each element's channel, regulators and thermostat, and its settings.
#pragma once

#include <functional>

#include "files/IniWriter.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;

// The configuration file: which channel, regulators and thermostat each element has, the settings of the
// detectors, thermostats and regulators, and the virtual elements the operator made. Written whole by the
// save-configuration command, read whole at start-up and once more for each board that reports later.
constexpr const char* kConfigDir = "/mnt/mmc/CONFIGS/";
constexpr const char* kConfigPath = "/mnt/mmc/CONFIGS/1.ini";

// The whole file's text as the writer makes it (console lines "Therm-%d", "7", "Reg-%d" on the way).
std::string ConfigFileText(CChromatograph& chromatograph, CPanel& panel);
// Writes the file; true when written and the card reported no error.
bool SaveConfig(const platform::FileSystem& files, CChromatograph* chromatograph, CPanel& panel,
                SaveDone done = nullptr);

// Reads the card's file and applies it as ApplyConfigText says; false (after the console lines) when it
// cannot be read.
bool ReadConfigFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                    uint8_t fullRead);
// The same while the unit serves (a board that comes late): read on the card's worker without mainMutex and
// applied under it in one step.
void ReadConfigFileOffLock(CPanel& panel, uint32_t board, uint8_t fullRead);
// Applies a configuration text: `fullRead` 1 with board 0 at start-up (it also makes the saved virtual
// elements), 0 with a board's unique number for a board that reported later (only that board's elements).
// The accessory sections follow, as ReadPeriferyConfig applies them.
void ApplyConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                     uint8_t fullRead);

// A section name the configuration file's readers know (its [CONFIG] head included).
bool IsConfigFileSection(std::string_view name);

// The accessory sections of a configuration text. With `create` the manual devices saved are made again;
// `port` limits the sections applied to the device on that port (kAllConfigPorts: every device).
constexpr uint16_t kAllConfigPorts = 0xFFFF;
void ApplyPeriferyConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel,
                             uint8_t create, uint16_t port);
// The same from the card's file; false when it cannot be read.
bool ReadPeriferyConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t create, uint16_t port);

// The saved section of the multi-position valve set up as the tap with `physicalNumber` (200 and above).
void ApplyTapConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel,
                        uint8_t physicalNumber);
bool ReadTapConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t physicalNumber);

// Applies the saved settings of the vaporizers and single thermostats on heater channel `heater` to the
// elements just made for it. Answers whether the file was read.
void ApplyThermElementConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel,
                                 uint8_t heater);
bool ReadThermElementConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t heater);

// The same three re-reads while the unit serves: the file is read on the card's worker without mainMutex and
// applied under it in one step, then `then` runs (still under the lock) whether or not the file was read.
void ReadPeriferyConfigOffLock(CPanel& panel, uint8_t create, uint16_t port, std::function<void()> then = {});
void ReadTapConfigOffLock(CPanel& panel, uint8_t physicalNumber, std::function<void()> then = {});
void ReadThermElementConfigOffLock(CPanel& panel, uint8_t heater);
