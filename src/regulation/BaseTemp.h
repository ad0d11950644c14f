// The temperature part every thermostat shares: programmes of temperature steps and the set point in force.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "model/Element.h"
#include "model/ProgramSteps.h"
#include "model/TimeValue.h"

using TempProgram = std::deque<IsoTherm>;

// The temperature part of every thermostat: one programme of temperature steps per method slot (slot 0 runs),
// the stepping state of the working programme, the mode flags the channel's stages set, the limits and speeds,
// and the settings and running state of cryogenic cooling. It answers the set point in force
// (GetDesiredTemp); it keeps no time and drives no hardware: the callers pass the seconds of the running clock.
class CBaseTemp {
public:
    // Programming states of the working programme.
    static constexpr uint8_t kHolding = 0;
    static constexpr uint8_t kRamping = 1;
    static constexpr uint8_t kRampDone = 2;
    // A count answered as u16 must not wrap.
    static constexpr size_t kMaxIsoTherms = 0xFFFF;

    CBaseTemp();

    // Programme lists. Out-of-range slots or steps never reach a list for writing: the readers answer step 0
    // of the slot (of slot 0 for a slot above 5), the writers do nothing.
    uint16_t GetIsoThermsCount(uint8_t slot) const;
    void SetIsoThermsCount(uint8_t slot, uint16_t count);
    const IsoTherm& GetIsoTherm(uint8_t slot, uint16_t n) const;
    // Step n of the slot for writing; null for a slot above 5 or a step past the end.
    IsoTherm* FindIsoTherm(uint8_t slot, uint16_t n);
    const IsoTherm& GetLastIso(uint8_t slot) const;
    void AddIsoTherm(uint8_t slot, const IsoTherm& step);
    const TempProgram& GetProgram(uint8_t slot) const { return slot < kMethodSlotCount ? programs[slot] : programs[0]; }
    void SetProgram(uint8_t slot, const TempProgram& program);
    uint8_t GetPrelaunch(uint8_t slot) const { return slot < kMethodSlotCount ? Prelaunch[slot] : 0; }
    void SetPrelaunch(uint8_t slot, uint8_t value) {
        if (slot < kMethodSlotCount) {
            Prelaunch[slot] = value;
        }
    }
    void ResetProgram(uint8_t slot);

    // Stepping of the working programme.
    // Step IsoIndex; step 0 when the programme was shortened below IsoIndex.
    const IsoTherm& GetCurrentIso() const { return GetIsoTherm(0, IsoIndex); }
    // Null when there is no step after (before) the current one.
    const IsoTherm* GetNextIso() const;
    const IsoTherm* GetPrevIso() const;
    uint16_t GetIsoIndex() const { return IsoIndex; }
    void SetIsoIndex(uint16_t index) { IsoIndex = index; }
    bool NextIso();
    bool IsLastIso() const { return IsoIndex + 1 >= GetIsoThermsCount(0); }
    uint32_t GetStartTime() const { return StartTime; }
    void SetStartTime(uint32_t seconds) { StartTime = seconds; }
    uint8_t GetProgramming() const { return Programming; }
    void SetProgramming(uint8_t state) { Programming = state; }
    bool IsHolding() const { return Programming == kHolding; }
    bool IsRampingUp() const { return Programming == kRamping && RampDirection == 1; }
    bool IsRampingDown() const { return Programming == kRamping && RampDirection == 0; }
    bool IsRampDone() const { return Programming == kRampDone; }
    void SetRampUp() { RampDirection = 1; }
    void SetRampDown() { RampDirection = 0; }
    void SetRampDone() {
        Programming = kRampDone;
        RampDirection = -1;
    }
    int8_t GetRampDirection() const { return RampDirection; }
    uint8_t IsProgramEnd() const { return ProgramEnd; }
    void SetProgramEnd() { ProgramEnd = 1; }
    void ClearProgramEnd() { ProgramEnd = 0; }

