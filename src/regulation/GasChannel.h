// One regulated gas line of a pressure and flow regulator: its programmes, modes, readings and calibration.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "base/BoundedQueue.h"
#include "model/Element.h"
#include "model/ProgramSteps.h"

using IsoBarProgram = std::deque<IsoBar>;

// One regulated gas line of a pressure and flow regulator: its programmes per method slot, the stage gas
// values, the mode flags that select the set point, the readings with their per-PC histories, and the
// calibration and adaptation data the boards' regulation keeps in it. It computes no control output.
class CGasChannel : public CElement {
public:
    static constexpr uint32_t kHistoryCapacity = 128;
    static constexpr uint8_t kCalibrPointCount = 20;
    static constexpr uint8_t kDacTableSize = 20;

    CGasChannel();

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    // GetCompNumber is the element's own: EqualNumber + 1.
    void CopyMethod(uint8_t destination, uint8_t source) override;

    // Programmes. A point or slot out of range reads a default point and is never written.
    void AddProgramPoint(uint8_t s, const IsoBar& point);
    const IsoBar& GetProgramPoint(uint8_t s, uint16_t n) const;
    // Point n of slot s for writing; null when out of range.
    IsoBar* FindProgramPoint(uint8_t s, uint16_t n);
    const IsoBar& GetLastProgramPoint(uint8_t s) const;
    uint16_t GetProgramPointCount(uint8_t s) const;
    void SetProgramPointCount(uint8_t s, uint16_t n);
    void RemoveProgramPoint(uint8_t s, uint16_t n);
    void SetProgram(uint8_t s, const IsoBarProgram& program);
    // A slot past the table falls back to slot 0's programme, not to an empty one, so a caller
    // always gets a real programme back; for example, s equal to kMethodSlotCount returns
    // programs[0].
    const IsoBarProgram& GetProgram(uint8_t s) const { return s < kMethodSlotCount ? programs[s] : programs[0]; }
    uint8_t GetPrelaunch(uint8_t s) const { return s < kMethodSlotCount ? Prelaunch[s] : 0; }
    // A slot out of range is dropped without notice, and GetPrelaunch reads 0 for it.
    void SetPrelaunch(uint8_t s, uint8_t v) {
        if (s < kMethodSlotCount) {
            Prelaunch[s] = v;
        }
    }
    void ResetProgram(uint8_t s);

    // Stage gas values, kept in hundredths.
    void SetCoolingGas(float v) { CoolingGas = ToHundredths(v); }
    float GetCoolingGas() const { return FromHundredths(CoolingGas); }
    // Setting the base burning value also sets the value in force, so a later ResetCurrBurningGas
    // brings back this same value.
    void SetBurningGas(float v) { BurningGas = CurrBurningGas = ToHundredths(v); }
    float GetBurningGas() const { return FromHundredths(BurningGas); }
    void SetBlowingGas(float v) { BlowingGas = ToHundredths(v); }
    float GetBlowingGas() const { return FromHundredths(BlowingGas); }
    void SetEconomyGas(float v) { EconomyGas = ToHundredths(v); }
    float GetEconomyGas() const { return FromHundredths(EconomyGas); }
    void SetCurrBurningGas(float v) { CurrBurningGas = ToHundredths(v); }
    float GetCurrBurningGas() const { return FromHundredths(CurrBurningGas); }
    // Undoes every SetCurrBurningGas call since the base was last set, because it copies
    // BurningGas back over CurrBurningGas.
    void ResetCurrBurningGas() { CurrBurningGas = BurningGas; }
    void SetSlowChangeGas(float v) { SlowChangeGas = ToHundredths(v); }
    float GetSlowChangeGas() const { return FromHundredths(SlowChangeGas); }
    // The slow change starts from the burning value in force.
    void TakeSlowChangeFromBurning() { SlowChangeGas = CurrBurningGas; }
    void SetPulseGas(float v) { PulseGas = ToHundredths(v); }
    float GetPulseGas() const { return FromHundredths(PulseGas); }

