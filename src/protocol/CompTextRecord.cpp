// The wire form of text entries: outgoing entries serialised, received bodies split into entries.
#include "protocol/CompTextRecord.h"

#include <algorithm>

#include "base/TextUtils.h"
#include "platform/Console.h"
#include "protocol/TextCadr.h"

namespace {

// Every text value is ended by a tab, and the parser splits values on it.
constexpr char kTab = '\t';
// Hex characters and bytes of one "F" value.
constexpr size_t kFloatHexChars = 8;
// One "F" value is 8 hex characters, which decode to 4 raw bytes with no tab after them.
constexpr size_t kFloatBytes = 4;

void AppendByteValues(std::string& out, const TextCadr& cadr) {
    // A "b" entry keeps all its bytes as hex in value 0. For example, "0A1B2C" decodes to 3 bytes
    // and must match ValuesCount 3.
    const std::string& hex = cadr.Values[0];
    if (hex.size() % 2 != 0) {
        platform::Con().Print("ERROR CExtPanel::CollectCompDataFrame: length not % 2\n");
        return;
    }
    std::string bytes;
    HexToBytes(bytes, hex, hex.size(), 0);
    if (bytes.size() != cadr.ValuesCount) {
        platform::Con().Printf("ERROR CExtPanel::CollectCompDataFrame: ss length not equal %zu %u\n", bytes.size(),
                               static_cast<unsigned>(cadr.ValuesCount));
        return;
    }
    out += bytes;
}

void AppendFloatValues(std::string& out, const TextCadr& cadr, uint32_t count) {
    std::string bytes;
    for (uint32_t k = 0; k < count; ++k) {
        const std::string& text = cadr.Values[k];
        // A value shorter than 8 hex characters is logged and skipped, and the loop moves on to
        // the next value.
        if (text.size() < kFloatHexChars) {
            platform::Con().Printf("ERROR CExtPanel::CollectCompDataFrame: ss length %zu %s\n", text.size(),
                                   text.c_str());
            platform::Con().Printf("t_Cadrs->TextCadr[crTC].ValuesCount %u kk %u "
                                   "t_Cadrs->TextCadr[crTC].ParamName %s\n",
                                   static_cast<unsigned>(cadr.ValuesCount), static_cast<unsigned>(k),
                                   cadr.ParamName.c_str());
            continue;
        }
        HexToBytes(bytes, text, kFloatHexChars, 0);
        if (bytes.size() < kFloatBytes) {
            platform::Con().Print("ERROR CExtPanel::CollectCompDataFrame: Cadr capacity \n");
            continue;
        }
        out.append(bytes, 0, kFloatBytes);
    }
}

}  // namespace

void SerializeTextCadr(std::string& out, const TextCadr& cadr) {
    if (cadr.TypeLetter.empty()) {
        // Without its type letter the entry would corrupt every entry after it in the body.
        platform::Con().Printf("ERROR CExtPanel::CollectCompDataFrame: no type letter %s\n", cadr.ParamName.c_str());
        return;
    }
    // Only the first character of the type letter is written or tested.
    const char type = cadr.TypeLetter[0];
    // An entry holds at most 120 values; "b" counts bytes instead.
    const uint32_t count = type == 'b' ? cadr.ValuesCount : std::min(cadr.ValuesCount, kTextCadrValueCapacity);
    // Entries follow one another with no separator. For example, device "TH", number 2, parameter
    // "Temp~", count 1, letter "i" and value "150" become "TH2Temp~1i150" followed by a tab.
    out += cadr.DevName;
    out += std::to_string(cadr.DevNumber);
    out += cadr.ParamName;
    out += std::to_string(count);
    out += type;
    if (type == 'b') {
        AppendByteValues(out, cadr);
    } else if (type == 'F') {
        AppendFloatValues(out, cadr, count);
    } else if (count == 0) {
        // A count of 0 still writes one tab, because the reader expects at least one tab-ended
        // value after a non-"b" letter.
        out += kTab;
    } else {
        for (uint32_t k = 0; k < count; ++k) {
            out += cadr.Values[k];
            out += kTab;
        }
    }
}

void ParseByteValue(std::string_view body, int valuesCount, size_t start, size_t& next,
                    std::deque<std::string>& values) {
    // A start past the end of the body gives an empty value instead of reading out of range.
    const size_t available = start < body.size() ? body.size() - start : 0;
    // A negative count takes nothing, and a count longer than what remains is cut at the body's
    // end.
    const size_t taken = std::min(static_cast<size_t>(valuesCount < 0 ? 0 : valuesCount), available);
    values.emplace_back(body.substr(std::min(start, body.size()), taken));
    next = start + taken;
}

bool ParseTextValues(std::string_view body, int valuesCount, size_t start, size_t& next,
                     std::deque<std::string>& values) {
    size_t k = start;
    int taken = 0;
    // At least one value is read even when the count is 0, which consumes the lone tab written for
    // empty entries.
    while (true) {
        size_t tab = 0;
        if (!FindTab(body, k, tab)) {
            // A value with no tab after it fails the whole parse.
            return false;
        }
        values.emplace_back(body.substr(k, tab - k));
        ++taken;
        next = tab + 1;
        if (taken >= valuesCount || next >= body.size()) {
            return true;
        }
        k = next;
    }
}

void ParseCompDataFrame(std::string_view body, uint16_t connection, const CompRecordHandler& handler) {
    size_t i = 0;
    while (i < body.size()) {
        CompTextRecord record;
        size_t d1 = 0;
        size_t a1 = 0;
        size_t d2 = 0;
        size_t a2 = 0;
        // The header is found by character class: the device name runs up to the first digit, the
        // number up to the next letter, the parameter name up to the next digit, and the count up
        // to the next letter. A body that breaks this pattern ends parsing.
        if (!FindDigit(body, i, d1) || !FindAlpha(body, d1, a1) || !FindDigit(body, a1, d2) ||
            !FindAlpha(body, d2, a2)) {
            return;
        }
        record.DevName = body.substr(i, d1 - i);
        record.DevNumber = LeadingNumber(body.substr(d1, a1 - d1));
        record.ParamName = body.substr(a1, d2 - a1);
        record.ValuesCount = LeadingNumber(body.substr(d2, a2 - d2));
        record.TypeLetter.assign(1, body[a2]);
        i = a2 + 1;
        if (record.TypeLetter[0] == 'b') {
            ParseByteValue(body, record.ValuesCount, i, i, record.Values);
        } else if (i == body.size() || !ParseTextValues(body, record.ValuesCount, i, i, record.Values)) {
            return;
        }
        // The count is lowered to the values actually read. For example, a declared 5 with only 3
        // tab-ended values before the body ends becomes 3.
        if (static_cast<int>(record.Values.size()) < record.ValuesCount) {
            record.ValuesCount = static_cast<int>(record.Values.size());
        }
        // Each entry is handled as soon as it is parsed, so entries before a malformed one are
        // already applied.
        handler(record, connection);
    }
}
