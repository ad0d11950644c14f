// The fields of a pressure or flow programme step as the gas channel and regulator tables share them.
#pragma once

#include <cstdint>
#include <optional>

#include "params/ParamValue.h"

class IsoBar;

// What the gas channel and regulator tables share for one field of a pressure or flow programme step.
namespace gasfields {

constexpr uint32_t kFieldsPerStep = 3;  // value, time, rate
constexpr uint32_t kFieldValue = 0;
constexpr uint32_t kFieldTime = 1;
constexpr uint32_t kFieldRate = 2;
// Step counts are 16 bits wide, so the last step a programme can hold is one below.
constexpr uint32_t kMaxSteps = 0xFFFF;

// A real of the value for a float field, scaled first: kept within the float range (a double beyond it does
// not convert), nothing for "nan" and the like.
std::optional<float> ScaledFloat(const ParamValue& value, double scale = 1.0);

// A 16-bit step count from the text, saturating at both ends.
uint16_t StepCount(const ParamValue& value);

// Writes field `field` (value, time in minutes or rate) of the step; value and rate are multiplied by
// `scale`. A value that is no number leaves the step as it was.
void WriteStepField(IsoBar& step, uint32_t field, const ParamValue& value, double scale);

}  // namespace gasfields
