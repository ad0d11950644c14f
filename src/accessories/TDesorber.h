// The thermal desorber: its method record per slot, kept in the tenths it uses, and the stage it reports.
#pragma once

#include <cstdint>
#include <type_traits>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/ReadingQueues.h"
#include "base/NumberConversion.h"
#include "model/TimeValue.h"

// A temperature of the desorber's method, kept in tenths of a degree in 16 bits (`Stored` is uint16_t or
// int16_t). The setter takes degrees and drops the fraction of a tenth; an unsigned field goes through an
// unsigned 32-bit word, a signed one through a signed word, and keeps the low 16 bits, as the desorber's own
// firmware stores it.
template <typename Stored>
class TDesorberTenths {
public:
    void Set(float degrees) {
        const float product = degrees * 10.0f;
        const uint32_t word = std::is_signed_v<Stored> ? static_cast<uint32_t>(model::TruncToInt32(product))
                                                       : model::TruncToUint32(product);
        tenths = static_cast<Stored>(word & 0xFFFF);
    }
    float Get() const { return static_cast<float>(tenths / 10.0); }
    // Whole degrees, the fraction dropped toward zero.
    int32_t GetWhole() const { return tenths / 10; }
    Stored Raw() const { return tenths; }

private:
    Stored tenths = 0;
};
using TDesorberTemp = TDesorberTenths<uint16_t>;
using TDesorberSignedTemp = TDesorberTenths<int16_t>;

// One method slot of the thermal desorber. A new record is all zero.
class TDesorberMethodRecord : public ExtMethodRecord {
public:
    uint8_t GetMethodNumber() const { return MethodNumber; }
    void SetMethodNumber(uint8_t value) { MethodNumber = value; }
    uint8_t GetAnalysisCount() const { return AnalysisCount; }
    void SetAnalysisCount(uint8_t value) { AnalysisCount = value; }
    TDesorberTemp& TapTemp() { return tapTemp; }
    TDesorberTemp& TransLineTemp() { return transLineTemp; }
    uint8_t GetGasType() const { return GasType; }
    void SetGasType(uint8_t value) { GasType = value; }
    uint8_t GetBlowingGas() const { return BlowingGas; }
    void SetBlowingGas(uint8_t value) { BlowingGas = value; }
    uint8_t GetWaitingDesorbtion() const { return WaitingDesorbtion; }
    void SetWaitingDesorbtion(uint8_t value) { WaitingDesorbtion = value; }
    uint8_t GetWaitingReady() const { return WaitingReady; }
    void SetWaitingReady(uint8_t value) { WaitingReady = value; }
    uint8_t GetLeakless() const { return Leakless; }
    void SetLeakless(uint8_t value) { Leakless = value; }
    uint8_t GetBuzzer() const { return Buzzer; }
    void SetBuzzer(uint8_t value) { Buzzer = value; }
    uint8_t GetConfigSaving() const { return ConfigSaving; }
    void SetConfigSaving(uint8_t value) { ConfigSaving = value; }
    TDesorberTemp& TubeTempPreparing() { return tubeTempPreparing; }
    TDesorberSignedTemp& TrapTempLow() { return trapTempLow; }
    uint16_t GetPressureGN() const { return PressureGN; }
    void SetPressureGN(uint16_t value) { PressureGN = value; }
    TimeValue& GetStabTime() { return StabTime; }
    TDesorberTemp& TubeTempDesorbtion() { return tubeTempDesorbtion; }
    uint8_t GetFlowDesorbtion() const { return FlowDesorbtion; }
    void SetFlowDesorbtion(uint8_t value) { FlowDesorbtion = value; }
    TimeValue& GetDesorbtionTime() { return DesorbtionTime; }
    TDesorberTemp& TrapTempHigh() { return trapTempHigh; }
    uint8_t GetHeatingSpeed() const { return HeatingSpeed; }
    void SetHeatingSpeed(uint8_t value) { HeatingSpeed = value; }
    TimeValue& GetHeatingTime() { return HeatingTime; }
    TDesorberTemp& TubeTempCleaning() { return tubeTempCleaning; }
    uint8_t GetCleaningFlow() const { return CleaningFlow; }
    void SetCleaningFlow(uint8_t value) { CleaningFlow = value; }
    TimeValue& GetCleaningTime() { return CleaningTime; }
    TimeValue& GetWaitingTime() { return WaitingTime; }

