// The language files of the card: reading one into a language table, and the list the language menu shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/LangStrings.h"

namespace platform {
class FileSystem;
}

// The directory of the language files, read only; the file the start-up loads.
constexpr const char* kLangsDir = "/root/Langs/";
constexpr const char* kDefaultLanguageFile = "rus.ini";

// Fills the table from a language file's text: [STRINGS] "number=text", then [STRING_LISTS]
// "number=n1;n2;...;", each list entry being the first text string n holds at that moment.
void LoadLanguageText(LanguageTable& table, std::string_view content);
// Loads "/root/Langs/" + `name` into the table. A name that is not a bare file name of that directory's
// listing, or a file that cannot be read, loads nothing.
void LoadLanguageFile(LanguageTable& table, const platform::FileSystem& files, const std::string& name);
// Loads a language file of "/root/Langs/" into the process's table.
void LoadLanguageFile(const platform::FileSystem& files, const std::string& name);

// The language directory for the language menu: its number of files, the language name of the n-th (the
// last "Name" of its [LANGUAGE] section, else its file name) and the n-th file name, in listing order.
uint16_t LanguageFileCount(const platform::FileSystem& files);
std::string LanguageNameAt(const platform::FileSystem& files, uint16_t n);
std::string ReadLangFileName(const platform::FileSystem& files, uint16_t n);
