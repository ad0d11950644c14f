// The parameters of the PC protocol by name and identifier, with the value type and class of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Value type of a parameter; it decides the entry's type letter: 0 "i" (one byte), 1 and 2 "f", 3 "b"
// (raw bytes as hexadecimal text), 4 "i", 5 "s". Only type 0 changes what a received value looks like.
enum ParamValueType : uint8_t {
    PARAM_TYPE_BYTE = 0,
    PARAM_TYPE_STEPS = 1,   // programme-step lists and the "#" link values
    PARAM_TYPE_FLOAT = 2,
    PARAM_TYPE_BYTES = 3,
    PARAM_TYPE_INT = 4,
    PARAM_TYPE_TEXT = 5,
};

constexpr uint8_t kParamValueTypeCount = 6;

// What a received entry of the parameter does; outgoing frames do not look at it.
enum ParamClass : uint8_t {
    PARAM_CLASS_MEASURED = 0,      // nothing: values the instrument reports
    PARAM_CLASS_METHOD = 1,        // written as a method value of the sending connection
    PARAM_CLASS_CONFIG = 2,        // written into the working values
    PARAM_CLASS_PHYS_NUMBER = 3,   // nothing: physical output numbers
    PARAM_CLASS_ERROR = 4,         // nothing: error notices
    PARAM_CLASS_EVENT = 5,         // nothing: event notices
    PARAM_CLASS_COMMAND = 6,       // each value, as a number, runs the command
    PARAM_CLASS_DATA = 7,          // the first value is a block of file data
};

constexpr uint8_t kParamClassCount = 8;

struct ParamAttributes {
    uint8_t ValueType = 0;
    int32_t Reserved = 0;
    uint8_t Class = 0;
};

// Parameter identifiers and their text names, both ways, with the value type and class of each identifier.
// Filled once at start-up before any other thread exists and only read afterwards, from any thread, without
// a lock: no lookup ever inserts.
class ParamDictionary {
public:
    // Stores name by identifier, identifier by name and the attributes by identifier, each replacing what an
    // earlier Add stored under the same key. An identifier registered again under a new name answers the new
    // name, while the old name still leads to it.
    void Add(std::string_view name, uint32_t id, uint8_t valueType, uint8_t paramClass, int32_t reserved);

    // True and the identifier of the name (compared byte by byte); false leaves `id` as it was.
    bool GetId(std::string_view name, uint32_t& id) const;
    // True and the name of the identifier; false leaves `name` as it was.
    bool GetName(uint32_t id, std::string& name) const;
    // True and the value type; false and 0 for an identifier never registered.
    bool GetType(uint32_t id, uint8_t& valueType) const;
    // True and the class; false and 0 for an identifier never registered.
    bool GetClass(uint32_t id, uint8_t& paramClass) const;

    size_t IdCount() const { return nameById_.size(); }
    size_t NameCount() const { return idByName_.size(); }
    size_t AttributesCount() const { return attributesById_.size(); }

private:
    std::map<uint32_t, std::string> nameById_;
    std::map<std::string, uint32_t, std::less<>> idByName_;
    std::map<uint32_t, ParamAttributes> attributesById_;
};
