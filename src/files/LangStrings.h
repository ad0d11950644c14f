// The language texts of the panel and console by string number, loaded from the language file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Mutex.h"

namespace platform {
class FileSystem;
}

// The directory of the language files, read only; the file the start-up loads.
constexpr const char* kLangsDir = "/root/Langs/";
constexpr const char* kDefaultLanguageFile = "rus.ini";

// The language texts by string number: a plain string is a list of one text, a string list has one text per
// entry. Loads only add or replace entries; nothing empties the table. The texts stay UTF-8.
// A load may come while other threads read texts (the settings import at start-up), so the table has a leaf
// lock of its own and every lookup copies its text out under it.
class LanguageTable {
public:
    // The text at `index` of entry `id`; empty when there is no such entry or the index is beyond its list.
    std::string Get(uint16_t id, uint16_t index) const;
    // Fills the table from a language file's text: [STRINGS] "number=text", then [STRING_LISTS]
    // "number=n1;n2;...;", each list entry being the first text string n holds at that moment.
    void Load(std::string_view content);
    // Loads "/root/Langs/" + `name`. A name that is not a bare file name of that directory's listing, or a
    // file that cannot be read, loads nothing.
    void LoadFile(const platform::FileSystem& files, const std::string& name);

private:
    std::string GetLocked(uint16_t id, uint16_t index) const;

    mutable platform::Mutex mutex_{platform::Mutex::Rank::Other, "LanguageTable"};
    std::unordered_map<uint16_t, std::vector<std::string>> strings_;
};

// The process's one table, which every text of the unit comes from.
LanguageTable& UnitLanguageTable();

// The text of language string `id` at `index` (0 for a plain string) in the process's table.
std::string GetLangString(uint16_t id, uint16_t index);
// Loads a language file of "/root/Langs/" into the process's table.
void LoadLanguageFile(const platform::FileSystem& files, const std::string& name);

// The language directory for the language menu: its number of files, the language name of the n-th (the
// last "Name" of its [LANGUAGE] section, else its file name) and the n-th file name, in listing order.
uint16_t LanguageFileCount(const platform::FileSystem& files);
std::string LanguageNameAt(const platform::FileSystem& files, uint16_t n);
std::string ReadLangFileName(const platform::FileSystem& files, uint16_t n);
