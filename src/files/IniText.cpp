// The INI line syntax: spaces, sections, keys and values, and the numbers they hold.
#include "files/IniText.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/FileSystem.h"
#include "services/FileWriter.h"

namespace {

// These are the C-locale white-space characters, tested without the locale and without passing a
// plain char to isspace.
bool IsIniSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
    text = IniSkipSpaces(text);
    return text.substr(0, IniTrimmedLength(text));
}

}  // namespace

std::string_view IniSkipSpaces(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsIniSpace(text[i])) {
        ++i;
    }
    return text.substr(i);
}

size_t IniTrimmedLength(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && IsIniSpace(text[n - 1])) {
        --n;
    }
    return n;
}

// The name runs from the first '[' to the last ']': "[a]b]" gives "a]b". In "x]y[" the ']' comes
// before the '[', so the line is no section.
bool IniParseSection(std::string_view line, std::string_view& name) {
    const size_t open = line.find('[');
    if (open == std::string_view::npos) {
        return false;
    }
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || close < open) {
        return false;
    }
    name = Trimmed(line.substr(open + 1, close - open - 1));
    return true;
}

// Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
bool IniParseKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = Trimmed(line.substr(0, equals));
    value = Trimmed(line.substr(equals + 1));
    return true;
}

// strtol skips leading white space, takes a sign and stops at the first non-digit: "12abc" gives
// 12, "abc" gives 0. Overflow saturates at LONG_MAX or LONG_MIN.
long IniNumber(std::string_view value) { return std::strtol(std::string(value).c_str(), nullptr, 10); }

bool IniEntryIndex(std::string_view key, std::string_view prefix, uint32_t& index) {
    // The key must be longer than the prefix: with prefix "P", "P12" gives 12, while "P" and "P1x"
    // give false.
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view digits = key.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    index = static_cast<uint32_t>(IniNumber(digits));
    return true;
}

std::vector<std::string_view> IniSplitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        size_t n = content.find('\n');
        // A 250-byte line with no line feed comes as pieces of 99, 99 and 52 bytes. Empty content
        // gives no lines.
        n = n == std::string_view::npos ? content.size() : n + 1;
        if (n > kIniLineMax) {
            n = kIniLineMax;
        }
        lines.push_back(content.substr(0, n));
        content.remove_prefix(n);
    }
    return lines;
}

std::string IniLastValue(std::string_view content, std::string_view section, std::string_view key) {
    std::string current;
    std::string value;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view k;
        std::string_view v;
        if (IniParseKeyValue(line, k, v)) {
            if (current == section && k == key) {
                // Every later match overwrites the earlier one, so the last key line of the
                // section wins.
                value = v;
            }
        } else if (std::string_view name; IniParseSection(line, name)) {
            current = name;
        }
    }
    return value;
}

bool ReadUnitFile(const platform::FileSystem& files, const std::string& unitPath, std::string& content) {
    return files.ReadFile(unitPath, content);
}

UnitFileRead ReadUnitFileWithReason(const platform::FileSystem& files, const std::string& unitPath) {
    UnitFileRead found;
    found.read = ReadUnitFile(files, unitPath, found.content);
    // errno is taken straight after the read, before anything else can change it.
    found.error = found.read ? 0 : errno;
    return found;
}

void ReadUnitFileOffLock(FileWriter& writer, const platform::FileSystem& files, std::string unitPath,
                         std::function<void(const UnitFileRead& read)> apply) {
    // The result is shared, because the worker job fills it and the later apply step reads it.
    // `files` is held by reference, so it must outlive the queued job.
    auto found = std::make_shared<UnitFileRead>();
    writer.Run(
        [&files, found, path = std::move(unitPath)] {
            *found = ReadUnitFileWithReason(files, path);
        },
        [found, apply = std::move(apply)] { apply(*found); });
}
