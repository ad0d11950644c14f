// The programme desorber: a temperature programme and transfer settings per method slot.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/IsoThermProgram.h"
#include "accessories/ReadingQueues.h"
#include "model/TimeValue.h"

// One method slot of the programme desorber: a temperature programme of at least 3 steps and its transfer
// line, heating, cooling, baking and speed settings (temperatures and speed in tenths) and its work mode.
class DesorberPBMethodRecord : public ExtMethodRecord {
public:
    using Program = IsoThermProgram<3>;

    uint16_t GetStepCount() const { return program_.GetStepCount(); }
    // Only for n below the count.
    IsoTherm& GetStep(uint16_t n) { return program_.GetStep(n); }
    Program& GetProgram() { return program_; }
    // Resizes the programme and clears the temperatures, the speed and the mode; the times stay. A method
    // file therefore gives the step count before the other values of its section.
    void SetStepCount(uint16_t n);

    uint16_t GetTransLineTemp() const { return TransLineTemp; }
    void SetTransLineTemp(uint16_t tenths) { TransLineTemp = tenths; }
    TimeValue& GetTransLineTime() { return TransLineTime; }
    uint16_t GetHeatingTemp() const { return HeatingTemp; }
    void SetHeatingTemp(uint16_t tenths) { HeatingTemp = tenths; }
    int16_t GetCoolingTemp() const { return CoolingTemp; }
    void SetCoolingTemp(int16_t tenths) { CoolingTemp = tenths; }
    TimeValue& GetHeatingTime() { return HeatingTime; }
    uint16_t GetSpeed() const { return Speed; }
    void SetSpeed(uint16_t tenths) { Speed = tenths; }
    uint16_t GetBakingTemp() const { return BakingTemp; }
    void SetBakingTemp(uint16_t tenths) { BakingTemp = tenths; }
    TimeValue& GetBakingTime() { return BakingTime; }
    uint8_t GetTDSMode() const { return TDSMode; }
    void SetTDSMode(uint8_t mode) { TDSMode = mode; }

private:
    Program program_;
    uint16_t TransLineTemp = 0;
    TimeValue TransLineTime;
    uint16_t HeatingTemp = 0;
    int16_t CoolingTemp = 0;
    TimeValue HeatingTime;
    uint16_t Speed = 0;
    uint16_t BakingTemp = 0;
    TimeValue BakingTime;
    uint8_t TDSMode = 0;
};

// The desorber of kind DES: a method per slot, the eight values it reports, among them its status word, and
// four streams of readings queued for every PC.
class CDesorberPB : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr uint8_t kMeasuredValueCount = 8;
    static constexpr uint8_t kModeValue = 0;
    static constexpr uint8_t kStatusWord = 4;
    static constexpr uint8_t kStreamCount = 4;

    void CopyMethod(uint8_t destination, uint8_t source) override;
    // Empties the readings of every PC, whichever connection is named.
    void ClearComputerData(uint8_t connection) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    DesorberPBMethodRecord* GetMethod(uint8_t slot) override;
    StepCounts GetStepCounts(uint8_t slot) override { return {GetMethod(slot)->GetStepCount(), 0, 0}; }

    uint16_t GetMeasuredValue(uint8_t index) const { return index < kMeasuredValueCount ? MeasuredValue[index] : 0; }
    void SetMeasuredValue(uint8_t index, uint16_t value) {
        if (index < kMeasuredValueCount) {
            MeasuredValue[index] = value;
        }
    }

    // Bit 0 of the status word: the desorber is ready.
    bool IsReady() const { return (MeasuredValue[kStatusWord] & 0x0001) != 0; }
    bool HoldsReadiness(bool) const override { return !IsReady(); }
    // Bit n of the status word, 0 or 1; 0 for n above 15.
    uint8_t GetStatusBit(uint8_t bit) const {
        return bit < 16 ? static_cast<uint8_t>((MeasuredValue[kStatusWord] >> bit) & 0x01) : 0;
    }
    bool IsModeTwoToFour() const { return MeasuredValue[kModeValue] >= 2 && MeasuredValue[kModeValue] <= 4; }
    bool IsModeNotTwo() const { return MeasuredValue[kModeValue] != 2; }

    // A reading of stream s (0-3), queued for every PC; another stream is ignored.
    void PushReading(uint8_t stream, uint32_t value) {
        if (stream < kStreamCount) {
            readings[stream].Push(value);
        }
    }
    // The oldest reading of the connection and stream, removed; 0 when none or out of range.
    uint32_t PopReading(uint8_t connection, uint8_t stream) {
        return stream < kStreamCount ? readings[stream].Pop(connection) : 0;
    }
    size_t GetReadingCount(uint8_t connection, uint8_t stream) const {
        return stream < kStreamCount ? readings[stream].Count(connection) : 0;
    }

private:
    ExtMethodSlots<DesorberPBMethodRecord> records;
    uint16_t MeasuredValue[kMeasuredValueCount] = {};
    ReadingQueues<uint32_t> readings[kStreamCount];
};
