// The line syntax of the unit's INI text files, shared by every reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileSystem;
}
class FileWriter;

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
// The value a byte-valued key hands its setter: the low 8 bits of the value's number (300 gives 44, 0 the
// byte 0, which the setters read as 0).
inline uint8_t IniByteValue(std::string_view value) { return static_cast<uint8_t>(IniNumber(value)); }
// The index of a programme entry key: `prefix` followed by decimal digits only. False for any other key.
bool IniEntryIndex(std::string_view key, std::string_view prefix, uint32_t& index);

// The lines of a file as the readers take them: at most 99 bytes each (a longer line comes as several
// pieces), each with its line feed where it had one within those bytes.
constexpr size_t kIniLineMax = 99;
std::vector<std::string_view> IniSplitLines(std::string_view content);

// The value of the last `key` line in section `section` of a file's text; empty when there is none.
std::string IniLastValue(std::string_view content, std::string_view section, std::string_view key);

// Which element the keys of each element section apply to while a file is read. A file holds one section of a
// kind per element, without an index in its name: a section line clears the selection of its kind, and the
// keys that follow wait until a selecting key has chosen an element (a failed choice leaves them without
// effect). Kinds are 0 ... KindCount - 1; KindCount stands for a section the reader does not know.
template <typename Element, size_t KindCount>
class IniElementSelection {
public:
    static constexpr size_t kUnknown = KindCount;

    // A section line of `kind`.
    void BeginSection(size_t kind) {
        kind_ = kind < KindCount ? kind : kUnknown;
        if (kind_ != kUnknown) {
            selected_[kind_] = nullptr;
        }
    }
    size_t Kind() const { return kind_; }
    bool InKnownSection() const { return kind_ != kUnknown; }
    // What a selecting key found (null when the lookup failed) becomes the current section's element.
    void Select(Element* element) {
        if (kind_ != kUnknown) {
            selected_[kind_] = element;
        }
    }
    // The current section's element; null outside a known section and before a selecting key succeeded.
    Element* Selected() const { return kind_ != kUnknown ? selected_[kind_] : nullptr; }

private:
    size_t kind_ = kUnknown;
    std::array<Element*, KindCount> selected_{};
};

// The whole content of a unit file; false (errno telling why) when it cannot be read or is no plain file, as
// a folder in the file's place, which every reader then takes as it takes a missing file.
bool ReadUnitFile(const platform::FileSystem& files, const std::string& unitPath, std::string& content);

// What a read on the card's worker found: the text, or errno's reason it could not be read.
struct UnitFileRead {
    bool read = false;
    int error = 0;
    std::string content;
};

// The whole content of a unit file as ReadUnitFile reads it, with errno's reason when it could not be read.
UnitFileRead ReadUnitFileWithReason(const platform::FileSystem& files, const std::string& unitPath);

// Under mainMutex: reads the unit file on the card's worker, without the lock and after every write queued
// before it, then hands what it found to `apply` under the lock in one step. Before the worker runs (start-up,
// a test without threads) both happen at once.
void ReadUnitFileOffLock(FileWriter& writer, const platform::FileSystem& files, std::string unitPath,
                         std::function<void(const UnitFileRead& read)> apply);