    // Programme state of slot 0.
    void SetIsoIndex(uint16_t index) { IsoIndex = index; }
    uint16_t GetIsoIndex() const { return IsoIndex; }
    const IsoBar& GetCurrentIso() const;
    const IsoBar* GetPrevIso() const;
    bool NextIso();
    // The index is compared as int, so an empty slot-0 programme counts as already at its last
    // point (0 + 1 >= 0); with three points, index 1 gives false and index 2 gives true.
    bool IsLastIso() const { return IsoIndex + 1 >= static_cast<int>(programs[0].size()); }
    uint32_t GetStartTime() const { return StartTime; }
    void SetStartTime(uint32_t t) { StartTime = t; }
    uint8_t GetProgramming() const { return Programming; }
    void SetProgramming(uint8_t p) { Programming = p; }
    // Programming uses the value 2 for a finished ramp; IsRampDone is true only for exactly 2,
    // whatever other values SetProgramming stores.
    void SetRampDone() { Programming = 2; }
    bool IsRampDone() const { return Programming == 2; }
    float GetRampValue() const { return RampValue; }
    void SetRampValue(float v) { RampValue = v; }
    // Any nonzero ProgramEnd counts as the end; the setter only ever writes 1.
    bool IsProgramEnd() const { return ProgramEnd != 0; }
    void SetProgramEnd() { ProgramEnd = 1; }
    void ClearProgramEnd() { ProgramEnd = 0; }

    // Mode flags and set point.
    void SetProgramMode(uint8_t v) { ProgramMode = v; }
    void SetCoolingMode(uint8_t v) { CoolingMode = v; }
    void SetBlowingMode(uint8_t v) { BlowingMode = v; }
    void SetBurningMode(uint8_t v) { BurningMode = v; }
    uint8_t IsBurningMode() const { return BurningMode; }
    void SetSlowChangeMode(uint8_t v);
    void SetPulseMode(uint8_t v) { PulseMode = v; }
    void SetOffMode(uint8_t v) { OffMode = v; }
    void SetHoldEnd(uint8_t v) { HoldEnd = v; }
    void SetBoostMode(uint8_t v) { BoostMode = v; }
    void SetTrackingMode(uint8_t v) { TrackingMode = v; }
    void SetTrackingValue(float v) { TrackingValue = v; }
    float GetTrackingValue() const { return TrackingValue; }
    void SetFixedMode(uint8_t v) { FixedMode = v; }
    uint8_t GetFixedMode() const { return FixedMode; }
    // Takes a copy of the set point in force at the moment of the call; later SetDesired calls do
    // not change FrozenSetPoint.
    void FreezeSetPoint() { FrozenSetPoint = DesiredInForce; }
    float GetFrozenSetPoint() const { return FrozenSetPoint; }
    void SetBoardState(uint8_t v) { BoardState = v; }
    float GetDesiredValue() const;
    // Writes DesiredInForce directly, without touching LastDesired, which IsDesiredChanged keeps
    // separately.
    void SetDesired(float v) { DesiredInForce = v; }
    float GetDesired() const { return DesiredInForce; }
    bool IsDesiredChanged(float v);
    bool IsReady() const;

    // Kind and control mode.
    void SetKind(uint8_t kind) { Kind = kind; }
    uint8_t GetKind() const { return Kind; }
    uint8_t IsFlowChannel() const;
    // Turns the channel's flag byte into a bool, so any nonzero value counts as a flow channel.
    bool IsFlow() const { return IsFlowChannel() != 0; }
    void SetMode(uint8_t s, uint8_t m);
    uint8_t GetMode(uint8_t s) const;
    uint8_t GetCurrentMode() const;

    // Readings and histories.
    float GetFirstReading() const { return FirstReading; }
    float GetSecondReading() const { return SecondReading; }
    // The value this channel regulates on: SecondReading for a flow channel, FirstReading for any
    // other kind.
    float GetMeasuredValue() const { return IsFlowChannel() ? SecondReading : FirstReading; }
    float GetColumnSpeed() const { return ColumnSpeed; }
    float GetColumnFlow() const { return ColumnFlow; }
    void SetFirstReading(float v);
    void SetSecondReading(float v);
    void SetColumnValues(float speed, float flow);
    uint32_t GetFirstReadingDataCount(uint8_t c) const;
    uint32_t GetColumnDataCount(uint8_t c, uint8_t q) const;
    uint32_t GetDriveDataCount(uint8_t c) const;
    float PopFirstReading(uint8_t c);
    // The second reading, column speed and column flow share one PopColumn, each with its own
    // queue index into columnHistory, so the second reading has no history array of its own.
    float PopSecondReading(uint8_t c) { return PopColumn(c, kColumnSecond); }
    float PopColumnSpeed(uint8_t c) { return PopColumn(c, kColumnSpeed); }
    float PopColumnFlow(uint8_t c) { return PopColumn(c, kColumnFlow); }
    float PopDrive(uint8_t c);
    void PushSetPointCode(uint32_t code);
    uint32_t PopSetPointCode(uint8_t c);
    uint32_t GetDataCount(uint8_t c) const;
    uint32_t GetSetPointCodeCount() const { return SetPointCodeCount; }
    uint32_t GetFirstReadingCount() const { return FirstReadingCount; }
    uint32_t GetSecondReadingCount() const { return SecondReadingCount; }
    void ClearConnectionData(uint8_t c);

