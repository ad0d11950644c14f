// The text-entry parser against any frame body a PC may send, together with the text conversions that
// received names and values go through. Text entries it accepts are sent back out and parse the same.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "protocol/CompTextRecord.h"
#include "base/TextUtils.h"
#include "protocol/TextCadr.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool HasControlByte(const std::string& text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    static TextCadr cadr;
    ParseCompDataFrame(body, 1, [&](const CompTextRecord& record, uint16_t connection) {
        FUZZ_CHECK(connection == 1);
        FUZZ_CHECK(record.TypeLetter.size() == 1 && IsLetter(record.TypeLetter[0]));
        FUZZ_CHECK(!record.ParamName.empty() && IsLetter(record.ParamName[0]));
        for (char c : record.DevName + record.ParamName) {
            FUZZ_CHECK(!IsDigit(c));
        }
        FUZZ_CHECK(record.DevNumber >= 0 && record.ValuesCount >= 0);
        FUZZ_CHECK(!record.Values.empty());
        FUZZ_CHECK(static_cast<size_t>(record.ValuesCount) <= record.Values.size() ||
                   (record.ValuesCount == 0 && record.Values.size() == 1));

        // What the front panel and the hex paths make of received texts.
        char display[64];
        Utf8ToDisplay(record.DevName.c_str(), display, sizeof display);
        FUZZ_CHECK(std::strlen(display) < sizeof display);
        std::string converted;
        Utf8ToDisplayString(converted, record.ParamName.c_str());
        std::string bytes;
        HexToBytes(bytes, record.Values[0], record.Values[0].size(), 0);
        FUZZ_CHECK(bytes.size() <= record.Values[0].size() / 2);

        // A plain text entry goes out again as it came in.
        const char type = record.TypeLetter[0];
        // A count of 0 still takes one value, which goes out again only when it is empty.
        const bool countMatches = static_cast<size_t>(record.ValuesCount) == record.Values.size() ||
                                  (record.ValuesCount == 0 && record.Values[0].empty());
        if (type == 'b' || type == 'F' || !countMatches || record.Values.size() > kTextCadrValueCapacity ||
            HasControlByte(record.DevName) || HasControlByte(record.ParamName)) {
            return;
        }
        for (const std::string& value : record.Values) {
            if (HasControlByte(value)) {
                return;
            }
        }
        cadr.DevName = record.DevName;
        cadr.DevNumber = record.DevNumber;
        cadr.ParamName = record.ParamName;
        cadr.TypeLetter = record.TypeLetter;
        cadr.ValuesCount = 0;
        if (record.ValuesCount > 0) {
            for (const std::string& value : record.Values) {
                AddTextCadrValue(cadr, value);
            }
        }
        std::string wire;
        SerializeTextCadr(wire, cadr);
        int again = 0;
        ParseCompDataFrame(wire, 2, [&](const CompTextRecord& copy, uint16_t) {
            ++again;
            FUZZ_CHECK(copy.DevName == record.DevName && copy.DevNumber == record.DevNumber);
            FUZZ_CHECK(copy.ParamName == record.ParamName && copy.TypeLetter == record.TypeLetter);
            FUZZ_CHECK(copy.ValuesCount == record.ValuesCount && copy.Values == record.Values);
        });
        FUZZ_CHECK(again == 1);
    });
    return 0;
}
