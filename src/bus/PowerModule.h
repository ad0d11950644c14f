// The power module board: heaters, valves, taps, fans, cooling and what it reports.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "base/BoundedQueue.h"
#include "base/CheckedIndex.h"
#include "bus/BusCadr.h"
#include "bus/Device.h"
#include "bus/PowerControlState.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"
#include "regulation/TempControl.h"

class CAdapter;
class CChromatograph;
class CLog;

// One frame written to or read from the power board, kept for the PC software: clock time in hundredths of
// a second, the frame's length (its byte 1 + 3) and that many of its bytes.
struct BoardFrameRecord {
    static constexpr size_t kMaxBytes = 258;
    uint32_t time = 0;
    uint16_t length = 0;
    uint8_t bytes[kMaxBytes] = {};
};

// The power module board (kind 2): heaters of the column, vaporizers, detectors and other zones, gas valves
// and taps, ignition outputs, oven fans and door flap, and the main heater relay. It keeps what was last
// sent to the board and what the board last reported, talks to the board (PowerProtocol.cpp) and carries the
// heater controller of its zones. Callers hold mainMutex; the bus exchanges run under the board's bus mutex,
// which the scheduler's step, Run and CloseAllValves take.
class CPowerModule : public CDevice {
public:
    static constexpr uint8_t kThermChannels = 12;   // heater channels with a map entry
    static constexpr uint8_t kHeaterChannels = 16;  // heater channels the board reports
    static constexpr uint8_t kColumnHeater = 13;
    static constexpr uint8_t kValves = 10;
    static constexpr uint8_t kTaps = 25;
    static constexpr uint8_t kFans = 3;
    static constexpr uint8_t kIgnitions = 2;
    static constexpr uint8_t kTapGroups = 6;
    static constexpr uint8_t kTapGroupFields = 8;
    static constexpr uint8_t kShortTapGroupFields = 6;
    static constexpr uint8_t kSeriesCount = 32;
    static constexpr uint8_t kAnalogSeries = 8;
    static constexpr size_t kQueueCapacity = 64;
    static constexpr size_t kFrameLogCapacity = 100;
    static constexpr uint8_t kColumnRingSize = 60;

    // Configuration-pending bits.
    static constexpr uint8_t kPendingVersion = 1;
    static constexpr uint8_t kPendingConfig = 2;

    // Board commands.
    static constexpr uint8_t kCmdRequestVersion = 2;
    static constexpr uint8_t kCmdRequestReport = 3;
    static constexpr uint8_t kCmdSetValves = 4;
    static constexpr uint8_t kCmdConfigureHeather = 5;
    static constexpr uint8_t kCmdConfigureTaps = 6;
    static constexpr uint8_t kCmdIOTaps = 7;
    static constexpr uint8_t kCmdSetIgnition = 9;
    static constexpr uint8_t kCmdSetRelay = 10;
    static constexpr uint8_t kCmdSetFans = 11;
    static constexpr uint8_t kCmdConfigureDoor = 12;
    static constexpr uint8_t kCmdSetBoardParameter = 13;
    static constexpr uint8_t kCmdSetCoolingOutput = 16;
    static constexpr uint8_t kCmdSetFanLevel = 17;
    static constexpr uint8_t kCmdSetCryoLevel = 18;
    static constexpr uint8_t kCmdSetCryoSupply = 19;

    // Report selectors asked after the board's configuration report.
    static constexpr uint8_t kReportStatus = 18;
    static constexpr uint8_t kReportTapGroups = 19;

    // Board message types.
    static constexpr uint8_t kMsgVersion = 1;
    static constexpr uint8_t kMsgHeaterName = 2;
    static constexpr uint8_t kMsgMeasurement = 3;
    static constexpr uint8_t kMsgStatus = 4;
    static constexpr uint8_t kMsgError = 5;
    static constexpr uint8_t kMsgConfig = 6;
    static constexpr uint8_t kMsgTapConfig = 9;
    static constexpr uint8_t kMsgBackPanel = 10;

    // Measurement series with a meaning of their own.
    static constexpr uint8_t kSeriesAnalogFirst = 16;
    static constexpr uint8_t kSeriesAmbient = 24;
    static constexpr uint8_t kSeriesDump = 27;

    // The bus, the board's address, the process's busMutex and the hub (null in tests of the bus alone).
    CPowerModule(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter* hub);

