// Sections and keys appended to an INI text, with values cut to the readers' line length.
#include "files/IniWriter.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/TextUtils.h"
#include "files/UnreadableFile.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "services/UnreadStateFiles.h"
#include "services/FileWriter.h"

std::string IniWrittenValue(std::string_view key, std::string_view value) {
    std::string clean;
    AssignWithoutControlBytes(clean, value);
    const size_t room = key.size() + 1 < kIniWrittenLineMax ? kIniWrittenLineMax - key.size() - 1 : 0;
    clean.resize(Utf8PrefixLength(clean, room));
    return clean;
}

void IniWriter::Section(std::string_view name) { text_.append("[").append(name).append("]\n"); }

void IniWriter::Key(std::string_view key, std::string_view value) {
    text_.append(key).append("=").append(IniWrittenValue(key, value)).append("\n");
}

void IniWriter::Number(std::string_view key, long value) { Key(key, std::to_string(value)); }

void IniWriter::Unsigned(std::string_view key, unsigned long value) { Key(key, std::to_string(value)); }

void IniWriter::End() { text_.append("\n"); }

void PrintWriteFailure(std::string_view unitPath, int error) {
    platform::Con().Printf("Cannot write %.*s: %s\n", static_cast<int>(unitPath.size()), unitPath.data(),
                           std::strerror(error));
}

int WriteIniText(const platform::FileSystem& files, std::string_view unitDir, std::string_view unitPath,
                 std::string_view text, const char* failMessage, unsigned mode, UnreadStateFiles* unread) {
    if (!unitDir.empty() && !files.MakeDirectories(unitDir)) {
        const int error = errno != 0 ? errno : EIO;
        platform::Con().Print("DIR not created\n");
        PrintWriteFailure(unitDir, error);
        return error;
    }
    const auto failed = [&](int error) {
        if (failMessage != nullptr) {
            platform::Con().Printf("%s\n", failMessage);
        }
        PrintWriteFailure(unitPath, error);
        return error;
    };
    // The new file is on the card before a file left unread in its place goes aside, so a save that cannot write
    // (a full card, a host still short of descriptors) leaves that file where the next start reads it.
    if (!files.PrepareReplacement(unitPath, text, static_cast<mode_t>(mode))) {
        return failed(errno != 0 ? errno : EIO);
    }
    UnreadFileKeeper keeper(files, unread, std::string(unitPath));
    if (const int error = keeper.Begin(); error != 0) {
        files.DiscardReplacement(unitPath);
        return error;
    }
    if (!files.CommitReplacement(unitPath)) {
        const int error = errno != 0 ? errno : EIO;
        keeper.Finish(false);
        return failed(error);
    }
    keeper.Finish(true);
    return 0;
}

bool WriteIniFile(const platform::FileSystem& files, const CPanel& panel, std::string_view unitDir,
                  std::string_view unitPath, std::string_view text, const char* failMessage, unsigned mode,
                  SaveDone done) {
    FileWriter& writer = panel.GetFileWriter();
    auto result = std::make_shared<bool>(true);
    writer.Replace(
        std::string(unitPath), std::string(text),
        [&files, &unread = panel.GetUnreadStateFiles(), dir = std::string(unitDir), path = std::string(unitPath),
         failMessage, mode](const std::string& content) {
            // A file the unit could not read is the user's: it goes aside before anything writes over it.
            return WriteIniText(files, dir, path, content, failMessage, mode, &unread);
        },
        [&panel, result, done = std::move(done)](int error) {
            *result = error == 0 && panel.Status().IsSDCardError() == 0;
            if (done) {
                done(*result);
            }
        });
    return *result;
}
