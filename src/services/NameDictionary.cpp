// The device-name dictionary's lookups both ways, and a kind's name with its fallback.
#include "services/NameDictionary.h"

void NameDictionary::Add(std::string_view name, DevNameKey key) {
    // operator[] replaces any earlier name under this key. The old name's entry in keyByName_ is
    // left in place and still leads to this key.
    nameByKey_[key] = std::string(name);
    // std::less<> lets find take the string_view without building a std::string. The existing
    // entry is overwritten here because emplace would keep the old value.
    auto it = keyByName_.find(name);
    if (it != keyByName_.end()) {
        it->second = key;
    } else {
        keyByName_.emplace(std::string(name), key);
    }
}

bool NameDictionary::GetKey(std::string_view name, DevNameKey& key) const {
    auto it = keyByName_.find(name);
    if (it == keyByName_.end()) {
        return false;
    }
    key = it->second;
    return true;
}

bool NameDictionary::GetName(DevNameKey key, std::string& name) const {
    auto it = nameByKey_.find(key);
    if (it == nameByKey_.end()) {
        return false;
    }
    name = it->second;
    return true;
}

std::string GetDevTextName(const NameDictionary& dictionary, uint32_t type, uint32_t subType) {
    std::string name;
    // Both numbers must match a key that Add stored; an element type alone with another SubType
    // falls to the fallback text.
    if (!dictionary.GetName(DevNameKey{type, subType}, name)) {
        return "NoNameDevice(CCadrCollect::GetDevTextName)";
    }
    return name;
}
