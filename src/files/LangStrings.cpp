// The language table loaded from a language file and its lookups by string number.
#include "files/LangStrings.h"

#include <algorithm>
#include <mutex>

#include "base/TextUtils.h"
#include "services/DirectoryListing.h"
#include "files/IniText.h"
#include "platform/Console.h"

namespace {

enum class LangSection { Other, Strings, Lists };

// A key's string number as the loader takes it: its leading number, low 16 bits (a key that is no number
// gives 0).
uint16_t LangNumberOf(std::string_view key) { return static_cast<uint16_t>(IniNumber(key)); }

void PrintLangsDirError(const char* marker) {
    platform::Con().Printf("%sОшибка при открытии каталога %s\n", marker, kLangsDir);
}

}  // namespace

// Get takes the table's lock and reads through GetLocked; Load, which already holds that lock for
// the whole parse, calls GetLocked directly so it does not take mutex_ a second time.
std::string LanguageTable::Get(uint16_t id, uint16_t index) const {
    std::lock_guard<platform::Mutex> lock(mutex_);
    return GetLocked(id, index);
}

// The text is returned as a copy, so it stays valid after the lock is released. For example, a
// list entry of three texts gives its third text at index 2 and an empty string at index 3; a
// plain string answers only index 0.
std::string LanguageTable::GetLocked(uint16_t id, uint16_t index) const {
    const auto found = strings_.find(id);
    if (found == strings_.end() || index >= found->second.size()) {
        return {};
    }
    return found->second[index];
}

// The lock is held from the first line to the last, so a Get on another thread waits until the
// whole file is in. Lines before any section header fall in Other and are skipped.
void LanguageTable::Load(std::string_view content) {
    std::lock_guard<platform::Mutex> lock(mutex_);
    LangSection section = LangSection::Other;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        if (IniParseKeyValue(line, key, value)) {
            if (section == LangSection::Strings) {
                // A plain string is stored as a list of one, so Get(id, 0) reads it. A number that
                // appears twice keeps the text of its last line.
                strings_[LangNumberOf(key)] = {std::string(value)};
            } else if (section == LangSection::Lists) {
                // Every number ended by ';' is an entry; a number after the last ';' adds nothing.
                std::vector<std::string> list;
                // The texts are looked up while the list is parsed. A list must therefore come
                // after the strings it names, and a number with no entry yet gives an empty text.
                // For example, "12;15;" stores the texts of 12 and 15, and "12;15" stores only
                // that of 12.
                size_t start = 0;
                for (size_t semicolon = value.find(';'); semicolon != std::string_view::npos;
                     semicolon = value.find(';', start)) {
                    list.push_back(GetLocked(LangNumberOf(value.substr(start, semicolon - start)), 0));
                    start = semicolon + 1;
                }
                strings_[LangNumberOf(key)] = std::move(list);
            }
        } else if (std::string_view name; IniParseSection(line, name)) {
            // Any section name other than these two switches to Other, so its keys are ignored
            // until the next known header.
            section = name == "STRINGS" ? LangSection::Strings
                      : name == "STRING_LISTS" ? LangSection::Lists
                                               : LangSection::Other;
        }
    }
}

// The bare-name check comes before the listing, so a name with a path in it never reaches
// ListDirectory or ReadUnitFile.
void LanguageTable::LoadFile(const platform::FileSystem& files, const std::string& name) {
    // Only a file the directory lists is read: a name from a settings file must not reach elsewhere.
    if (!IsBareFileName(name)) {
        return;
    }
    const DirectoryListing listing = ListDirectory(files, kLangsDir);
    if (std::find(listing.names.begin(), listing.names.end(), name) == listing.names.end()) {
        return;
    }
    std::string content;
    // When the read fails, nothing is loaded and the table keeps the entries it already has.
    if (ReadUnitFile(files, std::string(kLangsDir) + name, content)) {
        Load(content);
    }
}

// A function-local static is built on the first call, and C++ makes that construction happen once
// even when threads race to it.
LanguageTable& UnitLanguageTable() {
    // Built on first use, so texts asked for while other statics are built find it ready.
    static LanguageTable table;
    return table;
}

std::string GetLangString(uint16_t id, uint16_t index) { return UnitLanguageTable().Get(id, index); }

void LoadLanguageFile(const platform::FileSystem& files, const std::string& name) {
    UnitLanguageTable().LoadFile(files, name);
}

// A listing that opened but failed part-way counts as no files, so the menu is not shown a partial
// directory.
uint16_t LanguageFileCount(const platform::FileSystem& files) {
    const DirectoryListing listing = ListDirectory(files, kLangsDir);
    if (!listing.opened || listing.failed) {
        PrintLangsDirError("");
        return 0;
    }
    return static_cast<uint16_t>(listing.names.size());
}

// Unlike LanguageFileCount, a listing that failed part-way still answers for the names it read.
// Only an n beyond them reports the failure; "3 " marks a directory that could not be opened.
std::string LanguageNameAt(const platform::FileSystem& files, uint16_t n) {
    const DirectoryListing listing = ListDirectory(files, kLangsDir);
    if (!listing.opened) {
        PrintLangsDirError("3 ");
        return {};
    }
    if (n >= listing.names.size()) {
        if (listing.failed) {
            PrintLangsDirError("");
        }
        return {};
    }
    const std::string& fileName = listing.names[n];
    std::string content;
    if (ReadUnitFile(files, std::string(kLangsDir) + fileName, content)) {
        // An unreadable file or an empty Name falls back to the file name, so a menu entry is
        // never blank while the file is listed.
        if (std::string name = IniLastValue(content, "LANGUAGE", "Name"); !name.empty()) {
            return name;
        }
    }
    return fileName;
}

// These are the same cases as LanguageNameAt, with the RLFN messages; an n beyond the listing
// gives an empty name.
std::string ReadLangFileName(const platform::FileSystem& files, uint16_t n) {
    const DirectoryListing listing = ListDirectory(files, kLangsDir);
    if (!listing.opened) {
        platform::Con().Printf("RLFN Error: %s\n", kLangsDir);
        return {};
    }
    if (n >= listing.names.size()) {
        if (listing.failed) {
            platform::Con().Printf("RLFN 2 Error: %s\n", kLangsDir);
        }
        return {};
    }
    return listing.names[n];
}
