// The display's code page (CP866) and UTF-8 conversions, hex text and the scanning helpers of the link and
// the front panel.
#include "base/TextUtils.h"

#include <climits>
#include <cstdio>

namespace {

// The code points of CP866 0x80 to 0xFF, one row of sixteen per line.
constexpr char32_t kCp866Upper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

constexpr char kUnknown = '?';

// Code points below 0x80 pass through unchanged, control characters included; the others are found
// by a linear search of the 128-entry table, and one not there becomes '?' (U+FFFD included).
char ToCp866(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<char>(cp);
    }
    for (size_t i = 0; i < 128; ++i) {
        if (kCp866Upper[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return kUnknown;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the character at text[i] and moves i past it; a sequence that is not valid UTF-8 gives U+FFFD and
// moves past its longest valid-looking prefix. Never reads past the terminating zero.
char32_t NextCodePoint(const unsigned char* text, size_t& i) {
    const unsigned char lead = text[i++];
    if (lead < 0x80) {
        return lead;
    }
    // more counts the continuation bytes still to read; low and high bound only the first of them,
    // the byte where overlong forms, surrogates and values past U+10FFFF show.
    size_t more = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        // With F0, a second byte under 0x90 would be an overlong four-byte form; with F4, one
        // above 0x8F would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF start no valid sequence, and only the lead has been
        // consumed.
        return 0xFFFD;
    }
    for (size_t k = 0; k < more; ++k) {
        // The terminating zero never fits as a continuation byte, so decoding stops in front of
        // it.
        const unsigned char b = text[i];
        const bool fits = k == 0 ? (b >= low && b <= high) : IsContinuation(b);
        if (!fits) {
            // The offending byte is not consumed and is decoded on its own next, so C3 41 gives
            // U+FFFD and then 'A'.
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace

// Bytes below 0x80 are their own code point; the upper half comes from the table.
char32_t DisplayCodePoint(uint8_t byte) { return byte < 0x80 ? char32_t{byte} : kCp866Upper[byte - 0x80]; }

// Writes one to four bytes, by the size of the code point: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string DisplayToUtf8(std::string_view bytes) {
    std::string out;
    // This is only a first guess, because the table's upper-half characters take two or three
    // bytes each and the string may still grow.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        AppendUtf8(out, DisplayCodePoint(static_cast<uint8_t>(c)));
    }
    return out;
}

namespace {

// Each decoded code point is mapped to a display byte and fed to put, until the terminating zero
// or until put answers false.
template <typename Put>
void ConvertToDisplay(const char* text, Put put) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (bytes[i] != 0) {
        if (!put(ToCp866(NextCodePoint(bytes, i)))) {
            return;
        }
    }
}

// Answers -1 for any character that is not a hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Leaves at untouched when no byte from start on passes pred; a start past the end finds nothing.
template <typename Pred>
bool FindFirst(std::string_view text, size_t start, size_t& at, Pred pred) {
    for (size_t i = start; i < text.size(); ++i) {
        if (pred(static_cast<unsigned char>(text[i]))) {
            at = i;
            return true;
        }
    }
    return false;
}

// Writes the high nibble first, with digits choosing the case, so 0x0A gives "0a" or "0A".
std::string& BytesToHex(std::string& out, const uint8_t* bytes, size_t count, const char* digits) {
    out.clear();
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

// Keeps room for the terminator: with outSize 4, at most three display bytes are written and then
// '\0', and the rest of the text is dropped. The answer is always 0, and outSize 0 writes nothing.
int Utf8ToDisplay(const char* text, char* out, size_t outSize) {
    if (outSize == 0) {
        return 0;
    }
    size_t pos = 0;
    ConvertToDisplay(text, [&](char c) {
        if (pos + 1 >= outSize) {
            return false;
        }
        out[pos++] = c;
        return true;
    });
    out[pos] = '\0';
    return 0;
}

// The '\0' goes into the string itself, so its size counts the terminator and "ab" gives size 3.
std::string& Utf8ToDisplayString(std::string& out, const char* text) {
    out.clear();
    ConvertToDisplay(text, [&](char c) {
        out += c;
        return true;
    });
    out += '\0';
    return out;
}

// count is an end position in text, not a number of bytes, and an odd count gives an empty result:
// "0A1B" with count 4 and start 0 gives the bytes 0x0A and 0x1B.
std::string& HexToBytes(std::string& out, std::string_view text, size_t count, size_t start) {
    out.clear();
    if (count % 2 != 0) {
        return out;
    }
    auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
    unsigned value = 0;
    for (size_t k = start; k < count && k < text.size(); k += 2) {
        const int high = HexDigit(at(k));
        if (high >= 0) {
            value = static_cast<unsigned>(high) * 16;
        }
        const int low = HexDigit(at(k + 1));
        if (low >= 0) {
            value += static_cast<unsigned>(low);
        }
        value &= 0xFF;
        out += static_cast<char>(value);
    }
    return out;
}

// Because count is a uint8_t, one call converts at most 255 bytes.
std::string& BytesToHexLower(std::string& out, const uint8_t* bytes, uint8_t count) {
    return BytesToHex(out, bytes, count, "0123456789abcdef");
}

std::string& BytesToHexUpper(std::string& out, const uint8_t* bytes, uint32_t count) {
    return BytesToHex(out, bytes, count, "0123456789ABCDEF");
}

// Finds ASCII digits only.
bool FindDigit(std::string_view text, size_t start, size_t& at) {
    return FindFirst(text, start, at, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool FindAlpha(std::string_view text, size_t start, size_t& at) {
    return FindFirst(text, start, at, [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool FindTab(std::string_view text, size_t start, size_t& at) {
    return FindFirst(text, start, at, [](unsigned char c) { return c == '\t'; });
}

// Skips leading blanks and \t to \r, takes one optional sign, then reads digits up to the first
// other character; no digits gives 0, and "  +12abc" gives 12.
int LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Counted as a negative number, whose range reaches one further.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Saturates instead of overflowing: "-2147483649" stops at the limit 2147483648 and
        // returns INT_MIN, and "99999999999" returns INT_MAX.
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// Bytes below 0x20 and 0x7F turn into blanks, while bytes from 0x80 up stay, so UTF-8 text keeps
// its characters.
std::string& AssignWithoutControlBytes(std::string& target, std::string_view text) {
    target.assign(text);
    for (char& c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return target;
}

// Cuts no character in two by stepping back from text[maxBytes] over continuation bytes: "aé" (61
// C3 A9) with maxBytes 2 gives 1.
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    size_t n = maxBytes;
    while (n > 0 && IsContinuation(static_cast<unsigned char>(text[n]))) {
        --n;
    }
    return n;
}

// Refuses the empty name, "." and "..", and any name that holds a slash or a backslash, so the
// accepted name has no directory part.
bool IsBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

std::string FormatWithNumber(const char* format, const std::string& text, int number) {
    // Measure first: a language text may be of any length.
    const int length = std::snprintf(nullptr, 0, format, text.c_str(), number);
    // A negative length means snprintf failed, and an empty result also gives the empty string.
    if (length <= 0) {
        return {};
    }
    // Adds one byte for the terminator that snprintf writes, which the resize then drops.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, text.c_str(), number);
    out.resize(static_cast<size_t>(length));
    return out;
}
