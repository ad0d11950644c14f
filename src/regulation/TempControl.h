// The heater temperature controller of a power module: ramps to each set point, holds it, checks heating
// and drives the column oven's cooling.
#pragma once

#include <array>
#include <cstdint>

// One heater channel of a power module as the controller sees it. The power module writes the set point,
// rate, readings and programme fields before each control step; the limits come from CTempControl::Reset.
struct HeaterChannelRecord {
    int16_t maximum = 0;        // tenths of a degree
    int16_t minimum = 0;        // tenths of a degree
    int16_t band = 0;           // m°: around the set point (flag kFlagOutsideBand)
    int16_t setPoint = 0;       // tenths; lowered to the maximum by CalcReaction
    uint16_t rate = 0;          // tenths of a degree per minute; CalcReaction may lower it
    int32_t measured = 0;       // m°
    int16_t nextStepValue = 0;  // tenths; programme step after the current one, 0 when none
    int16_t stepRate = 0;       // tenths per minute, rate of the current programme step
    uint16_t holdTime = 0;      // seconds, hold time of the current programme step
    uint8_t programme = 0;      // 1 while a temperature programme drives the channel
    uint8_t enabled = 0;        // 1: regulate
    int32_t startValue = 0;     // m°; where a new reaction's ramp starts
};

// Cryogenic cooling of the thermostat of one call; active 0 means the thermostat has none.
struct CryoControlRecord {
    uint8_t active = 0;
    uint8_t coolantType = 0;
    int32_t limitTemp = 0;  // m°
    int32_t minTemp = 0;    // m°
    int32_t critTemp = 0;   // m°
    int16_t valveOutput = 0;  // written by CalcReaction
};

// What one control step hands back besides its flags. The door position is written for channel 0 only.
struct ReactionPlaces {
    uint16_t output = 0;        // heater output 0-4095
    int32_t differential = 0;
    int32_t integral = 0;
    int32_t proportional = 0;
    int32_t boost = 0;          // IntegralBoost of the channel
    int32_t linearTarget = 0;   // m°: the ramp target of this step
    int32_t parabolicTarget = 0;  // m°: equal to the linear target before the hand-over
    uint16_t doorPosition = 0;  // column cooling door, 0-1300 steps
};

// The heater temperature controller of a power module: plans the approach to each new set point (a ramp at
// the requested rate handing over to a parabola that ends at the set point), follows it with a PID law whose
// gains depend on channel, heater and temperature, checks that a heater heats, and for channel 0, the column
// oven, drives the cooling door, the cooling output and the cryogenic valve. Channels 0-6: 0 the column,
// 1, 3, 5 the vaporizers, 2, 4, 6 the detector heaters. Temperatures are m° unless said otherwise.
class CTempControl {
public:
    static constexpr int kChannels = 7;
    static constexpr int kHistory = 12;
    static constexpr int32_t kOutputMax = 4095;
    static constexpr int32_t kIntegralMax = 40950;
    static constexpr int32_t kIntegralAccuMax = 10483200;  // kIntegralMax in 1/256 units
    static constexpr float kDoorMax = 1300.0f;

    // Result flags of CalcReaction.
    static constexpr uint8_t kFlagHeatingFailure = 4;
    static constexpr uint8_t kFlagOutsideBand = 8;
    static constexpr uint8_t kFlagOverMaximum = 16;
    static constexpr uint8_t kFlagBelowMinimum = 32;

    CTempControl();
    ~CTempControl() = default;

    void Reset();
    // Once per elapsed second.
    void Tick();
    void SetDoorOpen(uint8_t open) { DoorOpen = open; }

    // One control step of channel ch (0-6) with `record`, normally the channel's own record.
    uint8_t CalcReaction(uint8_t ch, HeaterChannelRecord& record, ReactionPlaces& places, CryoControlRecord& cryo,
                         uint8_t coolState, uint8_t heatingMode, uint16_t heaterPower, uint8_t newData);

    // The record of channel ch for the power module to fill; null for a channel above 6.
    HeaterChannelRecord* GetChannelRecord(uint8_t ch) { return ch < kChannels ? &Records[ch] : nullptr; }

