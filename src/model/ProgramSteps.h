// The steps of temperature and pressure programmes, in the fixed-point units the methods keep.
#pragma once

#include <cstdint>

#include "model/TimeValue.h"

// One step of a temperature programme: value and rate in hundredths of a degree (per minute).
class IsoTherm {
public:
    void SetValue(float degrees);
    float GetValue() const { return static_cast<float>(value) / 100.0f; }
    int32_t GetValueTenths() const { return value / 10; }
    TimeValue& GetTime() { return time; }
    const TimeValue& GetTime() const { return time; }
    void SetRate(float degreesPerMinute);
    float GetRate() const { return static_cast<float>(rate) / 100.0f; }
    int32_t GetRateTenths() const { return rate / 10; }

private:
    int32_t value = 0;
    TimeValue time;
    int32_t rate = 0;
};

// One step of a pressure or flow programme: the value as a float, the rate in tenths of a unit per minute.
class IsoBar {
public:
    // A value computed from others (a split line's sum) can pass the float range: the step keeps the largest
    // float of its sign instead of infinity, and 0 instead of NaN, so no set point sent to a board is either.
    void SetValue(float v);
    float GetValue() const { return value; }
    int32_t GetValueTenths() const;
    TimeValue& GetTime() { return time; }
    const TimeValue& GetTime() const { return time; }
    void SetRate(float unitsPerMinute);
    float GetRate() const { return static_cast<float>(rate) / 10.0f; }
    int32_t GetRateRaw() const { return rate; }

private:
    float value = 0.0f;
    TimeValue time;
    int32_t rate = 0;
};

// One timed step of a valve-switching programme.
class Switching {
public:
    TimeValue& GetTime() { return time; }
    const TimeValue& GetTime() const { return time; }
    uint8_t GetPosition() const { return position; }
    void SetPosition(uint8_t p) { position = p; }
    uint8_t IsEnabled() const { return enabled; }
    void SetEnabled(uint8_t e) { enabled = e; }

private:
    TimeValue time;
    uint8_t position = 0;
    uint8_t enabled = 1;
};
