// The gas autosampler: its method record per slot and the tap temperature it reports to the PCs.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/ReadingQueues.h"
#include "model/TimeValue.h"

// One method slot of the gas autosampler. A new record is all zero.
class AgsMethodRecord : public ExtMethodRecord {
public:
    uint16_t GetInjectionsCount() const { return InjectionsCount; }
    void SetInjectionsCount(uint16_t count) { InjectionsCount = count; }
    // Degrees; kept in tenths, the fraction of a tenth dropped.
    float GetTapTemp() const { return static_cast<float>(TapTemp / 10.0); }
    void SetTapTemp(float degrees);
    uint32_t GetTapTempRaw() const { return TapTemp; }
    TimeValue& GetAnalysisTime() { return AnalysisTime; }
    TimeValue& GetSamplingTime() { return SamplingTime; }
    void Reset() { *this = AgsMethodRecord(); }

private:
    uint16_t InjectionsCount = 0;
    uint32_t TapTemp = 0;
    TimeValue AnalysisTime;
    TimeValue SamplingTime;
};

// The gas autosampler: its method slots and the tap temperature it measures.
class CAGS : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    void CopyMethod(uint8_t destination, uint8_t source) override;
    void ResetMethod(uint8_t slot) override;
    void ClearComputerData(uint8_t connection) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    AgsMethodRecord* GetMethod(uint8_t slot) override;

    // A reported tap temperature in tenths: queued for every PC, then kept as the current one.
    void AddMeasuredTapTemp(uint32_t tenths);
    float GetMeasuredTapTemp() const { return static_cast<float>(MeasuredTapTemp / 10.0); }
    float PopComputerData(uint8_t connection) { return static_cast<float>(computerData.Pop(connection) / 10.0); }
    size_t GetComputerDataCount(uint8_t connection) const { return computerData.Count(connection); }

    uint16_t GetP() const { return P; }
    void SetP(uint16_t p) { P = p; }

    // The tap has reached the temperature of the working method.
    bool IsTapTempReady() const;
    bool HoldsReadiness(bool) const override { return !IsTapTempReady(); }

private:
    ExtMethodSlots<AgsMethodRecord> records;
    ReadingQueues<uint32_t> computerData;
    uint32_t MeasuredTapTemp = 0;
    uint16_t P = 0;
};
