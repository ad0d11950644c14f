// One detector of the instrument, the element an amplifier board makes for a measuring input, and what
// each kind of detector does through its own operations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/CheckedIndex.h"
#include "model/Element.h"
#include "model/RegulatorOwner.h"
#include "model/ThermOwner.h"
#include "regulation/DetectorSamples.h"
#include "regulation/DetectorSubtype.h"

class CGasChannel;

// One detector of the instrument: the element an amplifier board creates for each measuring input. It keeps
// the link to its board and the board's latest readings, the signal path of its samples, the settings the PCs
// and the panel write, and the bookkeeping of flame ignition and lamp supervision that the channel cycle,
// the burning supervision and the power module drive. Gas index 1 of its regulator slots is the hydrogen of a
// flame, gas index 2 its air.
class CDetector : public CElement, public CThermOwner, public CRegulatorOwner {
public:
    // PID lamp supervision states.
    enum IgnitionStates : uint8_t {
        IGN_IDLE = 0,
        IGN_CHECKING = 1,
        IGN_LIT = 2,
        IGN_WAITING = 3,
        IGN_FAILED = 4,
        IGN_RESTART = 5,
    };

    CDetector() = default;
    CDetector(const CDetector&) = delete;
    CDetector& operator=(const CDetector&) = delete;
    ~CDetector() override = default;

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    uint16_t GetCompNumber() override;
    void CopyMethod(uint8_t destination, uint8_t source) override;
    CThermostat* GetHeatingThermostat() const override { return GetThermostat(); }
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    // A PC connection begins afresh: the detector forgets the flame states it last reported there, so its
    // next frames report them anew; a kind without a flame keeps nothing.
    virtual void ForgetSentTo(uint8_t /*connection*/) {}
    // Whether the board's supply reading means nothing now: a flame-photometric detector's while its
    // photomultiplier supply is switched off; never for another kind.
    virtual bool IsSupplyReadingVoid() const { return false; }
    // The board's source was switched on or off at clock second `now`: a photo-ionisation detector notes the
    // time of the switch, and at a switch-off adds the lamp's seconds since the last one to its counter and
    // answers true (the counter changed); every other kind answers false.
    virtual bool NoteSourceSwitch(bool /*on*/, uint32_t /*now*/) { return false; }
    // A thermal-conductivity detector asked to send its filament state again takes the request (answers true
    // and clears it); every other kind answers false.
    virtual bool TakeForcedSpiral() { return false; }
    // The board reported a new filament overheat at clock second `now`: a thermal-conductivity detector counts
    // it, notes its time and answers true; every other kind answers false.
    virtual bool NoteOverheat(uint32_t /*now*/) { return false; }
    // A flame kind's controlled flame is neither lit nor being lit; never for another kind.
    virtual bool IsFlameOut() const { return false; }
    // A photo-ionisation detector's lamp is lit when its method starts; never for another kind.
    virtual bool StartsLampOn() const { return false; }
    // A thermal-conductivity detector's filament may be on by its setting; never for another kind.
    virtual bool IsFilamentEnabled() const { return false; }

    // The detector's own part of its channel's stage moves, after the channel has moved the thermostat and the
    // regulators every kind has; a kind without a flame, a lamp or a filament does nothing. Its method runs
    // again from the start at clock second `t`: a flame's ignition bookkeeping, a supervised lamp's start
    // position, a filament's overheat record and heat wait.
    virtual void StageRestart(uint32_t /*t*/) {}
    // The channel prepares again: the filament burns for the preparation.
    virtual void StagePreparation() {}
    // The channel's valves are prelaunched at clock second `t`: a supervised lamp that starts off is lit, and its
    // supervision checks it.
    virtual void StagePrelaunch(uint32_t /*t*/) {}
    // The channel is switched off: the filament goes off.
    virtual void StageOff() {}
    // The channel cools: the flame goes out and the filament off.
    virtual void StageCooling() {}
    // The channel is purged: the flame goes out; the filament of the classic bridge goes off, the micro-bridge's
    // stays on.
    virtual void StageBlowing() {}

