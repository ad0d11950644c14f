// One block of queued values committed under each of its views, and the number texts of streams.
#include "protocol/StreamFanOut.h"

#include <cstdio>

bool AddFannedStream(TextCadrTable& table, const std::vector<StreamView>& views, uint16_t highestCount,
                     std::string_view typeLetter, const std::function<void(TextCadr&)>& fill) {
    const uint32_t count = table.CadrCount();
    if (count > highestCount || count + views.size() > kTextCadrCapacity) {
        return false;
    }
    TextCadr& first = NextTextCadr(table);
    if (views.empty()) {
        NameTextCadr(first, "", 0, "", typeLetter);
        fill(first);
        // Entries beyond the frame keep no values, so the next adder starts from an empty one.
        first.ValuesCount = 0;
        return true;
    }
    NameTextCadr(first, views.front().devName, views.front().devNumber, views.front().paramName, typeLetter);
    fill(first);
    IncTextCadrCount(table);
    for (size_t i = 1; i < views.size(); ++i) {
        const TextCadr& last = table.Cadr(table.CadrCount() - 1u);
        TextCadr& copy = NextTextCadr(table);
        CopyTextCadr(last, copy);
        copy.DevName = views[i].devName;
        copy.DevNumber = views[i].devNumber;
        copy.ParamName = views[i].paramName;
        IncTextCadrCount(table);
    }
    return true;
}

std::string FormatStreamReal(double value, int decimals) {
    char text[352];  // room for the largest double in fixed notation
    std::snprintf(text, sizeof(text), "%1.*f", decimals, value);
    return text;
}

std::string FormatStreamInt(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return text;
}
