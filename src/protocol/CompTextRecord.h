// The text entries of a PC data frame's body, in their wire form both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

struct TextCadr;

// The body of a PC data frame is a run of text entries, each laid out as
//   DevName DevNumber ParamName ValuesCount TypeLetter Values
// with the numbers in decimal and no separators: a name holds no digit and ParamName starts with a letter,
// so digits and letters mark the boundaries. Values of type "b" are ValuesCount raw bytes, of type "F"
// four raw bytes each (sent only), of any other type texts each ended by a TAB (a lone TAB when there are
// none).

// One entry received from a PC.
struct CompTextRecord {
    std::string DevName;
    int DevNumber = 0;
    std::string ParamName;
    int ValuesCount = 0;
    std::string TypeLetter;
    std::deque<std::string> Values;
};

// Receives each entry of a body with the connection number it came from.
using CompRecordHandler = std::function<void(const CompTextRecord& record, uint16_t connection)>;

// Appends the wire form of one outgoing entry to `out`. Values that cannot be sent (odd or mismatched hex,
// short "F" texts) are left out with an error line; the header still goes out.
void SerializeTextCadr(std::string& out, const TextCadr& cadr);

// Hands every entry of `body` (a received frame body without its FCS) to `handler`, in order. Parsing stops
// silently at the first entry whose structure cannot be found; the entries before it stay handed over.
void ParseCompDataFrame(std::string_view body, uint16_t connection, const CompRecordHandler& handler);

// The `valuesCount` raw bytes at `start` (fewer if the body ends first) as one value; `next` is the index
// after them.
void ParseByteValue(std::string_view body, int valuesCount, size_t start, size_t& next,
                    std::deque<std::string>& values);

// Up to `valuesCount` TAB-ended texts from `start` (at least one); `next` is the index after the last TAB.
// False when a TAB is missing.
bool ParseTextValues(std::string_view body, int valuesCount, size_t start, size_t& next,
                     std::deque<std::string>& values);
