// The one writer of the unit's INI state files, so every file has the shape its reader takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/IniText.h"

class CPanel;
namespace platform {
class FileSystem;
}

// The longest line a writer puts into a file, its line feed not counted: a reader takes a longer line in
// pieces, so the end of a long name would come back as a line of its own (and could hold a key).
constexpr size_t kIniWrittenLineMax = kIniLineMax - 1;

// The text of every state file, in the one shape all of them share: a section line "[NAME]", one line
// "Key=value" per setting, an empty line after the section (the internal-device list puts its empty line
// before each board section instead, so ending a section is a call of its own).
class IniWriter {
public:
    void Section(std::string_view name);
    // A value goes in without control bytes and, where the line would be longer than kIniWrittenLineMax,
    // cut at a character boundary, so each setting stays one whole line.
    void Key(std::string_view key, std::string_view value);
    void Number(std::string_view key, long value);               // "%d"
    void Unsigned(std::string_view key, unsigned long value);    // "%u"
    void End();

    std::string& Text() { return text_; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// A text value as Key writes it after `key`.
std::string IniWrittenValue(std::string_view key, std::string_view value);

// Says on the console why a write failed (a full card, a write-protected one, a folder in the file's place):
// "Cannot write <path>: " and the system's text for `error`.
void PrintWriteFailure(std::string_view unitPath, int error);

// Writes a state file whole: makes its directory `unitDir` (skipped when empty; "DIR not created" and false
// when it cannot be made), replaces the file with `text` (the writer's `failMessage`, where it has one, and
// false when that fails: the old file is then left as it was). A failure also says why (PrintWriteFailure).
// After a complete write the answer is still false while the panel's SD-card error flag is set, so a save on
// a card that reported an error is published as failed. `mode`: the file's permission bits.
bool WriteIniFile(const platform::FileSystem& files, const CPanel& panel, std::string_view unitDir,
                  std::string_view unitPath, std::string_view text, const char* failMessage,
                  unsigned mode = 0664);
