// A detector amplifier board: its detector, its commands and the samples and source state it reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "bus/BusCadr.h"
#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CAdapter;
class CDetector;
class CLog;

// A detector amplifier board (kinds 1, 5 and 6). It carries one detector, which Run creates; it sends the
// board its start-up and control commands, reads the board's replies and hands the samples to the detector
// and, while data saving is on, to the hub's data path. Every exchange runs under busMutex: the commands,
// ReadStatus, AmpRead, ParseData and HandleRecord expect the caller to hold it; SetFrequency and Run take it
// themselves.
class CAmplifier : public CDevice {
public:
    // Board commands.
    static constexpr uint8_t kCmdVersion = 2;
    static constexpr uint8_t kCmdCommand3 = 3;
    static constexpr uint8_t kCmdAnalysisFlag = 8;
    static constexpr uint8_t kCmdSourceState = 9;
    static constexpr uint8_t kCmdRequest = 13;
    static constexpr uint8_t kCmdFrequency = 15;
    static constexpr uint8_t kCmdDTPNumber = 16;

    // Board message types.
    static constexpr uint8_t kMsgVersion = 1;
    static constexpr uint8_t kMsgFormula = 2;
    static constexpr uint8_t kMsgSample = 3;
    static constexpr uint8_t kMsgSourceStatus = 10;

    // Reads of one data request before it counts as failed.
    static constexpr int kReadAttempts = 11;
    static constexpr uint16_t kReadFailed = 0xFFFF;

    // The bus, the board's address, the process's busMutex and the hub.
    CAmplifier(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter* hub);

    // Start-up: creates the board's detector in the chromatograph and sends the start-up commands.
    void Run();
    void Start() override { Run(); }
    // The scheduler's amplifier step, which checks the read errors itself; a board not of an amplifier kind
    // is not served.
    BoardTurn ServeCycle(CBusSheduler& sheduler, size_t position) override;
    // Its log name for the scheduler's trace lines.
    void PrepareForPasses() override;
    // Polled in a slot of its detector's frequency code; a board without its detector has none.
    void TakePollSlot(CBusSheduler& sheduler) override;
    // Its detector.
    void RemoveElements(CAdapter& adapter) override;
    // Under its detector's name and number.
    LostBoardEntry GetLostEntry(CAdapter& adapter) const override;
    // Kinds 1, 5 and 6.
    bool HasAmplifierKind() const;
    void Stop() { RunFlag = 0; }
    uint8_t IsRunning() const { return RunFlag; }

    void SendCommand2();
    void SendCommand3(uint8_t value);
    void Request(uint8_t value);
    void SendAnalysisFlag(uint8_t flag);
    // The two-byte form, high byte first; answers BusWrite's result, 0 when nothing was sent.
    uint8_t SendSourceState(uint16_t state);
    // The three-byte form, low byte first (bits 0-23).
    void SendSourceState24(uint32_t state);
    void SendFrequency(uint8_t code);
    void SendDTPNumber(uint8_t number);
    // Stores the code and sends it, under busMutex.
    void SetFrequency(uint8_t code);
    uint8_t GetFrequency() const { return FrequencyCode; }

    // The board's two status bytes; false when the reply carries fewer.
    bool ReadStatus(uint8_t out[2]);
    // One data read with its retries: the number of messages handed over, or kReadFailed.
    uint16_t AmpRead();
    uint8_t ParseData(BusCadr record, uint32_t timeStamp);
    void HandleRecord(IntDataCadr message, uint32_t timeStamp);

    // The boards with a thermal-conductivity bridge.
    bool IsTCDBoard() const;
    CAdapter* GetAdapter() const { return hub; }

    uint8_t GetAnalysisFlag() const { return AnalysisFlag; }
    void SetAnalysisFlag(uint8_t v) { AnalysisFlag = v; }
    int32_t GetSourceState() const { return SourceState; }
    void SetSourceState(int32_t v) { SourceState = v; }
    uint8_t GetOverheat() const { return Overheat; }
    void SetOverheat(uint8_t v) { Overheat = v; }
    uint8_t GetDTPNumber() const { return DTPNumber; }
    void SetDTPNumber(uint8_t v) { DTPNumber = v; }
    void SetLogName(const std::string& name) { LogName = name; }
    std::string GetLogName() const { return LogName; }
    uint8_t GetPollSlot() const { return PollSlot; }
    void SetPollSlot(uint8_t v) { PollSlot = v; }

    // Samples handed to the detector, and samples the sequence numbers showed missing, since power-on.
    // Counters for tests and measurements; any thread may read them.
    uint64_t GetPointsProduced() const { return PointsProduced.load(std::memory_order_relaxed); }
    uint64_t GetPointsMissed() const { return PointsMissed.load(std::memory_order_relaxed); }

private:
    // The board command pattern: acknowledge poll, command frame, status poll. Answers BusWrite's result;
    // nothing is sent (and 0 answered) when the board does not acknowledge.
    uint8_t SendCommand(uint8_t code, const uint8_t* args, uint8_t count);
    void HandleVersion(const IntDataCadr& message);
    void HandleSample(const IntDataCadr& message, uint32_t timeStamp);
    void HandleSourceStatus(const IntDataCadr& message);
    // The board's detector, or null.
    CDetector* Detector();
    void PostDetectorEvent(CDetector* detector, uint32_t code);
    void LogText(const std::string& text);
    CLog& Log() const;

    platform::BusDevice& bus;
    uint8_t FrequencyCode = 0;
    CAdapter* hub;
    platform::Mutex& busMutex;
    uint8_t RunFlag = 1;
    uint8_t AnalysisFlag = 0;
    int32_t SourceState = 0;
    uint8_t Overheat = 0;
    uint8_t DTPNumber = 0;
    std::string LogName;
    uint8_t PollSlot = 0;
    uint8_t LastSequence = 0;
    uint8_t SequenceSeen = 0;
    // Written by the bus thread only.
    std::atomic<uint64_t> PointsProduced{0};
    std::atomic<uint64_t> PointsMissed{0};
};