    // Start-up configuration of the board; the board answers with VERSION and POWER CONFIG.
    void Run();
    void Start() override { Run(); }
    // Returns once no exchange with the board is in progress.
    void Stop();
    // The scheduler's power module step.
    BoardTurn ServeCycle(CBusSheduler& sheduler, size_t position) override;
    // Its taps, valves, doors, and the heated zones its heaters run (PowerElements.cpp); the console shows
    // the model before and after.
    void RemoveElements(CAdapter& adapter) override;
    void ForgetSentTo(uint8_t connection) override { SetSentOvenLockOut(connection, 0); }
    bool ShowsModelAfterRemoval() const override { return true; }
    LostBoardEntry GetLostEntry(CAdapter& adapter) const override;
    CTempControl& GetTempControl() { return TempControl; }
    // The heater control's memory from step to step (HeaterControl.cpp and its routines).
    PowerControlState& GetControlState() { return ControlState; }
    // How much heat the column oven still has to lose to reach `setPoint`: the recent samples above it,
    // newest first and weighted down with age, until one more than a degree below it.
    float GetColumnTempKoef(float setPoint) const;

    // Heater channel map, fan types and tap groups.
    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }
    CAdapter* GetAdapter() const { return hub; }
    void SetThermType(uint8_t channel, uint8_t kind);
    uint8_t GetThermType(uint8_t channel) const;
    void SetThermNumber(uint8_t channel, uint8_t number);
    uint8_t GetThermNumber(uint8_t channel) const;
    void SetFanType(uint8_t fan, uint8_t type);
    uint8_t GetFanType(uint8_t fan) const;
    void SetTapConfig(uint8_t entry, uint16_t value);
    uint16_t GetTapConfig(uint8_t entry) const;
    bool HasLongTapConfig() const { return LongTapConfig != 0; }
    // Field f of group g (0-5, 0-7) and its sent copy (fields 1-7); out of range reads 0 and writes nothing.
    uint16_t GetTapGroupField(uint8_t group, uint8_t field) const;
    uint16_t GetSentTapGroupField(uint8_t group, uint8_t field) const;
    void SetSentTapGroupField(uint8_t group, uint8_t field, uint16_t value);

    // States reported by the board or decided by the control step.
    uint8_t GetSentOvenLockOut(uint8_t connection) const { return ReadAt(SentOvenLockOut, connection); }
    void SetSentOvenLockOut(uint8_t connection, uint8_t v) { WriteAt(SentOvenLockOut, connection, v); }
    uint8_t GetOvenLockOut() const { return OvenLockOut; }
    void SetOvenLockOut(uint8_t v) { OvenLockOut = v; }
    uint8_t IsDoorOpen() const { return DoorOpen; }
    void SetDoorOpen(uint8_t v) { DoorOpen = v; }
    uint8_t IsRelayActive() const { return RelayActive; }
    void SetRelayActive(uint8_t v) { RelayActive = v; }
    void LockRelayOff() { RelayLockedOff = 1; }
    uint8_t IsRelayLockedOff() const { return RelayLockedOff; }
    uint32_t GetBackPanelFan() const { return BackPanelValue; }
    // A setting the PC software keeps on the board object (0 or 1); the board itself never reads it.
    void SetExtraData(uint8_t v) { ExtraData = v; }
    uint8_t GetExtraData() const { return ExtraData; }
    void SetSensorRange(uint8_t v);
    uint8_t GetSensorRange() const { return SensorRange; }
    uint8_t GetSensorOption() const { return SensorOption; }
    uint8_t GetInt100HzFault() const { return Int100HzFault; }
    uint8_t GetIntADCFault() const { return IntADCFault; }
    uint8_t GetRelayFeedback(uint8_t bit) const { return ReadAt(RelayFeedback, bit); }
    uint8_t GetConfigPending() const { return ConfigPending; }

    // What the control step last sent or wants to send.
    uint8_t GetValveState(uint8_t n) const { return ReadAt(ValveTable, n); }
    void SetValveState(uint8_t n, uint8_t v) { WriteAt(ValveTable, n, v); }
    uint8_t GetTapState(uint8_t n) const { return ReadAt(TapTable, n); }
    void SetTapState(uint8_t n, uint8_t v) { WriteAt(TapTable, n, v); }
    uint8_t GetIgnitionState(uint8_t n) const { return ReadAt(Ignition, n); }
    void SetIgnitionState(uint8_t n, uint8_t v) { WriteAt(Ignition, n, v); }
    uint32_t GetIgnitionOnTime(uint8_t n) const { return ReadAt(IgnitionOnTime, n); }
    void SetIgnitionOnTime(uint8_t n, uint32_t s) { WriteAt(IgnitionOnTime, n, s); }
    uint32_t GetIgnitionOffTime(uint8_t n) const { return ReadAt(IgnitionOffTime, n); }
    void SetIgnitionOffTime(uint8_t n, uint32_t s) { WriteAt(IgnitionOffTime, n, s); }
    uint8_t GetFanRequest(uint8_t n) const { return ReadAt(FanRequest, n); }
    void SetFanRequest(uint8_t n, uint8_t v) { WriteAt(FanRequest, n, v); }
    uint8_t GetFanSent(uint8_t n) const { return ReadAt(FanSent, n); }
    void SetFanSent(uint8_t n, uint8_t v) { WriteAt(FanSent, n, v); }
    uint8_t GetFanLevel() const { return FanLevel; }
    void SetFanLevelState(uint8_t v) { FanLevel = v; }
    uint8_t GetCryoSupplyState() const { return CryoSupply; }
    // The column temperature ring; entries not yet filled read 0.
    float GetColumnRingValue(uint8_t i) const { return ReadAt(ColumnRing, i); }
    void SetColumnRingValue(uint8_t i, float t) { WriteAt(ColumnRing, i, t); }
    uint8_t GetColumnRingIndex() const { return ColumnRingIndex; }
    void SetColumnRingIndex(uint8_t i) { ColumnRingIndex = i; }

    // Per-connection queues for the PC software (connections 0-2, analog series 0-7).
    void PushAnalogValue(uint8_t series, uint32_t raw);
    float PopAnalogValue(uint8_t connection, uint8_t series);
    uint32_t GetAnalogValueCount(uint8_t connection, uint8_t series) const;
    void PushBackPanelValue(uint16_t value);
    uint32_t PopBackPanelValue(uint8_t connection);
    uint32_t GetBackPanelValueCount(uint8_t connection) const;

    // The frame log.
    void LogBoardFrame(const BusCadr& frame);
    BoardFrameRecord PopBoardFrame(BoardFrameRecord& record);
    uint32_t GetBoardFrameCount() const { return static_cast<uint32_t>(FrameLog.size()); }

    // The board protocol (PowerProtocol.cpp). Each command waits for the ready poll first and is not sent
    // when the board stays busy; the three with a taken test answer whether the board took the command.
    bool WaitPowerModuleReady();
    uint8_t PollPowerStatus();
    void RequestVersion();
    void RequestReport(uint8_t selector);
    bool SetValves(uint8_t mask, uint8_t positions);
    void ConfigureHeather(uint16_t value, uint32_t value32);
    void ConfigureTaps(uint8_t group);
    bool IOTaps(uint8_t mask, uint8_t invertedPositions);
    void SetIgnition(uint8_t mask, uint8_t values);
    void SetRelay(uint8_t on);
    void SetFans(uint8_t mask, uint8_t values);
    void ConfigureDoor(uint16_t steps, uint8_t b1, uint8_t b2, uint8_t b3);
    void SetBoardParameter(uint8_t selector, uint32_t value);
    void SetCoolingOutput(uint8_t value);
    void SetFanLevel(uint8_t level);
    bool SetCryoLevel(uint8_t channel, uint8_t level);
    void SetCryoSupply(uint8_t value);
    void SendSensorSetting();
    void RelayOff();
    void SendDataFrame8();
    // Writes one data frame of records (each with its own length byte), logs it and polls the status once.
    void WriteDataRecords(const uint8_t* records, uint8_t count);
    // Closes every gas valve of the board at once, under the board's bus mutex.
    void CloseAllValves();
    // The gas valves whose position differs from what the board was last sent; StoreValvePositions records
    // every valve's position as sent.
    bool CollectValvePositions(uint8_t& positions, uint8_t& mask);
    void StoreValvePositions();

    // Reading the board: 0 after a read, -1 when every retry failed.
    int16_t ReadData();
    void ParseData(const BusCadr& reply);
    void DispatchPowerMessage(const IntDataCadr& message);
    void HandlePowerError(const IntDataCadr& message);
    void ConfigurePowerElements(CChromatograph& chrom, const IntDataCadr& message);

    // What the control step reaches through the hub; null, a closed log and clock 0 without one.
    void PostElementEvent(uint32_t uniqueNumber, uint32_t code);
    CChromatograph* Chrom() const;
    CLog& Log() const;
    uint32_t ClockTime() const;
    uint32_t ClockSeconds() const;
    platform::Mutex& BusMutex() { return busMutex; }

