#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ReadingQueues.h"

// The cryo hub: one set of method values (not one per slot), a charge factor, the six status values it
// reports and its measured values queued per PC.
class CCryoHub : public CExtDev {
public:
    static constexpr uint8_t kMethodParamCount = 8;
    static constexpr uint8_t kStatusCount = 6;
    static constexpr uint8_t kStageStatus = 5;

    // The hub keeps one method, so copying a slot has nothing to copy.
    void CopyMethod(uint8_t destination, uint8_t source) override;
    // Empties the queues of every PC, whichever connection is named.
    void ClearComputerData(uint8_t connection) override;

    uint16_t GetMethodParam(uint8_t index) const {
        return index < kMethodParamCount ? static_cast<uint16_t>(MethodParam[index]) : 0;
    }
    uint16_t GetCharge() const { return Charge; }

    uint16_t GetStatus(uint8_t index) const { return index < kStatusCount ? Status[index] : 0; }
    void SetStatus(uint8_t index, uint16_t value) {
        if (index < kStatusCount) {
            Status[index] = value;
        }
    }

    // Only kind 0 has a queue.
    void AddComputerData(uint8_t kind, uint32_t value);
    uint32_t PopComputerData(uint8_t connection, uint8_t kind) { return kind == 0 ? computerData.Pop(connection) : 0; }
    size_t GetComputerDataCount(uint8_t connection, uint8_t kind) const {
        return kind == 0 ? computerData.Count(connection) : 0;
    }

    // An error code is reported, or the hub's stage is below 2.
    bool IsNotReady() const { return !HasErrorCode(0) || Status[kStageStatus] < 2; }

private:
    // Temp (tenths), CoolTime, Volume, Speed (tenths), Part, CleanTime, StartPosA, StartPosB.
    uint32_t MethodParam[kMethodParamCount] = {1000, 30, 500, 10, 20, 540, 0, 1};
    uint16_t Status[kStatusCount] = {};
    ReadingQueues<uint32_t> computerData;
    uint16_t Charge = 200;
};
