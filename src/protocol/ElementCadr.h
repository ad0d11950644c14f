// The shape every element's configuration and method frame shares, and the row tables its builders use.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

class CElement;
class CPanel;
class CSwitcher;
class TextCadrTable;

// The shape every element's configuration and method frame shares. A builder opens an ElementCadr for one
// element, appends its header, its table's rows, fixed entries and nested frames, and returns Count().
//
// Count is what the change-driven sender budgets with: 1 per header, fixed entry and parameter (an expanded
// parameter counts once), plus what nested builders returned, whether or not the table had room. So the
// adders' answers are deliberately not looked at here.
namespace ElementCadrKeys {
inline constexpr std::string_view kConfigHeader = "CC";
inline constexpr std::string_view kMethodHeader = "CM";
inline constexpr std::string_view kHeaderValue = "1";
inline constexpr std::string_view kThermType = "ThermType=";
}  // namespace ElementCadrKeys

class ElementCadr {
public:
    // A frame of `element`, read for PC connection `connection` (1-3) from `addrClass`: 0 for a configuration
    // frame, the asked method slot for a method frame.
    ElementCadr(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection, uint32_t addrClass);

    // "CC" or "CM" with value "1".
    void Header(std::string_view name);
    // One parameter of the element read at the frame's address class, or at `addrClass`.
    void Param(uint32_t paramId, uint32_t count = 1);
    void ParamAt(uint32_t addrClass, uint32_t paramId, uint32_t count = 1);
    // A parameter read at another element's address (a gas channel's or thermostat's, which the adder sends
    // under each element it serves), counted once however many entries it made.
    void LinkedParam(uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint32_t count = 1);
    // A fixed entry, letter "i".
    void Fixed(std::string_view name, std::string_view value);
    // A nested builder's frame went into the same table; its count adds to this one.
    void Nested(uint16_t count) { count_ = static_cast<uint16_t>(count_ + count); }

    CPanel& Panel() { return panel_; }
    TextCadrTable& Table() { return table_; }
    CElement& Element() { return element_; }
    const std::string& DevName() const { return devName_; }
    int32_t DevNumber() const { return devNumber_; }
    uint16_t Connection() const { return connection_; }
    uint32_t AddrClass() const { return addrClass_; }
    uint16_t Count() const { return count_; }

private:
    CPanel& panel_;
    TextCadrTable& table_;
    CElement& element_;
    std::string devName_;
    int32_t devNumber_;
    uint16_t connection_;
    uint32_t addrClass_;
    uint16_t count_ = 0;
};

// List counts. Candidates are counted in a byte (taps, clapans and vaporizers in 16 bits); the + 1 is taken
// after widening, so 255 candidates give 256 values asked (the adder caps at 120), never 0.
inline uint32_t ListCount(uint16_t candidates) { return static_cast<uint32_t>(candidates) + 1; }

// Values of "Switch~": 3 per switching for a valve that sends three (`valuesPerSwitching`), 2 otherwise, of the
// programme of PC connection `connection`; 1 for an empty programme, so the entry always carries a value.
uint32_t SwitchValueCount(const CSwitcher& switcher, uint16_t connection, uint32_t valuesPerSwitching);

// One row of a kind's frame table: a parameter (paramId not 0) or a fixed entry (fixedName set). `name` is the
// registered name the row stands for, kept so the table reads like the frame. Null functions mean count 1,
// always sent, and the fixed value as written.
template <typename Facts>
struct ElementCadrRow {
    std::string_view name;
    uint32_t paramId;
    bool (*when)(const Facts&) = nullptr;
    uint32_t (*count)(const Facts&) = nullptr;
    std::string_view fixedValue = {};
    std::string_view (*fixedValueOf)(const Facts&) = nullptr;
    bool workingValues = false;  // read at class 0 whatever method slot the frame is for
};

// Appends the rows whose condition holds, in order.
template <typename Facts, size_t N>
void AddElementCadrRows(ElementCadr& frame, const ElementCadrRow<Facts> (&rows)[N], const Facts& facts) {
    for (const ElementCadrRow<Facts>& row : rows) {
        if (row.when != nullptr && !row.when(facts)) {
            continue;
        }
        if (row.paramId == 0) {
            frame.Fixed(row.name, row.fixedValueOf != nullptr ? row.fixedValueOf(facts) : row.fixedValue);
            continue;
        }
        const uint32_t count = row.count != nullptr ? row.count(facts) : 1;
        if (row.workingValues) {
            frame.ParamAt(0, row.paramId, count);
        } else {
            frame.Param(row.paramId, count);
        }
    }
}
