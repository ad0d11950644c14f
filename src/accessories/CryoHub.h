// The cryo hub: one set of method values, its charge factor and the status values it reports.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ReadingQueues.h"

// The cryo hub: one set of method values (not one per slot), a charge factor, the six status values it
// reports and its measured values queued per PC.
class CCryoHub : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr uint8_t kMethodParamCount = 8;
    static constexpr uint8_t kStatusCount = 6;
    static constexpr uint8_t kStageStatus = 5;
    enum MethodParamIndex : uint8_t {
        kTemp = 0, kCoolTime = 1, kVolume = 2, kSpeed = 3, kPart = 4, kCleanTime = 5, kStartPosA = 6, kStartPosB = 7,
    };
    static constexpr uint16_t kMinVolume = 300;
    static constexpr uint16_t kMaxVolume = 800;
    static constexpr uint16_t kMinCharge = 150;
    static constexpr uint16_t kMaxCharge = 450;
    static constexpr uint16_t kPartLimit = 100;

    // The hub keeps one method, so copying a slot has nothing to copy.
    void CopyMethod(uint8_t destination, uint8_t source) override;
    // Empties the queues of every PC, whichever connection is named.
    void ClearComputerData(uint8_t connection) override;

    uint16_t GetMethodParam(uint8_t index) const {
        return index < kMethodParamCount ? static_cast<uint16_t>(MethodParam[index]) : 0;
    }
    // Applies the hub's limits: volume, speed and part must leave the volume above what the charge takes
    // (volume x 60 > charge x SW); a speed of 0 and a part of 100 or more are refused, since SW needs a speed
    // and 100 - part above zero. A refused value leaves the old one without a report; an index above 7 is
    // ignored.
    void SetMethodParam(uint8_t index, uint16_t value);
    uint16_t GetCharge() const { return Charge; }
    // Kept within 150..450, and only when the volume stays above what the charge takes.
    void SetCharge(uint16_t value);

    // Derived values, computed on each call.
    static uint16_t ComputeSW(uint32_t part, uint32_t speed);
    uint16_t GetSW() const;
    uint16_t GetTU() const;
    uint16_t GetHU() const;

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
    bool HoldsReadiness(bool) const override { return IsNotReady(); }
    bool HoldBlocksStart() const override { return true; }

private:
    // Volume x 60 stays above charge x SW.
    static bool VolumeCoversCharge(uint32_t volume, uint32_t charge, uint16_t sw) {
        return volume * 60u > charge * sw;
    }

    // Temp (tenths), CoolTime, Volume, Speed (tenths), Part, CleanTime, StartPosA, StartPosB.
    uint32_t MethodParam[kMethodParamCount] = {1000, 30, 500, 10, 20, 540, 0, 1};
    uint16_t Status[kStatusCount] = {};
    ReadingQueues<uint32_t> computerData;
    uint16_t Charge = 200;
};