    // Regulation bookkeeping.
    float GetAdjust() const { return Adjust; }
    void SetAdjust(float v);
    uint32_t GetSetPointTime() const { return SetPointTime; }
    void SetSetPointTime(uint32_t t) { SetPointTime = t; }
    uint32_t GetAdaptTime() const { return AdaptTime; }
    void SetAdaptTime(uint32_t t) { AdaptTime = t; }
    uint8_t HasNewData() const { return NewData; }
    void SetNewData() { NewData = 1; }
    void ClearNewData() { NewData = 0; }
    uint8_t GetSlotFlag() const { return SlotFlag; }
    void SetSlotFlag(uint8_t v) { SlotFlag = v; }
    uint32_t GetSentSetPoint() const { return SentSetPoint; }
    void SetSentSetPoint(uint32_t v) { SentSetPoint = v; }
    uint32_t GetRegulatorNumber() const { return RegulatorNumber; }
    void SetRegulatorNumber(uint32_t v) { RegulatorNumber = v; }
    uint8_t GetGasType() const { return GasType; }
    void SetGasType(uint8_t v) { GasType = v; }

    // Board codes to readings.
    static float GetGasFactor(uint8_t gasType, float elementFactor, float multiplier);
    // Static, so every input (gas type, factors, slot flag, kind and width flag) must come in as
    // an argument; it cannot read this channel's members.
    static float ConvertFirstReading(uint32_t code, uint8_t gasType, float elementFactor, float multiplier,
                                     uint8_t slotFlag, uint8_t kind, uint8_t wide);
    static float ConvertSecondReading(uint32_t code, uint8_t slotFlag, uint8_t kind, uint8_t wide);
    void SetFirstReadingCode(uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide);
    void SetSecondReadingCode(uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide);
    void SetDriveCode(uint32_t code);

    // Calibration: the linearisation table and the coefficients.
    void SetCalibrPointA(uint8_t i, float v) { SetCalibrPoint(i, 0, v); }
    void SetCalibrPointB(uint8_t i, float v) { SetCalibrPoint(i, 1, v); }
    // An index past the table reads 0.0f and never touches the array.
    float GetCalibrPointA(uint8_t i) const { return i < kCalibrPointCount ? CalibrKoefExt[i][0] : 0.0f; }
    float GetCalibrPointB(uint8_t i) const { return i < kCalibrPointCount ? CalibrKoefExt[i][1] : 0.0f; }
    bool IsCalibrTableValid() const;
    uint8_t GetCalibrTableLast() const;
    float Linearise(float v) const;
    void SetCalibrKoefPress(float v);
    float GetCalibrKoefPress() const { return CalibrKoefPress; }
    void SetZeroKoefPress(float v);
    float GetZeroKoefPress() const { return ZeroKoefPress; }
    // Clamps from below, so a multiplier under 1 is stored as 1.0; for example, 0.5 becomes 1.0
    // and 2.5 stays 2.5.
    void SetMultiplier(float v) { Multiplier = v < 1.0f ? 1.0f : v; }
    float GetMultiplier() const { return Multiplier; }

    // The learned DAC table.
    void StoreDacPoint(uint32_t value, uint32_t dac);
    uint32_t GetDacForValue(uint32_t value) const;
    // An index past the table reads 0, which is the same value a free entry holds, so a caller
    // cannot tell the two apart from the value alone.
    uint32_t GetDacTableValue(uint8_t i) const { return i < kDacTableSize ? DacTable[i].value : 0; }
    uint32_t GetDacTableDac(uint8_t i) const { return i < kDacTableSize ? DacTable[i].dac : 0; }
    uint32_t GetDacTableWeight(uint8_t i) const { return i < kDacTableSize ? DacTable[i].weight : 0; }
    // Each of the three setters silently ignores an index past the table.
    void SetDacTableValue(uint8_t i, uint32_t v) {
        if (i < kDacTableSize) {
            DacTable[i].value = v;
        }
    }
    void SetDacTableDac(uint8_t i, uint32_t v) {
        if (i < kDacTableSize) {
            DacTable[i].dac = v;
        }
    }
    void SetDacTableWeight(uint8_t i, uint32_t v) {
        if (i < kDacTableSize) {
            DacTable[i].weight = v;
        }
    }
    void ClearDacTable();

private:
    // Index of the inner array of columnHistory; kColumnQueueCount sizes that array and is not a
    // queue itself.
    enum ColumnQueue : uint8_t { kColumnSecond = 0, kColumnSpeed = 1, kColumnFlow = 2, kColumnQueueCount = 3 };