    // Identity, board and numbering.
    void SetDetectorNumber(uint8_t n) { DetectorNumber = n; }
    uint8_t GetDetectorNumber() const { return DetectorNumber; }
    void SetDTPNumber(uint8_t n) { DTPNumber = n; }
    uint8_t GetDTPNumber() const { return DTPNumber; }
    // The carrying board's unique number, which identifies the detector in the architecture, counter and data
    // files. It hides the element's own number of the same name; reach that through CElement.
    void SetUniqueNumber(uint32_t n) { BoardUniqueNumber = n; }
    uint32_t GetUniqueNumber() const { return BoardUniqueNumber; }
    void SetBoardName(const std::string& name) { BoardSerial = name; }
    std::string GetBoardName() const { return BoardSerial; }
    void SetBoardAddress(uint8_t a) { BoardAddress = a; }
    uint8_t GetBoardAddress() const { return BoardAddress; }
    void SetBoardVersion(uint8_t v) { BoardVersion = v; }
    uint8_t GetBoardVersion() const { return BoardVersion; }
    void SetFormula(const std::string& formula) { Formula = formula; }
    std::string GetFormula() const { return Formula; }
    void SetTCDType(uint8_t t) { TCDType = t; }
    uint8_t GetTCDType() const { return TCDType; }
    bool NeedsThermostat() const { return SubtypeNeedsThermostat(GetSubType()); }
    bool IsFlameDetector() const { return IsFlameSubtype(GetSubType()); }

    // Signal.
    float GetCurrentValue() const { return CurrentValue; }
    // The converted signal as a board point would leave it (for a simulated or replayed signal).
    void SetCurrentValue(float v) { CurrentValue = v; }
    void SaveSignalLevel() { SavedSignalLevel = CurrentValue; }
    float GetSavedSignalLevel() const { return SavedSignalLevel; }
    uint8_t GetOverload() const { return Overload; }
    uint32_t GetPointCounter() const { return PointCounter; }
    uint32_t GetLastCode() const { return LastCode; }
    void SetFrequency(uint8_t code);
    uint8_t GetFrequency() const { return FrequencyCode; }
    uint16_t GetTimeCheatWindow() const { return TimeCheatWindow; }
    uint32_t GetDACCode() const;

    // Sample path: conversion, the per-connection queues and the save queue.
    float AddPoints(uint32_t word, uint8_t sequence, uint32_t time, uint16_t hwVersion, uint8_t missed);
    void AddSample(const SampleRecord& record, float input) { Samples.AddSample(record, input, UseFilter == 1); }
    float ConvertCode(uint32_t code, uint16_t hwVersion) const;
    void SpreadSampleTimes(uint8_t n) { Samples.SpreadSampleTimes(n); }
    bool TimeCheat(uint8_t connection, uint32_t startTime) {
        return Samples.TimeCheat(connection, startTime, TimeCheatWindow);
    }
    float PopRawSample(uint8_t c) { return Samples.PopRawSample(c); }
    float PopFilteredSample(uint8_t c) { return Samples.PopFilteredSample(c); }
    uint32_t GetRawSampleCount(uint8_t c) const { return Samples.GetRawSampleCount(c); }
    uint32_t GetFilteredSampleCount(uint8_t c) const { return Samples.GetFilteredSampleCount(c); }
    DetectorSamples::PointCounts GetPointCounts(uint8_t c) const { return Samples.GetPointCounts(c); }
    uint8_t GetRawFlagChange(uint8_t c) const { return Samples.GetRawFlagChange(c); }
    void ClearRawFlagChange(uint8_t c) { Samples.ClearRawFlagChange(c); }
    uint8_t GetFilteredFlagChange(uint8_t c) const { return Samples.GetFilteredFlagChange(c); }
    void ClearFilteredFlagChange(uint8_t c) { Samples.ClearFilteredFlagChange(c); }
    uint8_t GetRawFlag(uint8_t c) const { return Samples.GetRawFlag(c); }
    uint8_t GetFilteredFlag(uint8_t c) const { return Samples.GetFilteredFlag(c); }
    void ClearSamples(uint8_t c) { Samples.ClearSamples(c); }
    // Refuses the value when 1024 wait; the first refusal of a run is reported on the console.
    void PushSaveValue(float value);
    float PopSaveValue() { return Samples.PopSaveValue(); }
    uint32_t GetSaveQueueSize() const { return Samples.GetSaveQueueSize(); }
    uint32_t GetSaveDropCount() const { return Samples.GetSaveDropCount(); }
    const DetectorSamples& GetSamples() const { return Samples; }

