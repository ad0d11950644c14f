// The language texts of the panel and console by string number, filled from the language file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Mutex.h"

// The language texts by string number: a plain string is a list of one text, a string list has one text per
// entry. Loads only add or replace entries; nothing empties the table. The texts stay UTF-8.
// A load may come while other threads read texts (the settings import at start-up), so the table has a leaf
// lock of its own and every lookup copies its text out under it.
class LanguageTable {
public:
    // One entry of a language file as read: a plain string's text, or the string numbers a list is made of.
    struct Entry {
        uint16_t id = 0;
        bool isList = false;
        std::string text;
        std::vector<uint16_t> items;
    };

    // The text at `index` of entry `id`; empty when there is no such entry or the index is beyond its list.
    std::string Get(uint16_t id, uint16_t index) const;
    // Takes a language file's entries in file order, under one hold of the lock: each list entry is the first
    // text its string number holds at that point of the load.
    void Load(const std::vector<Entry>& entries);

private:
    std::string GetLocked(uint16_t id, uint16_t index) const;

    mutable platform::Mutex mutex_{platform::Mutex::Rank::Other, "LanguageTable"};
    std::unordered_map<uint16_t, std::vector<std::string>> strings_;
};

// The process's one table, which every text of the unit comes from.
LanguageTable& UnitLanguageTable();

// The text of language string `id` at `index` (0 for a plain string) in the process's table.
std::string GetLangString(uint16_t id, uint16_t index);
