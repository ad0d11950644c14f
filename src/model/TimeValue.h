// A duration or moment in hundredths of a second, the time unit of methods and programmes.
#pragma once

#include <cstdint>

// A duration or moment in hundredths of a second.
class TimeValue {
public:
    TimeValue() = default;
    explicit TimeValue(uint32_t count) : count_(count) {}

    void Set(uint32_t count) { count_ = count; }
    uint32_t Get() const { return count_; }

    uint32_t GetSecondsOfMinute() const { return (count_ % 6000) / 100; }
    uint32_t GetValueInSecondsOnly() const { return count_ / 100; }
    uint32_t GetMinutes() const { return count_ / 6000; }
    float GetValueInMinutes() const { return static_cast<float>(count_) / 6000.0f; }
    float GetValueInSeconds() const { return static_cast<float>(count_) / 100.0f; }

private:
    uint32_t count_ = 0;
};