    // Settings.
    void SetPossSignalValue(float v) { PossSignalValue = v; }
    float GetPossSignalValue() const { return PossSignalValue; }
    void SetPossSignal() { PossSignal = 1; }
    void ClearPossSignal() { PossSignal = 0; }
    uint8_t GetPossSignal() const { return PossSignal; }
    void SetUseDAC(uint8_t v) { UseDAC = v; }
    uint8_t GetUseDAC() const { return UseDAC; }
    void SetKoefDAC(uint8_t v) { KoefDAC = v; }
    uint8_t GetKoefDAC() const { return static_cast<uint8_t>(KoefDAC); }
    float GetDACFactor() const;
    void SetOffsetDAC(float v) { OffsetDAC = v; }
    float GetOffsetDAC() const { return OffsetDAC; }
    void SetVoltage(float v);
    float GetVoltage() const { return Voltage; }
    void SetPolarity(uint8_t v);
    uint8_t GetPolarity() const { return Polarity; }
    void SetGain(uint8_t v);
    uint8_t GetGain() const { return Gain; }
    void SetRange(uint8_t v);
    uint8_t GetRange() const { return Range; }
    void SetDetectorName(const std::string& name) { DetectorName = name; }
    std::string GetDetectorName() const { return DetectorName; }
    void SetFlameControl(uint8_t v) { FlameControl = v; }
    uint8_t GetFlameControl() const { return FlameControl; }
    void SetUseFilter(uint8_t v) { UseFilter = v; }
    uint8_t GetUseFilter() const { return UseFilter; }
    void SetTypeValue(uint8_t v) { TypeValue = v; }
    uint8_t GetTypeValue() const { return TypeValue; }

    // Board readings and source state.
    void SetMainSupplyCode(uint16_t code) { MainSupplyCode = code; }
    float GetMainSypplyVoltage() const;
    void SetSecondSupplyCode(uint16_t code) { SecondSupplyCode = code; }
    float GetSecondSupplyVoltage() const;
    void SetSourceCode(uint16_t code) { SourceCode = code; }
    uint8_t GetSourceType() const;
    uint8_t GetValidSourceType() const;
    void SetSourceState(uint32_t state);
    uint32_t GetSourceState() const { return SourceState; }
    void SetStatusCS(uint8_t v) { StatusCS = v; }
    uint8_t GetStatusCS() const { return StatusCS; }
    void SetBalanceState(uint8_t v) { BalanceState = v; }
    uint8_t GetBalanceState() const { return BalanceState; }

    // Readiness.
    bool IsReady() const;
    bool IsGasReady(uint8_t gasIndex) const;
    bool IsIgnitionSettled() const;
    bool IsSourceReady() const;
    bool IsECDReady() const;
    bool IsBalanced() const;

    // Flame gases.
    float GetDesiredH2FromMethod() const;
    float GetDesiredAirFromMethod() const;
    float GetCurrBurningH2() const;
    void SetCurrBurningH2(float v);
    float GetCurrBurningO2() const;
    void SetCurrBurningO2(float v);
    void SetCurrSlowChangeH2(float v);
    void SetCurrSlowChangeAir(float v);
    void ResetBurningFlows();
    void StartBurningMode(uint8_t keep);
    void StartSlowChange(uint32_t time);
    uint8_t IsSlowChange() const { return SlowChange; }
    void StopSlowChange();
    void SetSlowChangeStartTime(uint32_t t) { SlowChangeStart = t; }
    uint32_t GetSlowChangeStartTime() const { return SlowChangeStart; }
    void StartIgnitionPulse(uint32_t time);
    uint8_t IsIgnitionPulse() const { return IgnitionPulse; }
    void StopIgnitionPulse();
    void StartGasOff(uint32_t time);
    uint8_t IsGasOff() const { return GasOff; }
    void StopGasOff();
    void SetPulseStartTime(uint32_t t) { PulseStart = t; }
    uint32_t GetPulseStartTime() const { return PulseStart; }

