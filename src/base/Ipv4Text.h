// IPv4 addresses and masks between dotted-quad text and numbers, strict enough for the network settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An IPv4 address or mask as text and as a number (the first byte of the text in bits 24-31).

// Strictly four decimal numbers 0-255 joined by dots, without signs, blanks or leading zeros (which other
// parsers read as octal). False, with `value` unchanged, for anything else.
bool ParseDottedQuad(std::string_view text, uint32_t& value);

// "%d.%d.%d.%d" of the four bytes.
std::string FormatDottedQuad(uint32_t value);
