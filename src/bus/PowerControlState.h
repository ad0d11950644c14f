// What one power module's heater control keeps from step to step.
#pragma once

#include <array>
#include <cstdint>

// What the heater control of one power module remembers from step to step. Each board keeps its own set, so
// heater channel n of a second board never disturbs the integrals and timers of the first.
struct PowerControlState {
    static constexpr uint8_t kPidChannels = 14;
    static constexpr uint8_t kControllerChannels = 7;

    // Controller routines A and B, per heater channel.
    std::array<int32_t, kPidChannels> prevError{};
    std::array<int32_t, kPidChannels> prevError2{};
    std::array<int32_t, kPidChannels> integral{};
    std::array<int32_t, kPidChannels> prevEffError{};
    std::array<int32_t, kPidChannels> saturationTime{};  // hundredths of a second
    std::array<uint16_t, kPidChannels> fullPowerCount{};
    std::array<int32_t, kPidChannels> fullPowerStart{};  // m°
    uint8_t pidUsed = 0;

    // Column, vaporizer and detector heaters.
    std::array<int32_t, kControllerChannels> lastSetPoint{-4000, -4000, -4000, -4000, -4000, -4000, -4000};
    float lastColumnSetPoint = 25.0f;
    uint32_t columnCoolTime = 0;   // seconds in cooling state 2 before it is forced on
    uint32_t coolStateTime = 0;    // clock second of the last cooling state change
    uint32_t lastSampleSecond = 0; // clock second of the last column ring sample
    uint8_t fastHeat = 0;
    uint8_t lowered = 0;           // the column set point went down under a cooling-speed limit
};
