// The configuration file saved and read back, whole or for one board.
#include "files/ConfigFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/UnreadableFile.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {

// Console lines for a configuration file that could not be read: the path, then the C library's
// text for the error number.
void PrintConfigNotOpened(int error) { platform::Con().Printf("%s Don't opened\n%s\n", kConfigPath, std::strerror(error)); }

// Reads errno as it stands, so it has to be called straight after the failed read, before another
// call changes errno.
void PrintConfigNotOpened() { PrintConfigNotOpened(errno); }

// The file's text through the panel's file system, for the re-reads that the link and the heater map ask for;
// false when the unit has no file system or the file cannot be read.
bool ReadConfigThroughPanel(const CPanel& panel, std::string& content) {
    const platform::FileSystem* files = panel.GetFileSystem();
    // Short-circuits: without a file system nothing is read and `content` is left as the caller
    // gave it.
    return files != nullptr && ReadUnitFile(*files, kConfigPath, content);
}

// Reads the configuration file on the card's worker; `apply` gets its text under mainMutex while the model is
// there, then `then` runs. Without a file system only `then` runs.
void ApplyConfigOffLock(CPanel& panel, bool tellNotOpened,
                        std::function<void(std::string_view content, CChromatograph& chromatograph)> apply,
                        std::function<void()> then) {
    const platform::FileSystem* files = panel.GetFileSystem();
    // A missing file system is reported as ENOENT; `then` still runs, so whatever the caller
    // chained on it goes on.
    if (files == nullptr) {
        if (tellNotOpened) {
            PrintConfigNotOpened(ENOENT);
        }
        if (then) {
            then();
        }
        return;
    }
    // `apply` and `then` are moved into the callback, which owns them until it runs; the panel is
    // captured by reference, so it has to outlive the read.
    ReadUnitFileOffLock(panel.GetFileWriter(), *files, kConfigPath,
                        [&panel, tellNotOpened, apply = std::move(apply), then = std::move(then)](const UnitFileRead& read) {
                            // The file is marked in the unread-state set when the read ran short,
                            // before anything is applied.
                            MarkIfHostRanShort(panel.GetUnreadStateFiles(), kConfigPath, read);
                            if (!read.read) {
                                if (tellNotOpened) {
                                    PrintConfigNotOpened(read.error);
                                }
                            } else if (CChromatograph* chromatograph = panel.GetChrom()) {
                                apply(read.content, *chromatograph);
                            }
                            if (then) {
                                then();
                            }
                        });
}

// Applies what a read of the whole file found; false, after the console lines, when there was nothing to apply
// (`unreadable`: the file gave nothing to read that the user must hear of, as SetAsideIfUnreadable found, and the
// unit keeps its defaults).
bool ApplyReadConfig(const UnitFileRead& read, bool unreadable, CChromatograph& chromatograph, CPanel& panel,
                     uint32_t board, uint8_t fullRead) {
    // Both messages can appear: a failed read is printed, and a file found unreadable is also
    // added to the status.
    if (!read.read) {
        PrintConfigNotOpened(read.error);
    }
    if (unreadable) {
        panel.Status().AddUnreadableFile(kConfigPath);
    }
    // In either case the model is left untouched and keeps what it had.
    if (!read.read || unreadable) {
        return false;
    }
    ApplyConfigText(read.content, chromatograph, panel, board, fullRead);
    return true;
}

}  // namespace

bool SaveConfig(const platform::FileSystem& files, CChromatograph* chromatograph, CPanel& panel, SaveDone done) {
    // A null model still answers `done` with false, so a caller waiting on the callback hears
    // back.
    if (chromatograph == nullptr) {
        platform::Con().Print("Config don't saved: Data empty\n");
        if (done) {
            done(false);
        }
        return false;
    }
    // The whole text is built before writing; WriteIniFile also gets the folder, the not-opened
    // message and the mode 0664.
    const std::string text = ConfigFileText(*chromatograph, panel);
    return WriteIniFile(files, panel, kConfigDir, kConfigPath, text, "int file_handle: File not opened", 0664,
                        std::move(done));
}