    // Ignition bookkeeping.
    void StartBurning() { Burning = 1; }
    void StopBurning() { Burning = 0; }
    uint8_t IsBurning() const { return Burning; }
    void IncIgnitionAttempts() { ++IgnitionAttempts; }
    // Last clock second at which a flame gas was not ready during the ignition.
    uint32_t GetIgnitionGasTime() const { return IgnitionGasTime; }
    void SetIgnitionGasTime(uint32_t seconds) { IgnitionGasTime = seconds; }
    void SetIgnitionAttempts(uint8_t v) { IgnitionAttempts = v; }
    uint8_t GetIgnitionAttempts() const { return IgnitionAttempts; }
    void SetBurnError(uint8_t v) { BurnError = v; }
    void ClearBurnError() { BurnError = 0; }
    uint8_t GetBurnError() const { return BurnError; }
    void SetGasNotReadyTime(uint32_t t) { GasNotReadyTime = t; }
    uint32_t GetGasNotReadyTime() const { return GasNotReadyTime; }
    void SetIgnitionState(uint8_t s) { IgnitionState = s; }
    uint8_t GetIgnitionState() const { return IgnitionState; }
    void SetIgnitionStateTime(uint32_t t) { IgnitionStateTime = t; }
    uint32_t GetIgnitionStateTime() const { return IgnitionStateTime; }
    void SetHeatWait(uint8_t v) { HeatWait = v; }
    uint8_t GetHeatWait() const { return HeatWait; }
    void SetTempReached(uint8_t v) { TempReached = v; }
    uint8_t GetTempReached() const { return TempReached; }
    void SetTempReachedTime(uint32_t t) { TempReachedTime = t; }
    uint32_t GetTempReachedTime() const { return TempReachedTime; }
    void SetSaving(uint8_t v) { Saving = v; }
    uint8_t IsSaving() const { return Saving; }

    // Per-connection report caches; a connection above 2 writes nothing and reads 0.
    void SetSentWaitTime(uint8_t c, uint16_t v) { WriteAt(SentWaitTimes, c, v); }
    uint16_t GetSentWaitTime(uint8_t c) const { return ReadAt(SentWaitTimes, c); }
    void SetPrevStage(uint8_t c, uint8_t stage) { WriteAt(PrevStages, c, stage); }
    uint8_t GetPrevStage(uint8_t c) const { return ReadAt(PrevStages, c); }

    // Slot 0 returns the ignition fields and the saved signal level to their constructed values.
    void ResetMethod(uint8_t slot);

protected:
    // The gas channel of a flame-gas operation; null, with the console line that names the operation, when no
    // regulator serves the gas index.
    CGasChannel* FlameGasChannel(uint8_t gasIndex, const char* operation) const;
    // Every regulator of slots 0-2 leaves its burning mode.
    void StopRegulatorsBurningMode();

private:
    // Calls op on the regulator of every slot 0-2 that holds one.
    template <typename Op>
    void ForEachRegulator(Op op);

    DetectorSamples Samples;
    uint32_t LastCode = 0;
    float CurrentValue = 0.0f;
    uint32_t PointCounter = 0;
    uint8_t DetectorNumber = 0;
    uint8_t DTPNumber = 0;
    uint8_t FrequencyCode = 1;
    uint16_t TimeCheatWindow = 50;
    uint32_t BoardUniqueNumber = 0;
    std::string BoardSerial;
    uint8_t BoardAddress = 0;
    uint8_t BoardVersion = 0;
    std::string Formula;
    uint32_t IgnitionStateTime = 0;
    float SavedSignalLevel = 0.0f;
    uint8_t Burning = 0;
    uint8_t IgnitionAttempts = 0;
    uint32_t IgnitionGasTime = 0;
    uint8_t BurnError = 0;
    uint32_t GasNotReadyTime = 0;
    uint8_t SlowChange = 0;
    uint32_t SlowChangeStart = 0;
    uint8_t IgnitionPulse = 0;
    uint32_t PulseStart = 0;
    uint8_t GasOff = 0;
    uint8_t Saving = 0;
    uint16_t MainSupplyCode = 0;
    uint16_t SecondSupplyCode = 0;
    uint16_t SourceCode = 0;
    uint32_t SourceState = 0;
    uint8_t StatusCS = 0;
    uint8_t BalanceState = 0;
    uint8_t Overload = 0;
    float PossSignalValue = 0.0f;
    uint8_t PossSignal = 0;
    uint8_t TCDType = 0;
    uint8_t UseDAC = 0;
    uint32_t KoefDAC = 0;
    float OffsetDAC = 0.0f;
    float Voltage = 0.0f;
    uint8_t Polarity = 0;
    uint8_t Gain = 1;
    uint8_t Range = 0;
    std::string DetectorName = "Detector";
    uint8_t FlameControl = 1;
    uint8_t IgnitionState = IGN_IDLE;
    uint8_t HeatWait = 0;
    uint8_t TempReached = 0;
    uint32_t TempReachedTime = 0;
    std::array<uint16_t, kComputerCount> SentWaitTimes{};
    uint8_t UseFilter = 0;
    std::array<uint8_t, kComputerCount> PrevStages{};
    uint8_t TypeValue = 0;
    bool saveDropReported = false;
};

// A new detector element of the class its subtype calls for, with that subtype and the detector type set.
std::unique_ptr<CDetector> CreateDetector(uint16_t subtype);