private:
    using FloatQueue = BoundedQueue<float, kQueueCapacity>;
    using ValueQueue = BoundedQueue<uint32_t, kQueueCapacity>;

    // A command frame [0xC0|a][n][code][args]: the ready poll, the write and the frame log.
    bool SendCommand(uint8_t code, const uint8_t* args, uint8_t count);
    // Command followed by one status poll.
    void SendCommandWithStatus(uint8_t code, const uint8_t* args, uint8_t count);
    // Command followed by the taken test.
    bool SendCommandTaken(uint8_t code, const uint8_t* args, uint8_t count);
    void ClearPending(uint8_t bit);
    void PostBoardEvent(uint32_t code);
    // What the board reaches through the hub (PowerElements.cpp); without a hub nothing is posted or found.
    void PostEvent(uint32_t source, uint32_t number, uint32_t code);
    void StopElementAnalysis(CElement* element);
    void ResetChannelStages();
    // Every thermostat on heater channel `channel` takes the reading `count` times.
    void ApplyHeaterReading(uint8_t channel, uint32_t code, uint32_t count);
    void StoreAmbientTemperature(float t);
    void SetColumnPowerFlag(bool on);

    void HandleVersion(const IntDataCadr& message);
    void HandleHeaterName(const IntDataCadr& message);
    void HandleMeasurement(const IntDataCadr& message);
    void HandleStatus(const IntDataCadr& message);
    void HandleTapStates(const IntDataCadr& message);
    void HandleValveStates(const IntDataCadr& message);
    void HandleBoardStatus(const IntDataCadr& message);
    void HandleTapConfig(const IntDataCadr& message);
    void HandleBackPanel(const IntDataCadr& message);
    // A fault bit of the board status: posts and resets the channel stages when it turns to 1.
    void UpdateFault(uint8_t& fault, uint8_t now, uint32_t code);

    platform::BusDevice& bus;
    platform::Mutex& busMutex;
    CAdapter* hub;
    uint8_t BoardNumber = 0;
    std::array<uint8_t, kValves> ValveTable{};
    std::array<uint8_t, kTaps> TapTable{};
    std::array<uint8_t, kIgnitions> Ignition{};
    uint8_t DoorOpen = 0;
    uint8_t RelayActive = 0;
    uint8_t OvenLockOut = 0;
    uint8_t Int100HzFault = 0;
    uint8_t IntADCFault = 0;
    std::array<uint8_t, kThermChannels> ThermType;
    std::array<uint8_t, kThermChannels> ThermNumber;
    std::array<uint8_t, kFans> FanType{3, 1, 2};
    std::array<std::array<uint16_t, kTapGroupFields>, kTapGroups> TapGroups{};
    std::array<std::array<uint16_t, kTapGroupFields>, kTapGroups> SentTapGroups{};
    std::array<uint32_t, kIgnitions> IgnitionOnTime{};
    std::array<uint32_t, kIgnitions> IgnitionOffTime{};
    uint8_t ConfigPending = 0;
    std::array<uint8_t, kFans> FanRequest{1, 0, 0};
    std::array<uint8_t, kFans> FanSent{0, 1, 1};
    uint8_t FanLevel = 0;
    uint8_t CryoSupply = 0;
    std::array<std::array<FloatQueue, kAnalogSeries>, kComputerCount> AnalogQueues;
    std::array<ValueQueue, kComputerCount> BackPanelQueues;
    uint32_t BackPanelValue = 1;
    CTempControl TempControl;
    PowerControlState ControlState;
    uint16_t PrevBackPanelValue = 1;
    std::array<uint8_t, kComputerCount> SentOvenLockOut{};
    std::array<float, kColumnRingSize> ColumnRing{};
    uint8_t ColumnRingIndex = 0;
    std::array<uint8_t, 2> RelayFeedback{};
    std::deque<BoardFrameRecord> FrameLog;
    uint8_t RelayLockedOff = 0;
    uint8_t LongTapConfig = 0;
    uint8_t SensorRange = 0;
    uint8_t SensorOption = 0;
    std::array<uint8_t, kSeriesCount> SeriesCounter{};
    std::array<uint8_t, kSeriesCount> SeriesSeen{};
    // Set by a POWER CONFIG message, read and cleared by the same ReadData.
    uint8_t ConfigReported = 0;
    uint8_t ExtraData = 0;
};

// The power module: the first board of kind 2 in list order; null without a list, without such a board, or when
// that board is not a power module's object.
CPowerModule* FindPowerModule(const DeviceList* devices);
