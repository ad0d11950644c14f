// One heater channel of a power module: a heated zone with its programme, limits and heater settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/BoundedQueue.h"
#include "base/CheckedIndex.h"
#include "model/Element.h"
#include "regulation/BaseTemp.h"

// One heater channel of a power module: a heated zone (column oven, detector, vaporizer, tap, accessory zone).
// It joins the temperature programme (CBaseTemp), the readings the power board reports with the queues that hand
// them and the regulation traces to each PC connection, and the marks through which the heater control, the
// readiness tests, the overheating check and the status frames speak about the heater.
class CThermostat : public CElement, public CBaseTemp {
public:
    static constexpr size_t kQueueCapacity = 64;
    static constexpr uint8_t kTraceValues = 7;
    static constexpr uint8_t kCoolTableSize = 100;
    // Subtypes: what the thermostat heats (column, detector, vaporizer), and the one with readiness rules of its own.
    static constexpr uint16_t kSubTypeColumn = 0;
    static constexpr uint16_t kSubTypeDetector = 1;
    static constexpr uint16_t kSubTypeVaporizer = 2;
    static constexpr uint16_t kSubTypeWideTolerance = 4;
    // Raw board code to sensor resistance in milliohms.
    static constexpr double kCodeToMilliohms = 0.953674216;

    CThermostat();

    uint16_t GetCompNumber() override { return static_cast<uint16_t>(HeaterNumber + 1); }
    // Copies the source slot's programme and "Prelaunch~" byte over the destination's.
    void CopyMethod(uint8_t destination, uint8_t source) override;
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    uint8_t GetBoardNumber() const { return BoardNumber; }
    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetHeaterNumber() const { return HeaterNumber; }
    // Also sets the heater channel's default MaxTemp.
    void SetHeaterNumber(uint8_t n);
    uint8_t GetHeatingType() const { return HeatingType; }
    void SetHeatingType(uint8_t t) { HeatingType = t; }
    std::string GetFormulaTemp() const { return FormulaTemp; }
    void SetFormulaTemp(const std::string& text) { FormulaTemp = text; }
    // The heater's name as the power board reports it.
    std::string GetBoardHeaterName() const { return BoardHeaterName; }
    void SetBoardHeaterName(const std::string& name) { BoardHeaterName = name; }
    uint16_t GetHeaterPower() const { return HeaterPower; }
    // Leaves PowerLimit as it is, even above the new power.
    void SetHeaterPower(uint16_t power) { HeaterPower = power; }
    uint16_t GetPowerLimit() const { return PowerLimit; }
    void SetPowerLimit(uint16_t limit);
    uint32_t GetBoardUniqueNumber() const { return BoardUniqueNumber; }
    void SetBoardUniqueNumber(uint32_t n) { BoardUniqueNumber = n; }
    uint8_t GetTempControlMode() const { return TempControlMode; }
    void SetTempControlMode(uint8_t mode) { TempControlMode = mode; }
    uint8_t GetAlarmCondition() const { return AlarmCondition; }
    void SetAlarmCondition(uint8_t value) { AlarmCondition = value; }
    uint8_t GetIgnorePermit() const { return IgnorePermit; }
    void SetIgnorePermit(uint8_t value) { IgnorePermit = value; }
    void ResetProgram(uint8_t slot) { CBaseTemp::ResetProgram(slot); }
    // Takes over all six programmes of the source; the "Prelaunch~" bytes and every other field stay.
    void CopyProgramsFrom(const CThermostat& source);

    // Readings and traces. A connection above 2 or a trace index above 6 reaches no queue.
    void AddReading(uint32_t code);
    float GetTemperature() const { return Temperature; }
    int32_t GetTemperatureMilli() const;
    uint32_t GetReadingsCount() const { return ReadingsCount; }
    uint32_t GetHistoryCount(uint8_t connection) const;
    float PopHistory(uint8_t connection);
    void AddTrace(const std::array<float, kTraceValues>& values);
    uint32_t GetTraceCount(uint8_t connection, uint8_t k) const;
    float PopTrace(uint8_t connection, uint8_t k);
    uint32_t GetTraceTotal() const { return TraceTotal; }
    void ClearConnection(uint8_t connection);
    uint8_t GetNewDataCount() const { return NewDataCount; }
    // The heater output last written to the board, 0-4095.
    uint16_t GetHeaterOutput() const { return HeaterOutput; }
    void SetHeaterOutput(uint16_t output) { HeaterOutput = output; }
    void IncNewDataCount() { ++NewDataCount; }
    void ClearNewDataCount() { NewDataCount = 0; }