    uint8_t IsCoolingOutputChanged() const { return CoolingOutputChanged; }
    // For the PC frames: reading here leaves the changed mark to the power module, which sends on it.
    uint8_t GetCoolingOutput() const { return CoolingOutput; }
    uint8_t TakeCoolingOutput() {
        CoolingOutputChanged = 0;
        return CoolingOutput;
    }
    uint8_t GetSentCoolingOutput(uint8_t connection) const {
        return connection < SentCoolingOutput.size() ? SentCoolingOutput[connection] : 0;
    }
    void SetSentCoolingOutput(uint8_t connection, uint8_t value) {
        if (connection < SentCoolingOutput.size()) {
            SentCoolingOutput[connection] = value;
        }
    }

    // type 0 kpro, 1 kint, 2 kdif: the gains of this controller, which its own steps adapt too.
    void SetKoef(uint8_t type, uint8_t ch, int16_t value);
    int16_t GetKoef(uint8_t type, uint8_t ch) const;

    // Heating type of a gain table row, kept for the parameter interface (each step takes its heating mode as
    // an argument). Rows above 6 are ignored and read 0.
    void SetRowHeatingType(uint8_t ch, uint8_t type) {
        if (ch < kChannels) {
            RowHeatingType[ch] = type;
        }
    }
    uint8_t GetRowHeatingType(uint8_t ch) const { return ch < kChannels ? RowHeatingType[ch] : 0; }

    void SetFrequency(uint8_t steps) { Frequency = steps; }
    // selector 0 prop, 1 int, anything else diff.
    void SetDoorKoef(uint8_t selector, float value);
    float GetDoorKoef(uint8_t selector) const;

private:
    friend struct TempControlProbe;  // tests read the plan and the accumulators

    // The rules of one control step, in the order CalcReaction applies them.
    static uint8_t LimitFlags(const HeaterChannelRecord& record, int64_t wideDiff);
    void UpdateMeans(uint8_t ch, int32_t T);
    void HoldOff(uint8_t ch, int32_t diff, const HeaterChannelRecord& record, ReactionPlaces& places,
                 const CryoControlRecord& cryo, uint8_t coolState, uint8_t heatingMode);
    bool NeedsNewReaction(uint8_t ch, const HeaterChannelRecord& record, int32_t desired, uint8_t coolState) const;
    bool AdvancePlan(uint8_t ch, int32_t desired, uint8_t newData);
    void CountColumnSteps(const HeaterChannelRecord& column, uint8_t heatingMode);
    int32_t LinearTarget(uint8_t ch, uint16_t rate, int32_t desired) const;
    int32_t ParabolicTarget(uint8_t ch, int32_t desired) const;
    int32_t TrackingError(uint8_t ch, const HeaterChannelRecord& record, int32_t linear, int32_t parabolic) const;
    void CalcOutput(uint8_t ch, int32_t e, int32_t diff, int32_t desired, bool atHandOver, ReactionPlaces& places,
                    uint8_t cryoActive, uint8_t coolState, uint8_t heatingMode);
    uint8_t CheckHeating(uint8_t ch, HeaterChannelRecord& record, uint16_t output, int32_t e, uint8_t heatingMode,
                         uint8_t flags);
    void ControlCryo(uint8_t ch, int32_t T, int32_t desired, CryoControlRecord& cryo);
    // Products are taken in 64 bits: a gain set from a PC times a large error does not fit 32.
    int64_t CalcProportional(uint8_t ch, int32_t e, uint8_t heatingMode) const;
    int64_t CalcDifferential(uint8_t ch, int32_t e, uint8_t heatingMode) const;
    int32_t CalcIntegral(uint8_t ch, int32_t e, int32_t diff, int32_t desired, uint8_t heatingMode,
                         uint8_t cryoActive);
    uint16_t CalcDoorPosition(int32_t e, int32_t d, const HeaterChannelRecord& column,
                              const CryoControlRecord& cryo, uint8_t coolState, uint8_t heatingMode);
    double DoorStepRising(int32_t e, int32_t T, const HeaterChannelRecord& column) const;
    double DoorStepPreOpen(int32_t e);
    double DoorStepHolding(int32_t e, int32_t T, uint8_t heatingMode);
    double DoorStepCoolState(double i, int32_t e, int32_t T, const HeaterChannelRecord& column, uint8_t coolState);
    double DoorStepFalling(int32_t e, int32_t d, const HeaterChannelRecord& column, uint8_t coolState);
    uint16_t FinishDoorPosition(double i, int32_t d, int32_t T, const HeaterChannelRecord& column,
                                const CryoControlRecord& cryo);
    void StartReaction(uint8_t ch, HeaterChannelRecord& record, const CryoControlRecord& cryo, int32_t desired,
                       uint8_t coolState, uint8_t heatingMode, uint16_t heaterPower);
    void StartVaporizerReaction(uint8_t ch, const HeaterChannelRecord& record, const CryoControlRecord& cryo,
                                int32_t desired, uint8_t heatingMode, uint16_t heaterPower);
    int32_t StartDirection(uint8_t ch, const HeaterChannelRecord& record, int32_t desired, uint8_t heatingMode,
                           uint16_t heaterPower);
    void StartColumnReaction(const HeaterChannelRecord& column, const CryoControlRecord& cryo, int32_t desired,
                             uint8_t heatingMode);
    void PlanTimes(uint8_t ch, const HeaterChannelRecord& record, int32_t desired, int32_t handOverTemp,
                   uint8_t heatingMode, uint16_t heaterPower);
    void SetCoolingOutput(uint8_t value);
    static int16_t CalcCryoValve(uint8_t ch, int32_t rawOutput, int32_t T, const CryoControlRecord& cryo);

