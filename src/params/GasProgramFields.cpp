// Reading and writing one field of a pressure or flow programme step.
#include "params/GasProgramFields.h"

#include <algorithm>
#include <limits>

#include "base/NumberConversion.h"
#include "model/ProgramSteps.h"

namespace gasfields {

std::optional<float> ScaledFloat(const ParamValue& value, double scale) {
    const std::optional<double> real = value.GetReal();
    if (!real) {
        return std::nullopt;
    }
    // Scaling in double first lets a product past the float range saturate; e.g. 2.5 with scale 60
    // gives 150.0f.
    return model::SaturateToFloat(*real * scale);
}

uint16_t StepCount(const ParamValue& value) {
    // The clamp runs on int32 before the cast, so -5 gives 0 and 70000 gives 65535 instead of
    // wrapping.
    return static_cast<uint16_t>(std::clamp<int32_t>(value.GetInt(), 0, 0xFFFF));
}

void WriteStepField(IsoBar& step, uint32_t field, const ParamValue& value, double scale) {
    // Time ignores `scale`.
    if (field == kFieldTime) {
        SetTimeInMinutes(step.GetTime(), value);
        return;
    }
    const std::optional<float> v = ScaledFloat(value, scale);
    if (!v) {
        return;
    }
    // Any field number other than value and time is written as the rate.
    if (field == kFieldValue) {
        step.SetValue(*v);
    } else {
        step.SetRate(*v);
    }
}

}  // namespace gasfields
