// The clamped float-to-integer conversions of stored values and converter codes, so no stored field meets
// an undefined conversion.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Float-to-integer conversions of stored values. A float is clamped into the target's range first (NaN
// gives 0): converting an out-of-range float is undefined in C++, and the instrument must not depend on
// what one compiler happens to do.
namespace model {

// Truncates toward zero into [INT32_MIN, INT32_MAX].
inline int32_t TruncToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(v);
}

// Truncates toward zero into [INT64_MIN / 2, INT64_MAX / 2]: wide enough for every stored field.
inline int64_t TruncToInt64(double v) {
    constexpr double kLimit = 4.0e18;
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= -kLimit) {
        return static_cast<int64_t>(-kLimit);
    }
    if (v >= kLimit) {
        return static_cast<int64_t>(kLimit);
    }
    return static_cast<int64_t>(v);
}

// Truncates toward zero into [0, maxValue], for unsigned stored fields and codes: a negative value or NaN
// gives 0, so a bad set point never becomes a huge unsigned word.
inline uint32_t TruncToUint32(double v, uint32_t maxValue = std::numeric_limits<uint32_t>::max()) {
    if (std::isnan(v) || v <= 0.0) {
        return 0;
    }
    if (v >= static_cast<double>(maxValue)) {
        return maxValue;
    }
    return static_cast<uint32_t>(v);
}

// A double brought into the float range: past an end it stays at the largest float of that sign, where a plain
// conversion would be undefined and in practice gives infinity. NaN stays NaN, for the caller to refuse.
inline float SaturateToFloat(double v) {
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kFloatMax, kFloatMax));
}

// Full scale of the 18-bit converters the boards and the signals board drive.
constexpr uint32_t kDacFullScale = 262143;

// A converter code from a computed value: clamped in floating point to 0..262143 before the conversion.
inline uint32_t TruncToDacCode(double v) { return TruncToUint32(v, kDacFullScale); }

// The stored-field conversion through an unsigned word: values below 2^31 (negative ones included) are
// truncated as signed, values from 2^31 up to 2^32 keep their bit pattern and read back negative. Beyond
// 2^32 the word saturates.
inline int32_t TruncThroughUint32(float v) {
    int64_t wide = TruncToInt64(v);
    if (wide < std::numeric_limits<int32_t>::min()) {
        wide = std::numeric_limits<int32_t>::min();
    }
    if (wide > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        wide = std::numeric_limits<uint32_t>::max();
    }
    return static_cast<int32_t>(static_cast<uint32_t>(wide));
}

// A 64-bit intermediate brought into a narrower signed range: past an end it stays at that end, where a plain
// conversion would wrap and turn a large term into its opposite.
inline int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
inline int16_t SaturateToInt16(int64_t v) {
    return static_cast<int16_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

}  // namespace model
