// The manual external device: a timed cycle of purge, blowing and sampling per method slot.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "model/TimeValue.h"

class CTap;
class CClapan;
class CThermostat;

// One method slot of the manual device: the three phases of its timed cycle. A new record holds zeros.
class ManualMethodRecord : public ExtMethodRecord {
public:
    static constexpr uint32_t kDefaultPurgeTime = 6000;      // 60 s
    static constexpr uint32_t kDefaultBlowingTime = 12000;   // 120 s
    static constexpr uint32_t kDefaultSamplingTime = 1500;   // 15 s

    void SetDefaults();
    TimeValue& GetPurgeTime() { return PurgeTime; }
    TimeValue& GetBlowingTime() { return BlowingTime; }
    TimeValue& GetSamplingTime() { return SamplingTime; }

private:
    TimeValue PurgeTime;
    TimeValue BlowingTime;
    TimeValue SamplingTime;
};

// Phases of the manual device's timed cycle.
enum ManualCycleState : uint8_t {
    MANUAL_CYCLE_IDLE = 0,
    MANUAL_CYCLE_PURGE = 1,
    MANUAL_CYCLE_SAMPLING = 2,
    MANUAL_CYCLE_BLOWING = 3,
};

// A sampling arrangement of a tap and a valve of the instrument, with no serial link of its own. It takes part
// in readiness through the gas channel of its gas index 0.
class CManualExtDev : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    // The gas type of the channel serving gas index 0; 0 without one.
    uint8_t GetGasTypeForReg(uint8_t selector) override;
    void CopyMethod(uint8_t destination, uint8_t source) override;
    void ResetMethod(uint8_t slot) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    ManualMethodRecord* GetMethod(uint8_t slot) override;

    // Heated through its tap: the thermostat of the linked tap; null without a tap.
    CThermostat* GetHeatingThermostat() const override;
    bool HoldsReadiness(bool inSeries) const override;
    bool EndCycle() override;
    bool StepSeries(uint8_t series, uint32_t now) override;
    bool RegulatorsAtRest() const override;

    // The linked tap and valve are elements of the chromatograph; the device does not own them.
    void SetTap(CTap* tap) { Tap = tap; }
    CTap* GetTap() const override { return Tap; }
    void ClearTap() override { Tap = nullptr; }
    void SetValve(CClapan* valve) { Valve = valve; }
    CClapan* GetValve() const override { return Valve; }
    void ClearValve() override { Valve = nullptr; }
    // The thermostat of the linked tap; null without a tap.
    CThermostat* GetTapThermostat() const;

    uint8_t GetCycleState() const { return CycleState; }
    void SetCycleState(uint8_t state) { CycleState = state; }
    uint32_t GetPurgeStart() const { return PurgeStart; }
    void SetPurgeStart(uint32_t second) { PurgeStart = second; }
    uint32_t GetBlowingStart() const { return BlowingStart; }
    void SetBlowingStart(uint32_t second) { BlowingStart = second; }
    uint32_t GetSamplingStart() const { return SamplingStart; }
    void SetSamplingStart(uint32_t second) { SamplingStart = second; }
    void ClearCycleTimes();

private:
    CTap* Tap = nullptr;
    CClapan* Valve = nullptr;
    ExtMethodSlots<ManualMethodRecord> records;
    uint32_t PurgeStart = 0;
    uint32_t BlowingStart = 0;
    uint32_t SamplingStart = 0;
    uint8_t CycleState = MANUAL_CYCLE_IDLE;
};
