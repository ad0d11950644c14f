// The supervision pass the main routine runs four times a second, and what it works on.
#pragma once

#include <array>
#include <cstdint>

#include "bus/Device.h"
#include "instrument/Panel.h"

namespace platform {
class FileSystem;
class Mutex;
}  // namespace platform
class CAdapter;
class CChromatograph;
class CExtSignals;
class CKeyBoard;
class CLog;
class ClockThread;
class CPowerModule;
class EventQueue;
class PanelQueue;

// What one pass of the main loop works on.
struct MainLoopParts {
    CChromatograph& chrom;
    CPanel& panel;
    CAdapter& hub;
    CKeyBoard& keyboard;
    CExtSignals& signals;
    CLog& log;
    ClockThread& clock;
    EventQueue& events;
    PanelQueue& panelQueue;
    DeviceList& devices;
    platform::Mutex& mainMutex;
    const platform::FileSystem& files;
};

// The supervision pass the main routine runs four times a second: requests, ready outputs and start lines,
// the channel cycles, temperatures, the fan, hydrogen leaks, one record of each queue, the heater ticks
// and the deferred deletion.
class CMainLoop {
public:
    static constexpr uint8_t kActivityCode = 0;
    static constexpr uint16_t kRemovalStart = 4001;
    static constexpr uint16_t kRemovalPeriod = 200;
    static constexpr uint32_t kLeakHoldSeconds = 10;
    static constexpr uint32_t kStartPulseSeconds = 3;
    static constexpr uint32_t kReadyPulseSeconds = 5;
    static constexpr float kRelayOffColumnTemp = 39.5f;

    explicit CMainLoop(const MainLoopParts& parts) : p(parts) {}

    // The heater controller's seconds-of-minute at the last tick (the start-up takes it first).
    void SetLastTickTime(uint32_t secondsOfMinute) { lastTickTime = secondsOfMinute; }
    uint32_t GetLastTickTime() const { return lastTickTime; }
    uint16_t GetRemovalCounter() const { return removalCounter; }
    // The request bytes of the last pass, by channel index.
    const std::array<uint8_t, CPanel::kChannelRequestCount>& GetPassRequests() const { return startRequest; }

    // One pass under mainMutex. An exception that escapes a step ends the pass with "main catch".
    void Pass();

private:
    struct ReadyPort {
        uint8_t lastActivity = 0;
        uint32_t startPulseTime = 0;
        uint32_t readyPulseTime = 0;
    };

    void Steps();
    CPowerModule* FindPowerModule() const;
    void ReadLateBoards();
    void TakeRequests();
    void ServeSignalsBoard();
    void ReadyOutput(uint8_t port, uint8_t setCode, uint8_t clearCode, const char* setText, const char* clearText);
    void StartInput(uint32_t bits, uint32_t previous, uint8_t port);
    void ServeChannels();
    void ServeStartLines();
    void CheckOvens(CPowerModule* power);
    void CheckFan(CPowerModule* power, bool allOff, bool allCooling);
    void RelayOffAfterCooling(CPowerModule* power);
    void CheckHydrogenLeaks();
    void ServeQueues();
    void TickHeaters();
    void SweepRemoveList();

    MainLoopParts p;
    std::array<uint8_t, CPanel::kChannelRequestCount> startRequest{};
    std::array<ReadyPort, 2> readyPorts{};
    uint16_t removalCounter = kRemovalStart;
    uint32_t lastTickTime = 0;
};
