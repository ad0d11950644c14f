// The headspace sampler: its method record per slot and what it reports to the PCs.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/ReadingQueues.h"
#include "model/TimeValue.h"

// One method slot of the headspace sampler. A new record is all zero.
class AvsMethodRecord : public ExtMethodRecord {
public:
    uint16_t GetInjectionsCount() const { return InjectionsCount; }
    void SetInjectionsCount(uint16_t count) { InjectionsCount = count; }
    // Degrees and pressures are kept in tenths, the fraction of a tenth dropped; a pressure keeps the low 16
    // bits of its tenths.
    float GetProbeTemp() const { return static_cast<float>(ProbeTemp / 10.0); }
    void SetProbeTemp(float degrees);
    float GetTapTemp() const { return static_cast<float>(TapTemp / 10.0); }
    void SetTapTemp(float degrees);
    float GetPressure1() const { return static_cast<float>(Pressure1 / 10.0); }
    void SetPressure1(float value);
    float GetPressure2() const { return static_cast<float>(Pressure2 / 10.0); }
    void SetPressure2(float value);
    uint32_t GetProbeTempRaw() const { return ProbeTemp; }
    uint32_t GetTapTempRaw() const { return TapTemp; }
    uint16_t GetPressure1Raw() const { return Pressure1; }
    uint16_t GetPressure2Raw() const { return Pressure2; }
    TimeValue& GetBlowingTime() { return BlowingTime; }
    TimeValue& GetSamplingTime() { return SamplingTime; }
    void Reset() { *this = AvsMethodRecord(); }
    // Every field of another record through the accessors: the temperatures and pressures pass through their
    // degree form, the times as their counts. The configuration frame the sampler sends is taken in this way.
    void Assign(const AvsMethodRecord& other);

private:
    uint16_t InjectionsCount = 0;
    uint32_t ProbeTemp = 0;
    uint32_t TapTemp = 0;
    TimeValue BlowingTime;
    TimeValue SamplingTime;
    uint16_t Pressure1 = 0;
    uint16_t Pressure2 = 0;
};

// The headspace sampler: its method slots and the probe and tap temperatures and pressures it measures.
class CAVS : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr uint8_t kPressureCount = 2;

    void CopyMethod(uint8_t destination, uint8_t source) override;
    void ResetMethod(uint8_t slot) override;
    void ClearComputerData(uint8_t connection) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    AvsMethodRecord* GetMethod(uint8_t slot) override;

    // Reported values in tenths: queued for every PC, then kept as the current ones.
    void AddMeasuredProbeTemp(uint32_t tenths);
    void AddMeasuredTapTemp(uint32_t tenths);
    void AddMeasuredPressure(uint8_t index, uint32_t tenths);
    float GetMeasuredProbeTemp() const { return static_cast<float>(MeasuredProbeTemp / 10.0); }
    float GetMeasuredTapTemp() const { return static_cast<float>(MeasuredTapTemp / 10.0); }
    float GetMeasuredPressure(uint8_t index) const;

    float PopProbeTemp(uint8_t connection) { return static_cast<float>(probeTemps.Pop(connection) / 10.0); }
    float PopTapTemp(uint8_t connection) { return static_cast<float>(tapTemps.Pop(connection) / 10.0); }
    float PopPressure(uint8_t index, uint8_t connection);
    size_t GetProbeTempCount(uint8_t connection) const { return probeTemps.Count(connection); }
    size_t GetTapTempCount(uint8_t connection) const { return tapTemps.Count(connection); }
    size_t GetPressureCount(uint8_t index, uint8_t connection) const;

    uint16_t GetP() const { return P; }
    void SetP(uint16_t p) { P = p; }

    // The tap (probe) has reached the temperature of the working method.
    bool IsTapTempReady() const;
    bool IsProbeTempReady() const;
    // Held until both the tap and the probe are at their temperatures.
    bool HoldsReadiness(bool) const override { return !IsTapTempReady() || !IsProbeTempReady(); }

private:
    ExtMethodSlots<AvsMethodRecord> records;
    ReadingQueues<uint32_t> probeTemps;
    ReadingQueues<uint32_t> tapTemps;
    ReadingQueues<uint32_t> pressures[kPressureCount];
    uint32_t MeasuredProbeTemp = 0;
    uint32_t MeasuredTapTemp = 0;
    uint32_t MeasuredPressure[kPressureCount] = {0, 0};
    uint16_t P = 0;
};
