// A parameter value's number forms, times in minutes and the formatting of parameter texts.
#include "params/ParamValue.h"

#include <cmath>
#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/NumberConversion.h"
#include "base/TextUtils.h"

namespace {

// 100000 minutes is the largest time a value can ask for; MinutesToTimeCount stores any larger
// finite number as kMaxTimeCount.
constexpr double kMaxMinutes = 100000.0;
constexpr uint32_t kMaxTimeCount = 600000000;  // 100000 minutes in hundredths

}  // namespace

int32_t ParamValue::GetInt() const { return isByte ? GetByte() : LeadingNumber(text); }

// Both forms end here: a byte value is returned as its number, and a text is parsed by strtod from
// its start.
std::optional<double> ParamValue::GetReal() const {
    if (isByte) {
        return GetByte();
    }
    // The string keeps its terminating zero, so the parse ends inside the value.
    const double v = std::strtod(text.c_str(), nullptr);
    // Rejects "inf" and "nan" as well as an overflowing text, since strtod returns an infinite
    // HUGE_VAL for that.
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<float> ParamValue::GetFloat() const {
    const std::optional<double> real = GetReal();
    return real ? std::optional<float>(model::SaturateToFloat(*real)) : std::nullopt;
}

std::optional<uint32_t> MinutesToTimeCount(const ParamValue& value) {
    const std::optional<double> minutes = value.GetReal();
    if (!minutes) {
        return std::nullopt;
    }
    if (*minutes > kMaxMinutes) {
        return kMaxTimeCount;
    }
    // Worked case: 1.5 min gives (1.5 + 0.005) x 100 = 150.5, truncated to 150, times 60 = 9000
    // hundredths. The 0.005 keeps a parse such as 1.499999 at 150 and not 149.
    return model::TruncToUint32((*minutes + 0.005) * 100.0) * 60;
}

void SetTimeInMinutes(TimeValue& time, const ParamValue& value) {
    if (const std::optional<uint32_t> count = MinutesToTimeCount(value)) {
        time.Set(*count);
    }
}

std::string& FormatTimeInMinutes(std::string& out, const TimeValue& time) {
    return FormatParam(out, "%g", static_cast<double>(time.GetValueInMinutes()));
}

std::string& FormatParam(std::string& out, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length it would have written, so a longer text is cut to the 255
    // characters the buffer holds. A negative return, an encoding error, leaves `out` empty.
    out.assign(text, length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
    return out;
}
