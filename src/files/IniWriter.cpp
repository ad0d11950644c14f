// Sections and keys appended to an INI text, with values cut to the readers' line length.
#include "files/IniWriter.h"

#include <cerrno>
#include <cstring>

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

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

bool WriteIniFile(const platform::FileSystem& files, const CPanel& panel, std::string_view unitDir,
                  std::string_view unitPath, std::string_view text, const char* failMessage, unsigned mode) {
    if (!unitDir.empty() && !files.MakeDirectories(unitDir)) {
        const int error = errno;
        platform::Con().Print("DIR not created\n");
        PrintWriteFailure(unitDir, error);
        return false;
    }
    if (!files.ReplaceFile(unitPath, text, static_cast<mode_t>(mode))) {
        const int error = errno;
        if (failMessage != nullptr) {
            platform::Con().Printf("%s\n", failMessage);
        }
        PrintWriteFailure(unitPath, error);
        return false;
    }
    return panel.IsSDCardError() == 0;
}
