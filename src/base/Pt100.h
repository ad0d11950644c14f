// The temperature of a Pt100 sensor from its resistance, by the reference table, for the boards' readings.
#pragma once

#include <cstdint>

// The temperature in °C of a Pt100 sensor whose resistance is `milliohms`, interpolated in the 10 °C table
// from -200 °C to +600 °C. Below the table the first segment is extended; at and above the +600 °C point the
// answer is 600 °C, the end of the sensor's range.
float SensorCodeToTemperature(uint32_t milliohms);

// The table itself: kPt100Points resistances in milliohms, the first at kPt100FirstDegrees, kPt100StepDegrees
// apart.
constexpr int kPt100Points = 81;
constexpr int kPt100FirstDegrees = -200;
constexpr int kPt100StepDegrees = 10;
extern const uint32_t kPt100Milliohms[kPt100Points];
