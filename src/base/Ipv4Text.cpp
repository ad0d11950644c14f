// Parsing and formatting of IPv4 addresses as dotted quads.
#include "base/Ipv4Text.h"

#include <cstdio>

bool ParseDottedQuad(std::string_view text, uint32_t& value) {
    uint32_t result = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') {
                return false;
            }
            ++at;
        }
        const size_t start = at;
        uint32_t number = 0;
        // Each part takes at most three digits: "1234.0.0.0" stops after "123" and then fails on
        // the "4" where a dot is wanted.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
            number = number * 10 + static_cast<uint32_t>(text[at] - '0');
            ++at;
        }
        const size_t digits = at - start;
        // A lone "0" is allowed, but "01" is refused.
        if (digits == 0 || number > 255 || (digits > 1 && text[start] == '0')) {
            return false;
        }
        result = (result << 8) | number;
    }
    if (at != text.size()) {
        return false;
    }
    value = result;
    return true;
}

std::string FormatDottedQuad(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (value >> 24) & 0xFFu, (value >> 16) & 0xFFu, (value >> 8) & 0xFFu,
                  value & 0xFFu);
    return text;
}