    // Modes and set point. Each mode setter leaves at most one of analysis, cooling and blowing set and clears
    // the hold-end and ready flags.
    void ClearModes() { SetModes(0, 0, 0); }
    void SetAnalysisMode() { SetModes(1, 0, 0); }
    void SetCoolingMode() { SetModes(0, 1, 0); }
    void SetBlowingMode() { SetModes(0, 0, 1); }
    uint8_t GetAnalysisMode() const { return AnalysisMode; }
    uint8_t GetCoolingMode() const { return CoolingMode; }
    uint8_t GetBlowingMode() const { return BlowingMode; }
    uint8_t GetHoldEnd() const { return HoldEnd; }
    void SetHoldEnd(uint8_t value) { HoldEnd = value; }
    uint8_t GetReady() const { return Ready; }
    void SetReady(uint8_t value) { Ready = value; }
    uint8_t GetAnalysisDone() const { return AnalysisDone; }
    void SetAnalysisDone(uint8_t value) { AnalysisDone = value; }
    uint8_t GetHeatingInhibit() const { return HeatingInhibit; }
    void SetHeatingInhibit() { HeatingInhibit = 1; }
    void ClearHeatingInhibit() { HeatingInhibit = 0; }
    void SetRegulationSetPoint(int32_t thousandths) { RegulationSetPoint = thousandths; }
    // The heater controller's current target, kept for the displays.
    void SetTempStandby(int32_t thousandths) { TempStandby = thousandths; }
    float GetTempStandby() const { return static_cast<float>(TempStandby / 1000.0); }
    // Set by the heater control while the carrier gas has been missing too long.
    uint8_t GetCarrierLoss() const { return CarrierLoss; }
    void SetCarrierLoss() { CarrierLoss = 1; }
    void ClearCarrierLoss() { CarrierLoss = 0; }
    float GetRegulationSetPoint() const { return static_cast<float>(RegulationSetPoint / 1000.0); }
    // The set point in force; forControl 1 for the heater control (capped at MaxTemp), 0 for everyone else.
    float GetDesiredTemp(uint8_t forControl) const;

    // Settings, in degrees (speeds in degrees per minute), stored as whole tenths truncated toward zero.
    float GetMaxTemp() const { return static_cast<float>(MaxTemp) / 10.0f; }
    void SetMaxTemp(float degrees);
    float GetBlowingTemp() const { return static_cast<float>(BlowingTemp) / 10.0f; }
    void SetBlowingTemp(float degrees);
    float GetCoolingSpeed() const { return static_cast<float>(CoolingSpeed) / 10.0f; }
    void SetCoolingSpeed(float speed);
    float GetHeatingSpeed() const { return static_cast<float>(HeatingSpeed) / 10.0f; }
    void SetHeatingSpeed(float speed);
    uint8_t GetEnableHighMaxTemp() const { return EnableHighMaxTemp; }
    void SetEnableHighMaxTemp(uint8_t value) { EnableHighMaxTemp = value; }
    float GetMinDestTemp() const { return static_cast<float>(MinDestTemp) / 10.0f; }
    void SetMinDestTemp(float degrees);

