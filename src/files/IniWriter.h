// The one writer of the unit's INI state files, so every file has the shape its reader takes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/IniText.h"

class CPanel;
class UnreadStateFiles;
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

// Hears, with mainMutex held, whether a queued save was written.
using SaveDone = std::function<void(bool written)>;

// Writes a state file whole, now, on the calling thread: makes its directory `unitDir` (skipped when empty;
// "DIR not created" when it cannot be made), replaces the file with `text` (the writer's `failMessage`, where
// it has one, when that fails: the old file is then left as it was). A failure also says why
// (PrintWriteFailure). 0 when written, else errno's reason. `mode`: the file's permission bits. With `unread`,
// a file the unit left unread in the place is kept aside once the new file is ready (UnreadFileKeeper; the save
// is refused where it cannot be kept).
int WriteIniText(const platform::FileSystem& files, std::string_view unitDir, std::string_view unitPath,
                 std::string_view text, const char* failMessage, unsigned mode = 0664,
                 UnreadStateFiles* unread = nullptr);

// Saves a state file through the panel's card worker: `text` is the snapshot, written by WriteIniText off the
// lock, keeping aside a file the unit left unread in its place (WriteIniText with the panel's marks; the save is refused
// where it cannot be); `done` hears whether it was written, and a complete write counts as not written while
// the panel's SD-card error flag is set, so a save on a card that reported an error is published as failed. Without a
// running worker (the start-up, a test) the write is done at once and the answer is its result; with one the
// answer is true and the result goes to `done` alone.
bool WriteIniFile(const platform::FileSystem& files, const CPanel& panel, std::string_view unitDir,
                  std::string_view unitPath, std::string_view text, const char* failMessage,
                  unsigned mode = 0664, SaveDone done = nullptr);
