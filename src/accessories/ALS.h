// The liquid autosamplers (one per channel, or one serving every channel): their method record per slot
// and what they report.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "model/TimeValue.h"

// One method slot of the liquid autosampler. A new record is all zero.
class AlsMethodRecord : public ExtMethodRecord {
public:
    uint8_t GetFirstVial() const { return FirstVial; }
    void SetFirstVial(uint8_t value) { FirstVial = value; }
    uint8_t GetLastVial() const { return LastVial; }
    void SetLastVial(uint8_t value) { LastVial = value; }
    uint8_t GetInputProbeVolume() const { return InputProbeVolume; }
    void SetInputProbeVolume(uint8_t value) { InputProbeVolume = value; }
    uint8_t GetFillSpeed() const { return FillSpeed; }
    void SetFillSpeed(uint8_t value) { FillSpeed = value; }
    uint8_t GetInputSpeed() const { return InputSpeed; }
    void SetInputSpeed(uint8_t value) { InputSpeed = value; }
    TimeValue& GetRinseTime() { return RinseTime; }
    TimeValue& GetInjectionTime() { return InjectionTime; }
    uint8_t GetPumpingCount() const { return PumpingCount; }
    void SetPumpingCount(uint8_t value) { PumpingCount = value; }
    uint8_t GetInjectionsCount() const { return InjectionsCount; }
    void SetInjectionsCount(uint8_t value) { InjectionsCount = value; }
    uint8_t GetTopAirVolume() const { return TopAirVolume; }
    void SetTopAirVolume(uint8_t value) { TopAirVolume = value; }
    uint8_t GetSolventVolume() const { return SolventVolume; }
    void SetSolventVolume(uint8_t value) { SolventVolume = value; }
    uint8_t GetMiddleAirVolume() const { return MiddleAirVolume; }
    void SetMiddleAirVolume(uint8_t value) { MiddleAirVolume = value; }
    uint8_t GetBottomAirVolume() const { return BottomAirVolume; }
    void SetBottomAirVolume(uint8_t value) { BottomAirVolume = value; }
    uint8_t GetPumpingCountInRinse() const { return PumpingCountInRinse; }
    void SetPumpingCountInRinse(uint8_t value) { PumpingCountInRinse = value; }
    uint8_t GetRinseLinerVolume() const { return RinseLinerVolume; }
    void SetRinseLinerVolume(uint8_t value) { RinseLinerVolume = value; }

    // The byte fields to 0; the two times stay, as the sampler keeps them across a method reset.
    void Reset();

private:
    uint8_t FirstVial = 0;
    uint8_t LastVial = 0;
    uint8_t InputProbeVolume = 0;
    uint8_t FillSpeed = 0;
    uint8_t InputSpeed = 0;
    TimeValue RinseTime;
    TimeValue InjectionTime;
    uint8_t PumpingCount = 0;
    uint8_t InjectionsCount = 0;
    uint8_t TopAirVolume = 0;
    uint8_t SolventVolume = 0;
    uint8_t MiddleAirVolume = 0;
    uint8_t BottomAirVolume = 0;
    uint8_t PumpingCountInRinse = 0;
    uint8_t RinseLinerVolume = 0;
};

// The liquid autosampler: its method slots, the two values it reports and whether the instrument controls its
// method. Its thermostat's method slots follow its own.
class CALS : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    void CopyMethod(uint8_t destination, uint8_t source) override;
    void ResetMethod(uint8_t slot) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    AlsMethodRecord* GetMethod(uint8_t slot) override;

    void SetMethodControlled() { MethodControlled = 1; }
    bool IsMethodControlled() const override { return MethodControlled != 0; }
    uint8_t GetV() const { return V; }
    void SetV(uint8_t v) { V = v; }
    uint8_t GetP() const { return P; }
    void SetP(uint8_t p) { P = p; }

private:
    ExtMethodSlots<AlsMethodRecord> records;
    uint8_t V = 0;
    uint8_t P = 0;
    uint8_t MethodControlled = 0;
};

// The liquid autosampler that serves every channel; it keeps and copies its method as the other one does.
class CALS3D : public CALS {
public:
    void CopyMethod(uint8_t destination, uint8_t source) override;
};