    // Gain tables, index = heater channel. Each controller has its own: two power modules (or two units in one
    // process) must not regulate with each other's gains.
    std::array<int16_t, kChannels> kpro{2, 25, 8, 25, 8, 25, 8};
    std::array<int16_t, kChannels> kint{50, 30, 20, 30, 20, 30, 20};
    std::array<int16_t, kChannels> kdif{23, 40, 20, 40, 20, 40, 20};
    // Door rule: heater output summed while the column sits low on power above 100 degrees.
    int32_t summ_influence = 0;

    uint8_t DoorOpen = 0;
    uint8_t CoolingOutput = 0;
    uint8_t CoolingOutputChanged = 1;  // so the first cycle sends the initial off state
    std::array<uint8_t, 3> SentCoolingOutput{};
    uint8_t DoorPause = 0;
    std::array<uint8_t, kChannels> ReactionSeconds{};
    uint16_t ColumnSeconds = 0;
    int32_t Output = 0;
    int32_t RawOutput = 0;
    float DoorPosition = 0.0f;
    std::array<std::array<int32_t, kHistory>, kChannels> History{};
    std::array<int32_t, kChannels> DesiredValue;
    std::array<uint16_t, kChannels> DesiredSpeed{};
    std::array<int32_t, kChannels> LastError{};
    std::array<int32_t, kChannels> Integral{};
    std::array<uint8_t, kChannels> NewReactionRequest{};
    std::array<uint8_t, kChannels> Falling{};  // 0 rising, 1 falling, 255 door pause (column)
    uint8_t RisingProgramme = 0;
    std::array<int16_t, kChannels> IntegralBoost{};
    int32_t MeanOlder = 0;
    int32_t MeanNewer = 0;
    std::array<int32_t, kChannels> timeCur{};
    std::array<int32_t, kChannels> timeEnd2{};
    std::array<int32_t, kChannels> timeEnd{};
    std::array<int32_t, kChannels> timePred{};
    std::array<int32_t, kChannels> StartTemp{};
    std::array<float, kChannels> kD{};
    std::array<int8_t, kChannels> Direction{};
    std::array<int32_t, kChannels> FullPowerTemp{};
    int32_t CoolDivisor = 400;
    float FallBoost = 0.0f;
    float RiseBoost = 0.0f;
    uint8_t FallingNext = 0;
    uint8_t PreOpenArmed = 0;
    uint8_t ColumnFalls = 0;
    std::array<uint8_t, kChannels> BandState{};
    uint16_t GainSteps = 0;
    uint8_t Frequency = 130;
    float DoorKoefProp = -1.0f;
    float DoorKoefDiff = -0.005f;
    float DoorKoefInt = -0.005f;
    uint8_t DoorLock = 0;
    int32_t ColdSteps = 0;
    int32_t HotSteps = 0;
    uint8_t StoredCoolState = 0;
    int32_t LastColumnTemp = 0;
    std::array<HeaterChannelRecord, kChannels> Records{};
    std::array<uint8_t, kChannels> RowHeatingType{};
};