    void Reset() { *this = TDesorberMethodRecord(); }

private:
    uint8_t MethodNumber = 0;
    uint8_t AnalysisCount = 0;
    TDesorberTemp tapTemp;
    TDesorberTemp transLineTemp;
    uint8_t GasType = 0;
    uint8_t BlowingGas = 0;
    uint8_t WaitingDesorbtion = 0;
    uint8_t WaitingReady = 0;
    uint8_t Leakless = 0;
    uint8_t Buzzer = 0;
    uint8_t ConfigSaving = 0;
    TDesorberTemp tubeTempPreparing;
    TDesorberSignedTemp trapTempLow;
    uint16_t PressureGN = 0;
    TimeValue StabTime;
    TDesorberTemp tubeTempDesorbtion;
    uint8_t FlowDesorbtion = 0;
    TimeValue DesorbtionTime;
    TDesorberTemp trapTempHigh;
    uint8_t HeatingSpeed = 0;
    TimeValue HeatingTime;
    TDesorberTemp tubeTempCleaning;
    uint8_t CleaningFlow = 0;
    TimeValue CleaningTime;
    TimeValue WaitingTime;
};

// The thermal desorber: its method slots, the stage and state flags it reports, and whether it is the
// automatic model.
class CTDesorber : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    // The measured values the desorber reports, in the order of its parameters frame.
    enum DataKind : uint8_t { kDataTT = 0, kDataBT = 1, kDataRT = 2, kDataLT = 3, kDataFT = 4, kDataPT = 5 };
    static constexpr uint8_t kDataKindCount = 6;

    void CopyMethod(uint8_t destination, uint8_t source) override;
    // Also forgets the reported stage and flags, whatever the slot: the desorber reports them afresh.
    void ResetMethod(uint8_t slot) override;
    // Empties the six queues of that PC connection only.
    void ClearComputerData(uint8_t connection) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    TDesorberMethodRecord* GetMethod(uint8_t slot) override;

    // A reported value of kind k in tenths, as the 16-bit word of the frame ("RT" is signed), queued for every
    // PC; a kind above 5 is ignored.
    void AddData(uint8_t kind, uint16_t word);
    // The oldest value of kind k for connection c in degrees, removed; 0.0 when none or out of range.
    float PopData(uint8_t kind, uint8_t connection);
    size_t GetDataCount(uint8_t kind, uint8_t connection) const {
        return kind < kDataKindCount ? data[kind].Count(connection) : 0;
    }

    uint8_t GetStage() const { return Stage; }
    void SetStage(uint8_t stage) { Stage = stage; }
    // The flag word as the desorber sent it; not 0 means busy or faulty.
    uint16_t GetStateFlags() const { return StateFlags; }
    // Outside a series, any state flag the desorber reports holds the channel.
    bool HoldsReadiness(bool inSeries) const override { return !inSeries && GetStateFlags() != 0; }
    void SetStateFlags(uint16_t flags) { StateFlags = flags; }
    // Bits 0..5 of the flag word, one by one, as the status frame publishes them.
    uint8_t GetStateFlag0() const { return StateFlagBit(0); }
    uint8_t GetStateFlag1() const { return StateFlagBit(1); }
    uint8_t GetStateFlag2() const { return StateFlagBit(2); }
    uint8_t GetStateFlag3() const { return StateFlagBit(3); }
    uint8_t GetStateFlag4() const { return StateFlagBit(4); }
    uint8_t GetStateFlag5() const { return StateFlagBit(5); }
    bool IsAuto() const { return Auto != 0; }
    bool IsManualModel() const override { return !IsAuto(); }
    void SetAuto() { Auto = 1; }

private:
    uint8_t StateFlagBit(uint8_t bit) const { return static_cast<uint8_t>((StateFlags >> bit) & 0x01); }

    ExtMethodSlots<TDesorberMethodRecord> records;
    ReadingQueues<int32_t> data[kDataKindCount];
    uint8_t Stage = 0;
    uint16_t StateFlags = 0;
    uint8_t Auto = 0;
};
