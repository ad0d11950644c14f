// The device short names of the PC protocol and their keys, looked up both ways; here, below the bus, the
// instrument object, the protocol and the files, which all name devices by them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Key of a device kind: the element type (ElementType) and a second number that tells kinds of one type
// apart (the subtype of detectors, single thermostats, gas indicators and external devices, the
// VirtualType of taps; 0 for every other type). Ordered by type, then by the second number.
struct DevNameKey {
    uint32_t Type = 0;
    uint32_t SubType = 0;

    auto operator<=>(const DevNameKey&) const = default;
};

// Short device names of the PC protocol ("FID", "PM", "VVT", ...) and their keys, both ways. Filled once
// at start-up before any other thread exists and only read afterwards, from any thread, without a lock:
// no lookup ever inserts.
class NameDictionary {
public:
    // Stores the name under the key and the key under the name, each replacing what an earlier Add stored
    // under the same key or name. A name registered under a second key keeps leading to the later key,
    // while the first key still answers that name.
    void Add(std::string_view name, DevNameKey key);

    // True and the key when the name (compared byte by byte) is known; false leaves `key` as it was.
    bool GetKey(std::string_view name, DevNameKey& key) const;
    // True and the name when the key is known; false leaves `name` as it was.
    bool GetName(DevNameKey key, std::string& name) const;

    size_t KeyCount() const { return nameByKey_.size(); }
    size_t NameCount() const { return keyByName_.size(); }

private:
    std::map<DevNameKey, std::string> nameByKey_;
    std::map<std::string, DevNameKey, std::less<>> keyByName_;
};

// The short device name of an element or board kind; "NoNameDevice(CCadrCollect::GetDevTextName)" when the
// dictionary has none for the pair.
std::string GetDevTextName(const NameDictionary& dictionary, uint32_t type, uint32_t subType);
