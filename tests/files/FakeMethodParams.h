#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "files/MethodParams.h"

namespace files_test {

// Parameter access that answers each read with the text stored for its address, or with the address
// itself ("class/number/param/sub") so a test sees where a line was read from; it records every write.
class FakeMethodParams : public MethodParams {
public:
    struct Write {
        ParamAddress address;
        std::string text;  // the text form, or the byte's decimal value for a byte-form write
        bool byte = false;
        uint16_t source = 0;
        bool operator==(const Write&) const = default;
    };

    std::string Get(const ParamAddress& a) override {
        const auto it = values.find(Key(a));
        if (it != values.end()) {
            return it->second;
        }
        return std::to_string(a.Class) + "/" + std::to_string(a.Number) + "/" + std::to_string(a.Param) + "/" +
               std::to_string(a.Sub);
    }
    void Set(const ParamAddress& a, const std::string& text, uint16_t source) override {
        writes.push_back({a, text, false, source});
    }
    void SetByte(const ParamAddress& a, uint8_t value, uint16_t source) override {
        writes.push_back({a, std::to_string(value), true, source});
    }

    void Answer(uint32_t cls, uint32_t number, uint32_t param, const std::string& text) {
        values[{cls, number, param, 0}] = text;
    }

    std::vector<Write> writes;

private:
    using AddressKey = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;
    static AddressKey Key(const ParamAddress& a) { return {a.Class, a.Number, a.Param, a.Sub}; }
    std::map<AddressKey, std::string> values;
};

}  // namespace files_test
