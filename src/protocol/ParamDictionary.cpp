// The parameter dictionary's lookups by name and by identifier.
#include "protocol/ParamDictionary.h"

void ParamDictionary::Add(std::string_view name, uint32_t id, uint8_t valueType, uint8_t paramClass,
                          int32_t reserved) {
    nameById_[id] = std::string(name);
    // With the std::less<> comparator, find takes the string_view directly; a std::string key is
    // built only for a new name, and an existing name keeps its key and only changes its
    // identifier.
    auto it = idByName_.find(name);
    if (it != idByName_.end()) {
        it->second = id;
    } else {
        idByName_.emplace(std::string(name), id);
    }
    // The braces follow ParamAttributes' field order, where Reserved sits between ValueType and
    // Class, not Add's parameter order.
    attributesById_[id] = ParamAttributes{valueType, reserved, paramClass};
}

bool ParamDictionary::GetId(std::string_view name, uint32_t& id) const {
    auto it = idByName_.find(name);
    if (it == idByName_.end()) {
        return false;
    }
    id = it->second;
    return true;
}

bool ParamDictionary::GetName(uint32_t id, std::string& name) const {
    auto it = nameById_.find(id);
    if (it == nameById_.end()) {
        return false;
    }
    name = it->second;
    return true;
}

bool ParamDictionary::GetType(uint32_t id, uint8_t& valueType) const {
    auto it = attributesById_.find(id);
    if (it == attributesById_.end()) {
        // Writing 0 on a miss means a caller that ignores the result sees value type 0, the
        // one-byte type.
        valueType = 0;
        return false;
    }
    valueType = it->second.ValueType;
    return true;
}

bool ParamDictionary::GetClass(uint32_t id, uint8_t& paramClass) const {
    auto it = attributesById_.find(id);
    if (it == attributesById_.end()) {
        // Likewise a miss reads as class 0, the measured class, which does nothing on receipt.
        paramClass = 0;
        return false;
    }
    paramClass = it->second.Class;
    return true;
}
