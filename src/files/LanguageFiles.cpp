// A language file read into a language table, and the language directory the menu lists.
#include "files/LanguageFiles.h"

#include <algorithm>
#include <vector>

#include "base/TextUtils.h"
#include "services/DirectoryListing.h"
#include "files/IniText.h"
#include "platform/Console.h"

namespace {

// The section a language-file line falls in; keys outside [STRINGS] and [STRING_LISTS] are
// ignored.
enum class LangSection { Other, Strings, Lists };

// A key's string number as the loader takes it: its leading number, low 16 bits (a key that is no number
// gives 0).
uint16_t LangNumberOf(std::string_view key) { return static_cast<uint16_t>(IniNumber(key)); }

// The marker prefixes the message to tell callers apart: "3 " when LanguageNameAt cannot open the
// directory, empty otherwise.
void PrintLangsDirError(const char* marker) {
    platform::Con().Printf("%sОшибка при открытии каталога %s\n", marker, kLangsDir);
}

}  // namespace

// Every line is parsed into entries first, and the table is given them in a single Load call, so
// the table is not touched line by line while the text is parsed.
void LoadLanguageText(LanguageTable& table, std::string_view content) {
    std::vector<LanguageTable::Entry> entries;
    LangSection section = LangSection::Other;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        if (IniParseKeyValue(line, key, value)) {
            if (section == LangSection::Strings) {
                // The false marks a plain string: its text is kept and its item list stays empty.
                // A repeated number adds a second entry, and which one wins is decided by
                // table.Load.
                entries.push_back({LangNumberOf(key), false, std::string(value), {}});
            } else if (section == LangSection::Lists) {
                // Every number ended by ';' is an entry; a number after the last ';' adds nothing.
                LanguageTable::Entry list{LangNumberOf(key), true, {}, {}};
                // The list keeps string numbers, not texts. For example, "12;15;" gives items 12
                // and 15, "12;15" gives only 12, and an empty field ";;" gives item 0 twice.
                size_t start = 0;
                for (size_t semicolon = value.find(';'); semicolon != std::string_view::npos;
                     semicolon = value.find(';', start)) {
                    list.items.push_back(LangNumberOf(value.substr(start, semicolon - start)));
                    start = semicolon + 1;
                }
                entries.push_back(std::move(list));
            }
        } else if (std::string_view name; IniParseSection(line, name)) {
            // Any other section name switches to Other, so its keys are skipped until the next
            // known header.
            section = name == "STRINGS" ? LangSection::Strings
                      : name == "STRING_LISTS" ? LangSection::Lists
                                               : LangSection::Other;
        }
    }
    table.Load(entries);
}

// The bare-name check comes before the listing, so a name with a path in it never reaches
// ListDirectory or ReadUnitFile.
void LoadLanguageFile(LanguageTable& table, const platform::FileSystem& files, const std::string& name) {
    // Only a file the directory lists is read: a name from a settings file must not reach elsewhere.
    if (!IsBareFileName(name)) {
        return;
    }
    const DirectoryListing listing = ListDirectory(files, kLangsDir);
    if (std::find(listing.names.begin(), listing.names.end(), name) == listing.names.end()) {
        return;
    }
    std::string content;
    // When the read fails, nothing is loaded and the table keeps what it had.
    if (ReadUnitFile(files, std::string(kLangsDir) + name, content)) {
        LoadLanguageText(table, content);
    }
}

void LoadLanguageFile(const platform::FileSystem& files, const std::string& name) {
    LoadLanguageFile(UnitLanguageTable(), files, name);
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

// A listing that failed part-way still answers for the names it read. Only an n beyond them
// reports the failure, and an unopened directory is marked "3 ".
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
        // An unreadable file or an empty Name falls back to the file name, so a listed file never
        // has a blank menu entry.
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