    using History = BoundedQueue<float, kHistoryCapacity>;
    using CodeHistory = BoundedQueue<uint32_t, kHistoryCapacity>;

    struct DacEntry {
        uint32_t value = 0;   // DACTableValue: the key; 0 marks a free entry
        uint32_t dac = 0;     // DACTableDAC: the stored word
        uint32_t weight = 0;  // DACTableWeight: stores since this entry's own last store
    };

    static uint32_t ToHundredths(float v);
    // Divides in double and then narrows to float, so 150 gives 1.5 and 1 gives 0.01.
    static float FromHundredths(uint32_t count) { return static_cast<float>(static_cast<double>(count) / 100.0); }
    float PopColumn(uint8_t c, uint8_t q);
    void SetCalibrPoint(uint8_t i, uint8_t column, float v);

    // One point list per method slot; slot 0 is the one that IsoIndex, the ramp and the
    // programme-end flag work on.
    std::array<IsoBarProgram, kMethodSlotCount> programs;
    std::array<uint8_t, kMethodSlotCount> Prelaunch{};
    uint8_t GasType = 0;
    // Both the cooling and the burning values default to 150 hundredths, which is 1.5.
    uint32_t CoolingGas = 150;
    uint32_t BurningGas = 150;
    uint32_t EconomyGas = 0;
    uint32_t BlowingGas = 0;
    // Starts at 0, not at BurningGas, so GetCurrBurningGas reads 0 until SetBurningGas or
    // ResetCurrBurningGas is called.
    uint32_t CurrBurningGas = 0;
    uint32_t SlowChangeGas = 0;
    uint32_t PulseGas = 0;
    // Position in programs[0]; only IsLastIso compares it against that programme's size.
    uint16_t IsoIndex = 0;
    uint32_t StartTime = 0;
    uint8_t Programming = 0;
    float RampValue = 0.0f;
    uint8_t ProgramEnd = 0;
    uint8_t ProgramMode = 0;
    uint8_t CoolingMode = 0;
    uint8_t BurningMode = 0;
    uint8_t BlowingMode = 0;
    uint8_t SlowChangeMode = 0;
    uint8_t PulseMode = 0;
    uint8_t OffMode = 0;
    uint8_t HoldEnd = 0;
    uint8_t BoostMode = 0;
    uint8_t FixedMode = 0;  // 0 normal, 1 frozen set point, 2 constant 100.0
    uint8_t TrackingMode = 0;
    uint8_t BoardState = 0;
    float FirstReading = 0.0f;
    float SecondReading = 0.0f;
    // Each history array has one queue per PC connection, indexed by the connection number c that
    // the Pop and Count methods take.
    std::array<History, kComputerCount> firstReadingHistory;
    // Indexed first by connection and then by ColumnQueue, so [c][kColumnFlow] holds connection
    // c's column flows.
    std::array<std::array<History, kColumnQueueCount>, kComputerCount> columnHistory;
    std::array<History, kComputerCount> driveHistory;
    float ColumnSpeed = 0.0f;
    float ColumnFlow = 0.0f;
    uint32_t FirstReadingCount = 0;
    uint32_t SecondReadingCount = 0;
    std::array<CodeHistory, kComputerCount> setPointCodeHistory;
    uint32_t SetPointCodeCount = 0;
    uint8_t Kind = 0;
    uint32_t SentSetPoint = 0;
    uint32_t RegulatorNumber = 0;
    // Control mode per method slot, zero-initialised like Prelaunch.
    std::array<uint8_t, kMethodSlotCount> Mode{};
    float Adjust = 1.0f;
    uint32_t SetPointTime = 0;
    uint32_t AdaptTime = 0;
    // Kept apart from DesiredInForce, so the set point last compared and the set point in force
    // can differ.
    float LastDesired = 0.0f;
    float DesiredInForce = 0.0f;
    uint8_t NewData = 0;
    uint8_t SlotFlag = 0;
    float CalibrKoefExt[kCalibrPointCount][2] = {};  // (A, B) per point
    float CalibrKoefPress = 1.0f;
    float ZeroKoefPress = 0.0f;
    // Stays at 1.0 or above whenever it is written through SetMultiplier.
    float Multiplier = 1.0f;
    float TrackingValue = 0.0f;
    // Value-initialised, so every entry starts with a key of 0 and is therefore free.
    std::array<DacEntry, kDacTableSize> DacTable{};
    float FrozenSetPoint = 0.0f;
};
