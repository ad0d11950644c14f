#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileSystem;
}

// The line syntax of the unit's INI text files. A line holding '=' is a key line, whatever else it holds;
// otherwise a line with '[' and a later ']' is a section line; anything else is ignored. Names, keys and
// values are trimmed of C-locale white space, so CR LF line ends read like LF.

// The text from its first character that is not white space.
std::string_view IniSkipSpaces(std::string_view text);
// The length of the text without its trailing white space.
size_t IniTrimmedLength(std::string_view text);

// The section name between the first '[' and the last ']' after it, trimmed.
bool IniParseSection(std::string_view line, std::string_view& name);
// Key before the first '=' and value after it, both trimmed.
bool IniParseKeyValue(std::string_view line, std::string_view& key, std::string_view& value);

// A value as the readers convert numbers: its leading decimal number (atoi's reading, 0 when there is
// none), saturated instead of undefined when it is too large.
long IniNumber(std::string_view value);
// The index of a programme entry key: `prefix` followed by decimal digits only. False for any other key.
bool IniEntryIndex(std::string_view key, std::string_view prefix, uint32_t& index);

// The lines of a file as the readers take them: at most 99 bytes each (a longer line comes as several
// pieces), each with its line feed where it had one within those bytes.
constexpr size_t kIniLineMax = 99;
std::vector<std::string_view> IniSplitLines(std::string_view content);

// The whole content of a unit file; false when it cannot be read.
bool ReadUnitFile(const platform::FileSystem& files, const std::string& unitPath, std::string& content);
