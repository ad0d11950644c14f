/*
 * Tests the text helpers. Utf8ToDisplay maps UTF-8 to CP866 and writes '?' for anything unmappable
 * or malformed, one per bad byte. It never reads past the terminating zero or writes past the
 * given size. The tests also cover its string form, hex packing and unpacking, the first-character
 * finders, control-byte blanking, saturating leading-number parsing and the reverse
 * display-to-UTF-8 table.
 */
#include "base/TextUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

// Converts into a 64-byte stack buffer and expects a 0 return for every case, so each case in the
// table must fit in 63 bytes.
std::string Display(const std::string& utf8) {
    char out[64];
    EXPECT_EQ(Utf8ToDisplay(utf8.c_str(), out, sizeof out), 0);
    return out;
}

}  // namespace

TEST(Utf8ToDisplayTest, ConvertsToCp866) {
    struct Case {
        const char* utf8;
        std::string cp866;
    };
    const Case cases[] = {
        {"Hello, 7-12 %d", "Hello, 7-12 %d"},
        {"А", "\x80"},  // U+0410
        {"Я", "\x9F"},
        {"а", "\xA0"},
        {"п", "\xAF"},
        {"р", "\xE0"},  // U+0440
        {"я", "\xEF"},  // U+044F
        {"Ё", "\xF0"},
        {"ё", "\xF1"},
        {"Темп. 25°C", "\x92\xA5\xAC\xAF. 25\xF8" "C"},
        {"№ ─ ■", "\xFC \xC4 \xFE"},
        // What CP866 cannot show, and what is not UTF-8, becomes '?'.
        {"€ Ѐ Ђ 😀", "? ? ? ?"},
        {"\xD0" "A", "?A"},
        {"\x80\xBF", "??"},
        {"\xC0\x80", "??"},          // overlong
        {"\xE0\x80\x80", "???"},     // overlong
        {"\xED\xA0\x80", "???"},     // surrogate
        {"\xE2\x94" "x", "?x"},      // cut three-byte sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Display(c.utf8), c.cp866) << c.utf8;
    }
}

TEST(Utf8ToDisplayTest, NeverReadsPastTheTextNorWritesPastTheBuffer) {
    // Exactly sized heap copies: the address sanitizer reports any read beyond the terminating zero.
    for (const char* text : {"\xD0", "\xE2\x94", "\xF0\x9F\x98"}) {
        const size_t size = std::strlen(text) + 1;
        auto copy = std::make_unique<char[]>(size);
        std::memcpy(copy.get(), text, size);
        auto out = std::make_unique<char[]>(size);
        Utf8ToDisplay(copy.get(), out.get(), size);
        EXPECT_STREQ(out.get(), "?");
    }
    char small[4] = {'x', 'x', 'x', 'x'};
    // Only three bytes of text plus the zero fit in 4 bytes, so just the first three letters are
    // converted.
    Utf8ToDisplay("Привет", small, sizeof small);
    EXPECT_STREQ(small, "\x8F\xE0\xA8");
    // With size 1, only the terminating zero is written.
    Utf8ToDisplay("abc", small, 1);
    EXPECT_STREQ(small, "");
}

TEST(Utf8ToDisplayTest, StringFormEndsInAZeroCharacter) {
    std::string out = "old";
    // The previous contents are replaced, and the terminating zero stays as the last character of
    // the string.
    EXPECT_EQ(Utf8ToDisplayString(out, ""), std::string(1, '\0'));
    EXPECT_EQ(Utf8ToDisplayString(out, "Ок"), std::string("\x8E\xAA\0", 3));
}

TEST(HexToBytesTest, PairsBecomeBytes) {
    struct Case {
        const char* text;
        size_t count;
        size_t start;
        std::string bytes;
    };
    const Case cases[] = {
        {"3F80", 4, 0, "\x3F\x80"},
        {"3f80", 4, 0, "\x3F\x80"},
        {"3F80", 3, 0, ""},
        {"3F80", 4, 2, "\x80"},
        {"00FF", 4, 0, std::string("\x00\xFF", 2)},
        // A non-digit keeps what was built: low place adds nothing, high place keeps the previous byte.
        {"3G", 2, 0, "\x30"},
        {"12G3", 4, 0, "\x12\x15"},
        // A count beyond the text reads nothing past it.
        {"3F8", 4, 0, "\x3F\x80"},
        {"", 8, 0, ""},
    };
    for (const Case& c : cases) {
        // Each call starts from "old", so the expected bytes show that HexToBytes replaces the
        // string rather than appending to it.
        std::string out = "old";
        EXPECT_EQ(HexToBytes(out, c.text, c.count, c.start), c.bytes) << c.text << " " << c.count;
    }
}

