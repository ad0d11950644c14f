// The motor-driven door of the column oven: its drive settings and the positions the PCs read.
#pragma once

#include <array>
#include <cstdint>
#include "base/BoundedQueue.h"
#include "model/Element.h"

// The motor-driven door of the column oven. It keeps the drive settings for the parameter interface and the
// configuration file, and the door values the heater control computes, queued per PC connection.
class CDoor : public CElement {
public:
    static constexpr size_t kHistoryCapacity = 64;

    // The number is the element's own: EqualNumber + 1.
    CDoor() = default;

    uint16_t GetMaxSteps() const { return MaxSteps; }
    void SetMaxSteps(uint16_t v) { MaxSteps = v; }
    uint8_t GetCountStepsOn() const { return CountStepsOn; }
    void SetCountStepsOn(uint8_t v) { CountStepsOn = v; }
    uint8_t GetAddSteps() const { return AddSteps; }
    void SetAddSteps(uint8_t v) { AddSteps = v; }
    uint8_t GetReverse() const { return Reverse; }
    void SetReverse(uint8_t v) { Reverse = v; }
    uint32_t GetBoardUniqueNumber() const { return BoardUniqueNumber; }
    void SetBoardUniqueNumber(uint32_t v) { BoardUniqueNumber = v; }

    // Queues the value for every connection whose history has room; a full history loses only this value.
    void PushValue(uint16_t value);
    // The oldest value waiting for the connection; 0 when none waits or the connection is unknown.
    uint16_t PopValue(uint8_t connection);
    uint32_t GetValueCount(uint8_t connection) const;
    uint32_t GetPushCount() const { return PushCount; }
    void ClearValues(uint8_t connection);
    void SetLastValue(uint16_t v) { LastValue = v; }

private:
    uint16_t MaxSteps = 1300;
    uint8_t CountStepsOn = 100;
    uint8_t AddSteps = 50;
    uint8_t Reverse = 1;
    uint32_t BoardUniqueNumber = 0;
    std::array<BoundedQueue<uint16_t, kHistoryCapacity>, kComputerCount> histories;
    uint32_t PushCount = 0;
    uint16_t LastValue = 0;
};
