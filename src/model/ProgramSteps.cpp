// The programme steps' values and rates stored in fixed point.
#include "model/ProgramSteps.h"

#include <cmath>

#include "base/NumberConversion.h"

// The products are formed in single precision on purpose: 0.29 x 100 must become 29.0 before the truncation,
// and 36.6 x 100 must become 3659.99976 (stored 3659), as every reader of the stored values expects.

void IsoTherm::SetValue(float degrees) {
    float product = degrees * 100.0f;
    value = model::TruncThroughUint32(product);
}

void IsoTherm::SetRate(float degreesPerMinute) {
    float product = degreesPerMinute * 100.0f;
    rate = model::TruncToInt32(product);
}

void IsoBar::SetValue(float v) { value = std::isnan(v) ? 0.0f : model::SaturateToFloat(v); }

int32_t IsoBar::GetValueTenths() const {
    double widened = static_cast<double>(value);
    return model::TruncToInt32((widened + 0.05) * 10.0);
}

void IsoBar::SetRate(float unitsPerMinute) {
    float product = unitsPerMinute * 10.0f;
    rate = model::TruncThroughUint32(product);
}