TEST(BytesToHexTest, TwoDigitsPerByte) {
    const uint8_t bytes[] = {0x0A, 0xFF};
    std::string out = "old";
    EXPECT_EQ(BytesToHexUpper(out, bytes, 2), "0AFF");
    EXPECT_EQ(BytesToHexLower(out, bytes, 2), "0aff");
    EXPECT_EQ(BytesToHexLower(out, bytes, 0), "");
}

// When nothing is found, the finders return false and leave at unchanged (99 here). A start past
// the end also returns false.
TEST(FindCharactersTest, FindsTheFirstOfItsKind) {
    size_t at = 99;
    EXPECT_FALSE(FindDigit("Vap", 0, at));
    EXPECT_EQ(at, 99u);
    EXPECT_TRUE(FindDigit("Vap12", 0, at));
    EXPECT_EQ(at, 3u);
    EXPECT_TRUE(FindDigit("Vap12", 4, at));
    EXPECT_EQ(at, 4u);
    EXPECT_FALSE(FindDigit("Vap12", 9, at));
    // Bytes of UTF-8 text are not letters.
    EXPECT_TRUE(FindAlpha("12\xD0\x90z", 0, at));
    EXPECT_EQ(at, 4u);
    EXPECT_FALSE(FindAlpha("12 \xD0\x90", 0, at));
    EXPECT_TRUE(FindTab("a\tb\t", 2, at));
    EXPECT_EQ(at, 3u);
    EXPECT_FALSE(FindTab("ab", 0, at));
}

TEST(TextUtilsTest, ControlBytesBecomeSpaces) {
    const std::string dirty("A\tB\r\nC\x7F" "D", 8);
    // Tab, CR, LF and DEL each become one space, so the 8 input bytes give 8 output bytes.
    EXPECT_EQ(WithoutControlBytes(dirty), "A B  C D");
    EXPECT_EQ(WithoutControlBytes(std::string("x\0y", 3)), "x y");
    // Bytes of UTF-8 sequences are not control bytes.
    EXPECT_EQ(WithoutControlBytes("\xD0\x9A\xD0\xBE"), "\xD0\x9A\xD0\xBE");
}

// Skips leading whitespace, takes one optional sign, then reads digits up to the first non-digit.
// An empty, sign-only or non-numeric start gives 0, and any overflow saturates to INT_MAX or
// INT_MIN.
TEST(TextUtilsTest, LeadingNumberReadsLikeAtoiButSaturates) {
    struct Case {
        std::string_view text;
        int expected;
    };
    const Case cases[] = {
        {"12", 12},          {"  -35x", -35},        {"+7", 7},
        {"35.5", 35},        {"abc", 0},             {"", 0},
        {"-", 0},            {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},           {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},          {"\t\n 4", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.expected) << c.text;
    }
    // The view ends before the digits that follow in memory.
    EXPECT_EQ(LeadingNumber(std::string_view("123456", 2)), 12);
}

TEST(DisplayToUtf8Test, EveryDisplayByteComesBackThroughTheForwardTable) {
    std::string all;
    // Round-trips every display byte from 0x20 to 0xFF except 0x7F, so each of them must have an
    // entry in both tables.
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b != 0x7F) {
            all += static_cast<char>(b);
        }
    }
    const std::string utf8 = DisplayToUtf8(all);
    std::string back;
    Utf8ToDisplayString(back, utf8.c_str());
    // Drops the zero character that the string form adds at the end.
    back.pop_back();
    EXPECT_EQ(back, all);
    EXPECT_EQ(DisplayToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2 1"), "Привет 1");
}
