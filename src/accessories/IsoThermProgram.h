// The temperature programme of a programme accessory, never shorter than its minimum number of steps.
#pragma once

#include <cstdint>
#include <deque>

#include "model/ProgramSteps.h"

// The temperature programme of a programme accessory: an ordered list of steps that never holds fewer than
// `MinSteps`. A new programme holds exactly `MinSteps` zero steps.
template <uint16_t MinSteps>
class IsoThermProgram {
public:
    static constexpr uint16_t kMinSteps = MinSteps;

    IsoThermProgram() : steps_(MinSteps) {}

    uint16_t GetStepCount() const { return static_cast<uint16_t>(steps_.size()); }
    // Only for n below the count: the callers range-check the indices that come from outside.
    IsoTherm& GetStep(uint16_t n) { return steps_[n]; }
    const IsoTherm& GetStep(uint16_t n) const { return steps_[n]; }
    // The step n, or null beyond the count.
    IsoTherm* FindStep(uint32_t n) { return n < steps_.size() ? &steps_[n] : nullptr; }

    // Below the minimum the programme keeps the minimum; shrinking keeps the first n steps, growing appends
    // zero steps.
    void SetStepCount(uint16_t n) {
        if (n < MinSteps) {
            n = MinSteps;
        }
        while (steps_.size() > n) {
            EraseStep(static_cast<uint16_t>(steps_.size() - 1));
        }
        while (steps_.size() < n) {
            AddStep(IsoTherm());
        }
    }
    void AddStep(const IsoTherm& step) { steps_.push_back(step); }
    // A position beyond the count erases nothing.
    void EraseStep(uint16_t n) {
        if (n < steps_.size()) {
            steps_.erase(steps_.begin() + n);
        }
    }
    // Back to the minimum count of zero steps.
    void Reset() { steps_.assign(MinSteps, IsoTherm()); }

private:
    std::deque<IsoTherm> steps_;
};
