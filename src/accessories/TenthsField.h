// Values in whole units kept as tenths in an accessory's narrow field, clamped as the device does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/NumberConversion.h"

// A value in whole units as the tenths an accessory keeps in a narrow field: taken in single precision, the
// fraction of a tenth dropped, and a value beyond the field held at its nearer end (NaN gives 0). The field's
// width is a limit, not a wrap: 7000.0 in a 16-bit field must not come back as 446.4.
template <typename Field>
Field ClampedTenths(float value) {
    const int64_t tenths = model::TruncToInt64(value * 10.0f);
    return static_cast<Field>(std::clamp<int64_t>(tenths, std::numeric_limits<Field>::min(),
                                                   std::numeric_limits<Field>::max()));
}
