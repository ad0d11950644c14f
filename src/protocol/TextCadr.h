// Outgoing PC frames as tables of text entries, with fixed capacities, before the link serialises them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NameDictionary;
class ParamDictionary;

// Outgoing PC frames are first collected as text entries in a TextCadrTable; the link object serialises the
// filled table and clears it again. One entry names a device, its number, a parameter and a type letter and
// carries up to 120 value texts.

constexpr uint16_t kTextCadrCapacity = 2000;      // entries per table
constexpr uint32_t kTextCadrValueCapacity = 120;  // values per entry

// The value texts of one entry. Positions 0-119 read like a fixed array of texts (a position never written
// reads empty), but storage is taken only up to the highest position written: the link keeps its tables
// for the whole process, and 2000 entries of 120 preallocated texts would cost megabytes.
//
// A stored value never holds a control byte (TAB, CR, LF, NUL, DEL, ...): each becomes a space. On the wire
// a TAB ends a value, and texts that came from outside (names, labels, file names) would otherwise inject
// entries that the other connected PCs apply.
class TextCadrValues {
public:
    // The text at `position`; empty for a position never written or at and beyond 120.
    const std::string& operator[](size_t position) const;
    // Stores the text at `position` (0-119); false, storing nothing, beyond.
    bool Set(size_t position, std::string_view text);
    // Number of positions that have storage (the highest written + 1), not the entry's ValuesCount.
    size_t Held() const { return values_.size(); }
    // Makes positions 0 .. count-1 equal to those of `source` (count is cut to 120); storage is taken only
    // where `source` holds text or this store already had it.
    void CopyFrom(const TextCadrValues& source, size_t count);

private:
    std::vector<std::string> values_;
};

// One entry of a text frame. `ValuesCount` is the number of values in use; for type letter "b" it is the
// number of bytes while the first value holds them all as hexadecimal text. Only the first character of
// `TypeLetter` reaches the wire.
struct TextCadr {
    std::string DevName;
    int32_t DevNumber = 0;
    std::string ParamName;
    uint32_t ValuesCount = 0;
    std::string TypeLetter;
    TextCadrValues Values;
};

// 2000 entries, filled from position 0 upwards; the first CadrCount() of them are the frame, in wire order.
// Every entry at or above CadrCount() has ValuesCount 0, so an adder may append values to the entry at
// position CadrCount() straight away. The entries are built once with the table and reused for every frame.
class TextCadrTable {
public:
    TextCadrTable();
    TextCadrTable(const TextCadrTable&) = delete;
    TextCadrTable& operator=(const TextCadrTable&) = delete;

    uint16_t CadrCount() const { return cadrCount_; }
    // The entry at `position` (0-1999). Any other position yields a spare entry that is never part of the
    // frame, so a writer that missed the room test loses its entry instead of corrupting memory.
    TextCadr& Cadr(size_t position);
    const TextCadr& Cadr(size_t position) const;

    // The names the table's entries are written with: the unit's device short names and parameter names,
    // which the link hands its tables; a table handed none knows no name. Both must outlive the table's use.
    void SetDictionaries(const NameDictionary& names, const ParamDictionary& params) {
        names_ = &names;
        params_ = &params;
    }
    const NameDictionary& DevNames() const;
    const ParamDictionary& Params() const;

private:
    friend bool IncTextCadrCount(TextCadrTable& table);
    friend void ClearTextCadr(TextCadrTable& table);

    // kTextCadrCapacity entries and the spare one behind them.
    std::unique_ptr<TextCadr[]> cadrs_;
    uint16_t cadrCount_ = 0;
    const NameDictionary* names_ = nullptr;
    const ParamDictionary* params_ = nullptr;
};

// True while the table holds fewer than 2000 entries.
bool TextCadrHasRoom(const TextCadrTable& table);
// The entry the next adder fills (position CadrCount()); on a full table the spare entry, which is never sent.
TextCadr& NextTextCadr(TextCadrTable& table);
// Sets the names, number and type letter of an entry a builder fills in place. Out of line on purpose: g++ 12
// at -O3 warns falsely on a copy of a one-letter constant into a text when it sees the length.
void NameTextCadr(TextCadr& cadr, std::string_view devName, int32_t devNumber, std::string_view paramName,
                  std::string_view typeLetter);
// Appends the text at position ValuesCount and counts it; an entry that already has 120 values drops it.
// Returns whether the value was stored.
bool AddTextCadrValue(TextCadr& cadr, std::string_view value);
// Commits the entry at position CadrCount(); a full table refuses (false) and stays as it is.
bool IncTextCadrCount(TextCadrTable& table);
// Copies names, number, value count and type letter, then the first ValuesCount values.
void CopyTextCadr(const TextCadr& source, TextCadr& destination);
// Sets every entry's ValuesCount and the entry count to 0; the texts stay where they are.
void ClearTextCadr(TextCadrTable& table);
