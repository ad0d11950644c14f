// The switching programmes of a valve or detector: positions over time, one programme per method slot.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "model/Element.h"
#include "model/ProgramSteps.h"

using SwitchingProgram = std::deque<Switching>;

// The switching programmes of a valve or detector: one programme per method slot, of which only slot 0 runs,
// the valve positions, the cursor over programme 0 and the valve's life counter.
class CSwitcher {
public:
    CSwitcher();

    uint8_t GetCurrentPosition() const { return CurrentPosition; }
    void SetCurrentPosition(uint8_t p) { CurrentPosition = p; }
    uint8_t GetHWPosition() const { return HWPosition; }
    void SetHWPosition(uint8_t p) { HWPosition = p; }
    uint8_t GetStartPosition() const { return StartPosition; }
    void SetStartPosition(uint8_t p) { StartPosition = p; }
    uint8_t GetNotRetToStartPos() const { return NotRetToStartPos; }
    void SetNotRetToStartPos(uint8_t v) { NotRetToStartPos = v; }

    // A two-position turn: 0 becomes 1, anything else 0.
    void Rotate() { CurrentPosition = CurrentPosition == 0 ? 1 : 0; }

    uint16_t GetSwitchingsCount(uint8_t n) const;
    uint16_t GetEnabledSwitchingsCount() const;
    // Counts are 16 bits wide: a programme holds at most kMaxSwitchings steps. False (with a console line)
    // when the step is refused.
    static constexpr size_t kMaxSwitchings = 65535;
    bool AddSwitching(uint8_t n, const Switching& step);
    void RemoveSwitching(uint8_t n, uint16_t i);
    // Step i of programme n; out of range, a default step (never another programme's live step).
    const Switching& GetSwitching(uint8_t n, uint16_t i) const;
    // Step i of programme n for writing; null when out of range, so a bad index writes nothing.
    Switching* FindSwitching(uint8_t n, uint16_t i);
    void SetSwitchingsCount(uint8_t n, uint16_t count);
    // Programme n for reading; programme 0 when n is out of range.
    const SwitchingProgram& GetProgram(uint8_t n) const { return n < kMethodSlotCount ? programs[n] : programs[0]; }
    // Refuses (with a console line) a programme longer than kMaxSwitchings.
    void SetProgram(uint8_t n, const SwitchingProgram& program);

    void RestartSwitchings();
    void NextSwitching();
    uint16_t GetCurrentIndex() const { return CurrentIndex; }
    // Time and position of the current step of programme 0. Throw on an empty programme 0.
    const TimeValue& GetCurrentSwitching() const;
    uint8_t GetCurrentSwitchingPosition() const;
    bool HasNextSwitching() const { return Finished == 0; }
    void SetFinished() { Finished = 1; }

    uint32_t GetCounter() const { return Counter; }
    void SetCounter(uint32_t c) { Counter = c; }
    void IncCounter() { ++Counter; }
    void AddCounter(uint32_t amount) { Counter += amount; }

    uint8_t GetPrelaunch(uint8_t n) const { return n < kMethodSlotCount ? Prelaunch[n] : 0; }
    void SetPrelaunch(uint8_t n, uint8_t v) {
        if (n < kMethodSlotCount) {
            Prelaunch[n] = v;
        }
    }
    uint8_t GetResendFlag() const { return ResendFlag; }
    void SetResendFlag(uint8_t v) { ResendFlag = v; }

    void CopyMethod(uint8_t destination, uint8_t source);

private:
    const Switching& CurrentStep() const;

    uint8_t StartPosition = 0;
    std::array<SwitchingProgram, kMethodSlotCount> programs;
    std::array<uint8_t, kMethodSlotCount> Prelaunch{};
    uint8_t CurrentPosition = 0;
    uint8_t HWPosition = 200;  // nothing reported yet
    uint16_t CurrentIndex = 0;
    uint8_t Finished = 0;
    uint8_t NotRetToStartPos = 0;
    uint32_t Counter = 0;
    uint8_t ResendFlag = 0;
};