    // Readiness and marks.
    bool IsReady() const;
    bool IsProgramWithinMaxTemp() const;
    uint8_t GetSentState(uint8_t connection) const { return ReadAt(SentState, connection); }
    void SetSentState(uint8_t connection, uint8_t value) { WriteAt(SentState, connection, value); }
    uint8_t IsHeatingOk() const { return HeatingOk; }
    void SetHeatingOk() { HeatingOk = 1; }
    void SetHeatingFault() { HeatingOk = 0; }
    uint8_t GetRelayFlag() const { return RelayFlag; }
    void SetRelayFlag(uint8_t value) { RelayFlag = value; }
    uint32_t GetNotReadyTime() const { return NotReadyTime; }
    void SetNotReadyTime(uint32_t seconds) { NotReadyTime = seconds; }
    uint8_t GetCoolState() const { return CoolState; }
    void SetCoolState(uint8_t state) { CoolState = state; }
    uint8_t GetReadyOverride() const { return ReadyOverride; }
    // Fast heating of the column, handed to its controller; and whether its cooling time is measured.
    uint8_t GetFastHeat() const { return FastHeat; }
    void SetFastHeat(uint8_t value) { FastHeat = value; }
    uint8_t GetCoolTime() const { return CoolTime; }
    void SetCoolTime(uint8_t value) { CoolTime = value; }
    void SetReadyOverride(uint8_t value) { ReadyOverride = value; }

    // Cool tables, carried from counters file to counters file. An index above 99 reads 0 and stores nothing.
    int32_t GetCoolTableValue(uint8_t i) const { return ReadAt(CoolTableValue, i); }
    void SetCoolTableValue(uint8_t i, int32_t v) { WriteAt(CoolTableValue, i, v); }
    int32_t GetCoolTableDiff(uint8_t i) const { return ReadAt(CoolTableDiff, i); }
    void SetCoolTableDiff(uint8_t i, int32_t v) { WriteAt(CoolTableDiff, i, v); }
    int32_t GetCoolTableKoef(uint8_t i) const { return ReadAt(CoolTableKoef, i); }
    void SetCoolTableKoef(uint8_t i, int32_t v) { WriteAt(CoolTableKoef, i, v); }
    int32_t GetCoolTableCool(uint8_t i) const { return ReadAt(CoolTableCool, i); }
    void SetCoolTableCool(uint8_t i, int32_t v) { WriteAt(CoolTableCool, i, v); }
    int32_t GetCoolTableWeight(uint8_t i) const { return ReadAt(CoolTableWeight, i); }
    void SetCoolTableWeight(uint8_t i, int32_t v) { WriteAt(CoolTableWeight, i, v); }

private:
    using CoolTable = std::array<int32_t, kCoolTableSize>;
    using Queue = BoundedQueue<float, kQueueCapacity>;


    uint8_t BoardNumber = 0;
    uint8_t HeaterNumber = 0;
    uint8_t HeatingType = 0;
    std::string FormulaTemp;
    std::string BoardHeaterName;
    std::array<Queue, kComputerCount> history;
    float Temperature = 0.0f;
    uint32_t ReadingsCount = 0;
    std::array<std::array<Queue, kTraceValues>, kComputerCount> traces;
    uint32_t TraceTotal = 0;
    uint8_t NewDataCount = 0;
    uint16_t HeaterPower = 70;
    uint16_t PowerLimit = 70;
    std::array<uint8_t, kComputerCount> SentState{};
    uint32_t BoardUniqueNumber = 0;
    uint8_t HeatingOk = 1;
    uint8_t TempControlMode = 0;
    uint8_t RelayFlag = 0;
    uint8_t AlarmCondition = 0;
    uint32_t NotReadyTime = 0;
    uint8_t IgnorePermit = 0;
    CoolTable CoolTableValue{};
    CoolTable CoolTableDiff{};
    CoolTable CoolTableKoef{};
    CoolTable CoolTableCool{};
    CoolTable CoolTableWeight{};
    uint8_t CoolState = 0;
    uint8_t ReadyOverride = 0;
    uint8_t FastHeat = 0;
    uint8_t CoolTime = 0;
    uint16_t HeaterOutput = 0;
};