    // Cryogenic cooling: settings are stored as given; their range checks belong to the parameter interface.
    uint8_t GetCryo() const { return Cryo; }
    void SetCryo(uint8_t value) { Cryo = value; }
    uint8_t GetCoolantType() const { return CoolantType; }
    void SetCoolantType(uint8_t value) { CoolantType = value; }
    float GetLimitTemp() const { return LimitTemp; }
    void SetLimitTemp(float degrees) { LimitTemp = degrees; }
    float GetMinTemp() const { return MinTemp; }
    void SetMinTemp(float degrees) { MinTemp = degrees; }
    float GetCritTemp() const { return CritTemp; }
    void SetCritTemp(float degrees) { CritTemp = degrees; }
    // The times themselves: the caller sets them in place.
    TimeValue& GetCryoTimeout() { return CryoTimeout; }
    const TimeValue& GetCryoTimeout() const { return CryoTimeout; }
    TimeValue& GetCryoTimefault() { return CryoTimefault; }
    const TimeValue& GetCryoTimefault() const { return CryoTimefault; }
    uint8_t GetCryoDelay() const { return CryoDelay; }
    void SetCryoDelay(uint8_t value) { CryoDelay = value; }
    void DecCryoDelay() { --CryoDelay; }
    uint32_t GetCryoTime() const { return CryoTime; }
    void SetCryoTime(uint32_t seconds) { CryoTime = seconds; }
    uint8_t GetCryoState() const { return CryoState; }
    void SetCryoState(uint8_t value) { CryoState = value; }
    uint32_t GetCryoReachTime() const { return CryoReachTime; }
    void SetCryoReachTime(uint32_t seconds) { CryoReachTime = seconds; }
    uint8_t GetCryoHold() const { return CryoHold; }
    void SetCryoHold(uint8_t value) { CryoHold = value; }
    uint8_t GetCryoPrelaunch() const { return CryoPrelaunch; }
    void SetCryoPrelaunch(uint8_t value) { CryoPrelaunch = value; }
    uint8_t GetCryoTimeOn() const { return CryoTimeOn; }
    void SetCryoTimeOn(uint8_t value) { CryoTimeOn = value; }
    uint8_t GetCryoTimeOff() const { return CryoTimeOff; }
    void SetCryoTimeOff(uint8_t value) { CryoTimeOff = value; }
    uint8_t GetCryoError() const { return CryoError; }
    void SetCryoError(uint8_t value) { CryoError = value; }
    uint8_t GetSentCryoError(uint8_t connection) const {
        return connection < kComputerCount ? SentCryoError[connection] : 0;
    }
    void SetSentCryoError(uint8_t connection, uint8_t value) {
        if (connection < kComputerCount) {
            SentCryoError[connection] = value;
        }
    }
    // The cryo valve state last told to each PC connection by the status frame.
    uint8_t GetSentCryoOn(uint8_t connection) const { return connection < kComputerCount ? SentCryoOn[connection] : 0; }
    void SetSentCryoOn(uint8_t connection, uint8_t value) {
        if (connection < kComputerCount) {
            SentCryoOn[connection] = value;
        }
    }

private:
    void SetModes(uint8_t analysis, uint8_t cooling, uint8_t blowing);

    int32_t MaxTemp = 1500;
    int32_t BlowingTemp = 0;
    uint32_t CoolingSpeed = 0;
    uint32_t HeatingSpeed = 0;
    uint8_t EnableHighMaxTemp = 0;
    int32_t MinDestTemp = 0;
    std::array<TempProgram, kMethodSlotCount> programs;
    std::array<uint8_t, kMethodSlotCount> Prelaunch{};
    uint16_t IsoIndex = 0;
    uint32_t StartTime = 0;
    uint8_t Programming = kHolding;
    uint8_t AnalysisMode = 0;
    int8_t RampDirection = -1;
    uint8_t CoolingMode = 0;
    uint8_t BlowingMode = 0;
    uint8_t HeatingInhibit = 0;
    uint8_t HoldEnd = 0;
    uint8_t Ready = 0;
    int32_t RegulationSetPoint = 0;
    int32_t TempStandby = 0;
    uint8_t CarrierLoss = 0;
    uint8_t AnalysisDone = 0;
    uint8_t ProgramEnd = 0;
    uint8_t Cryo = 0;
    uint8_t CoolantType = 0;
    float LimitTemp = 40.0f;
    float MinTemp = -40.0f;
    float CritTemp = -70.0f;
    TimeValue CryoTimeout{120000};
    TimeValue CryoTimefault{90000};
    uint8_t CryoDelay = 0;
    uint32_t CryoTime = 0;
    uint8_t CryoState = 0;
    uint32_t CryoReachTime = 0;
    uint8_t CryoHold = 0;
    uint8_t CryoPrelaunch = 0;
    uint8_t CryoTimeOn = 0;
    uint8_t CryoTimeOff = 0;
    uint8_t CryoError = 0;
    std::array<uint8_t, kComputerCount> SentCryoError{};
    std::array<uint8_t, kComputerCount> SentCryoOn{};
};
