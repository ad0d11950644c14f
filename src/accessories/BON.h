// The BON accessory: a temperature programme per slot and six reported temperatures with their limits.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/IsoThermProgram.h"
#include "accessories/ReadingQueues.h"

// One method slot of the BON accessory: a temperature programme of at least 2 steps.
class BonMethodRecord : public ExtMethodRecord, public IsoThermProgram<2> {};

// The BON accessory: a programme per slot, six reported temperatures queued for every PC, and six limits
// that belong to the instrument's configuration and go to the device in its configuration frame.
class CBON : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr uint8_t kMeasuredCount = 6;
    static constexpr uint8_t kLimitCount = 6;

    void CopyMethod(uint8_t destination, uint8_t source) override;
    void ResetMethod(uint8_t slot) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    BonMethodRecord* GetMethod(uint8_t slot) override;
    StepCounts GetStepCounts(uint8_t slot) override { return {GetMethod(slot)->GetStepCount(), 0, 0}; }

    // A reported value in signed tenths (a cooled stage reads below zero): queued for every PC and kept as the
    // last one. An index above 5 is ignored.
    void AddMeasuredValue(uint8_t index, int32_t tenths);
    // Degrees; 0.0 for an index above 5.
    float GetMeasuredTemp(uint8_t index) const {
        return index < kMeasuredCount ? static_cast<float>(MeasuredTemp[index] / 10.0) : 0.0f;
    }
    // The oldest queued value of the connection in degrees, removed; 0.0 when none or out of range.
    float PopComputerData(uint8_t connection, uint8_t index);
    size_t GetComputerDataCount(uint8_t connection, uint8_t index) const {
        return index < kMeasuredCount ? computerData[index].Count(connection) : 0;
    }

    // An index above 5 reads limit 0 and writes nothing.
    int32_t GetLimit(uint8_t index) const { return Limit[index < kLimitCount ? index : 0]; }
    void SetLimit(uint8_t index, int32_t value) {
        if (index < kLimitCount) {
            Limit[index] = value;
        }
    }

private:
    ExtMethodSlots<BonMethodRecord> records;
    ReadingQueues<int32_t> computerData[kMeasuredCount];
    int32_t MeasuredTemp[kMeasuredCount] = {};
    int32_t Limit[kLimitCount] = {};
};
