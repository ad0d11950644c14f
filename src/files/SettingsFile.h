// The settings file (and its import from a USB stick) and the DHCP configuration.
#pragma once

#include "files/IniWriter.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;

// The settings file "1.ini" of "/mnt/mmc/SETTINGS/" (a copy on a USB stick can be imported) and the DHCP
// server configuration "dhcp.cf" beside it, which the unit writes for the server and never reads.

constexpr const char* kSettingsDir = "/mnt/mmc/SETTINGS/";
constexpr const char* kUsbSettingsDir = "/mnt/usb/SETTINGS/";
constexpr const char* kSettingsFileName = "1.ini";
constexpr const char* kDhcpConfigFileName = "dhcp.cf";
// The settings belong to the unit's access settings: readable by the unit's own user only.
constexpr unsigned kSettingsFileMode = 0600;

// The text of the settings file from the unit's present settings.
std::string SettingsFileText(CChromatograph& chromatograph, CPanel& panel);
// Writes the settings file on the card; false when it was not written (or the card reported an error).
bool SaveSettings(const platform::FileSystem& files, CChromatograph* chromatograph, CPanel& panel,
                  SaveDone done = nullptr);
// Applies the keys of [COMMON] in the order of the file; false only when the file cannot be read.
bool ReadSettingsFromFile(const platform::FileSystem& files, CPanel& panel, const std::string& unitPath);
// The same for a file's text already read.
void ApplySettingsText(const platform::FileSystem& files, CPanel& panel, std::string_view content);

// A settings file read where the card may be waited on (no model lock held): its text, and the language files
// it names that the language folder lists, in its order; those are loaded into the texts already, whose
// table has a lock of its own.
struct SettingsFileRead {
    std::string content;
    std::vector<std::string> languages;
};
// Without the model's lock: reads the file and loads the languages it names; false when it cannot be read.
bool ReadSettingsOffLock(const platform::FileSystem& files, const std::string& unitPath, SettingsFileRead& read);
// Under the model's lock: applies what was read, as ApplySettingsText does, touching no file.
void ApplySettingsRead(CPanel& panel, const SettingsFileRead& read);

// The DHCP configuration for usb0's network 192.168.x (x its address's third number).
std::string DhcpConfigText(uint8_t thirdOctet);
// Writes "dhcp.cf"; false, and why on the console, when the card did not take it or reported an error.
[[nodiscard]] bool WriteDhcpConfig(const platform::FileSystem& files, CPanel& panel, SaveDone done = nullptr);
