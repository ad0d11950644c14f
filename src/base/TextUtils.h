// Text helpers shared by the link and the front panel: code page conversion, hex digits, number scanning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text helpers of the link and of the front panel.

// Converts zero-terminated UTF-8 text to the display's code page CP866 into `out` (room for `outSize` bytes,
// the terminating zero included; a longer text is cut). What CP866 cannot show becomes '?'. Returns 0.
int Utf8ToDisplay(const char* text, char* out, size_t outSize);

// The same conversion into `out` (its old content replaced), followed by one zero character. Returns `out`.
std::string& Utf8ToDisplayString(std::string& out, const char* text);

// The reverse: display bytes (CP866) as UTF-8 text, for showing the display on a terminal.
std::string DisplayToUtf8(std::string_view bytes);
// The code point of one CP866 byte.
char32_t DisplayCodePoint(uint8_t byte);
// One code point as UTF-8, appended to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// The bytes of the hex digit pairs of text[start, count) into `out` (replaced); empty when `count` is odd.
// A non-digit keeps the value built so far: in the high place the previous byte's, in the low place nothing
// is added. Characters past the end of the text count as non-digits.
std::string& HexToBytes(std::string& out, std::string_view text, size_t count, size_t start);

// Two hex digits per byte into `out` (replaced): "%2.2x" and "%2.2X".
std::string& BytesToHexLower(std::string& out, const uint8_t* bytes, uint8_t count);
std::string& BytesToHexUpper(std::string& out, const uint8_t* bytes, uint32_t count);

// The index of the first decimal digit, letter (ASCII; bytes 0x80 and above are neither) or TAB at or after
// `start` into `at`. False, with `at` unchanged, when there is none.
bool FindDigit(std::string_view text, size_t start, size_t& at);
bool FindAlpha(std::string_view text, size_t start, size_t& at);
bool FindTab(std::string_view text, size_t start, size_t& at);

// The decimal integer at the start of `text` as atoi reads it (leading white space, an optional sign, the
// digits up to the first other character; 0 when there are none), but saturating at INT_MIN and INT_MAX
// instead of overflowing, and never reading past the view.
int LeadingNumber(std::string_view text);

// Text from outside (PC, panel, file, accessory) as it is stored: every control byte (NUL to 0x1F and DEL)
// becomes a space, so a stored name can never inject a line into an INI file or an entry into a PC frame.
std::string& AssignWithoutControlBytes(std::string& target, std::string_view text);
inline std::string WithoutControlBytes(std::string_view text) {
    std::string clean;
    return AssignWithoutControlBytes(clean, text);
}

// The length of the longest start of `text` within `maxBytes` that does not end inside a UTF-8 character.
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes);

// True for a name that may become a file name inside a known directory: not empty, not "." or "..", and
// without '/' or '\\', so it can never reach outside that directory.
bool IsBareFileName(std::string_view name);

// `format` with one "%s" for `text` and one "%d" for `number`, as element names are built ("%s-%d").
std::string FormatWithNumber(const char* format, const std::string& text, int number);
