// The language table and its lookups by string number.
#include "model/LangStrings.h"

#include <mutex>

std::string LanguageTable::Get(uint16_t id, uint16_t index) const {
    std::lock_guard<platform::Mutex> lock(mutex_);
    return GetLocked(id, index);
}

std::string LanguageTable::GetLocked(uint16_t id, uint16_t index) const {
    const auto found = strings_.find(id);
    if (found == strings_.end() || index >= found->second.size()) {
        return {};
    }
    return found->second[index];
}

void LanguageTable::Load(const std::vector<Entry>& entries) {
    std::lock_guard<platform::Mutex> lock(mutex_);
    for (const Entry& entry : entries) {
        if (!entry.isList) {
            strings_[entry.id] = {entry.text};
            continue;
        }
        std::vector<std::string> list;
        list.reserve(entry.items.size());
        for (uint16_t item : entry.items) {
            list.push_back(GetLocked(item, 0));
        }
        strings_[entry.id] = std::move(list);
    }
}

LanguageTable& UnitLanguageTable() {
    // Built on first use, so texts asked for while other statics are built find it ready.
    static LanguageTable table;
    return table;
}

std::string GetLangString(uint16_t id, uint16_t index) { return UnitLanguageTable().Get(id, index); }