bool ReadConfigFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                    uint8_t fullRead) {
    // The reason is kept with the result so the console line can name the error.
    const UnitFileRead read = ReadUnitFileWithReason(files, kConfigPath);
    // Whether the file is set aside, judged against IsConfigFileSection, decides whether anything
    // is applied.
    const bool unreadable =
        SetAsideIfUnreadable(files, panel.GetUnreadStateFiles(), kConfigPath, read, IsConfigFileSection);
    return ApplyReadConfig(read, unreadable, chromatograph, panel, board, fullRead);
}

bool ReadPeriferyConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t create, uint16_t port) {
    std::string content;
    if (!ReadConfigThroughPanel(panel, content)) {
        PrintConfigNotOpened();
        return false;
    }
    ApplyPeriferyConfigText(content, chromatograph, panel, create, port);
    return true;
}

// Unlike the periphery read, a failure here prints nothing and only returns false.
bool ReadTapConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t physicalNumber) {
    std::string content;
    if (!ReadConfigThroughPanel(panel, content)) {
        return false;
    }
    ApplyTapConfigText(content, chromatograph, panel, physicalNumber);
    return true;
}

// Like the tap read, this fails silently.
bool ReadThermElementConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t heater) {
    std::string content;
    if (!ReadConfigThroughPanel(panel, content)) {
        return false;
    }
    ApplyThermElementConfigText(content, chromatograph, panel, heater);
    return true;
}

// Passes true, so a periphery read reports a file it cannot open; the tap and heater reads below
// pass false.
void ReadPeriferyConfigOffLock(CPanel& panel, uint8_t create, uint16_t port, std::function<void()> then) {
    ApplyConfigOffLock(
        panel, true,
        [&panel, create, port](std::string_view content, CChromatograph& chromatograph) {
            ApplyPeriferyConfigText(content, chromatograph, panel, create, port);
        },
        std::move(then));
}

void ReadTapConfigOffLock(CPanel& panel, uint8_t physicalNumber, std::function<void()> then) {
    ApplyConfigOffLock(
        panel, false,
        [&panel, physicalNumber](std::string_view content, CChromatograph& chromatograph) {
            ApplyTapConfigText(content, chromatograph, panel, physicalNumber);
        },
        std::move(then));
}

// Passes an empty follow-up, which ApplyConfigOffLock skips.
void ReadThermElementConfigOffLock(CPanel& panel, uint8_t heater) {
    ApplyConfigOffLock(
        panel, false,
        [&panel, heater](std::string_view content, CChromatograph& chromatograph) {
            ApplyThermElementConfigText(content, chromatograph, panel, heater);
        },
        {});
}

void ReadConfigFileOffLock(CPanel& panel, uint32_t board, uint8_t fullRead) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        PrintConfigNotOpened(ENOENT);
        return;
    }
    // Shared pointers carry the result from the worker step to the apply step, because both
    // lambdas run after this function has returned.
    auto read = std::make_shared<UnitFileRead>();
    auto unreadable = std::make_shared<bool>(false);
    // The first lambda runs on the card's worker and reads the file and sets it aside; the second
    // takes that outcome and applies it.
    panel.GetFileWriter().Run(
        [files, &unread = panel.GetUnreadStateFiles(), read, unreadable] {
            *read = ReadUnitFileWithReason(*files, kConfigPath);
            *unreadable = SetAsideIfUnreadable(*files, unread, kConfigPath, *read, IsConfigFileSection);
        },
        [&panel, board, fullRead, read, unreadable] {
            // With no model, only a failed read is reported; an unreadable file is then not added
            // to the status.
            if (CChromatograph* chromatograph = panel.GetChrom()) {
                ApplyReadConfig(*read, *unreadable, *chromatograph, panel, board, fullRead);
            } else if (!read->read) {
                PrintConfigNotOpened(read->error);
            }
        });
}
