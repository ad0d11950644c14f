// The unit's working state that no element holds: the last command's result, the work switch, the boards found,
// the card's error, the requests between the threads, the channels' start and stop requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/CheckedIndex.h"

// The unit's working state that no element holds. Its flags are raised by one thread and read by another
// (the bus thread, the main loop, the link), all with mainMutex held.
class UnitStatus {
public:
    static constexpr uint8_t kChannelRequestCount = 5;

    uint8_t GetCommandResult() const { return commandResult; }
    void SetCommandResult(uint8_t result) { commandResult = result; }
    // A board's firmware transfer: the share done, 0-1.
    float GetProgProgress() const { return progProgress; }
    void SetProgProgress(float progress) { progProgress = progress; }
    int32_t GetFreeMemory() const { return freeMemory; }

    // The bus thread works the boards only while work is enabled.
    void StartWork() { workEnabled = 1; }
    void StopWork() { workEnabled = 0; }
    uint8_t IsWorkEnabled() const { return workEnabled; }
    void SetFuncRegulatorPresent() { funcRegulatorPresent = 1; }
    uint8_t IsFuncRegulatorPresent() const { return funcRegulatorPresent; }
    void SetGasModulePresent() { gasModulePresent = 1; }
    uint8_t IsGasModulePresent() const { return gasModulePresent; }
    void SetDeviceListChanged() { deviceListChanged = 1; }
    uint8_t IsDeviceListChanged() const { return deviceListChanged; }
    void SetSDCardError() { sdCardError = 1; }
    uint8_t IsSDCardError() const { return sdCardError; }
    // State files found on the card that could not be read (the unit runs on its defaults), by their unit
    // paths, until the panel takes them to show.
    void AddUnreadableFile(std::string unitPath) { unreadableFiles.push_back(std::move(unitPath)); }
    std::vector<std::string> TakeUnreadableFiles() { return std::exchange(unreadableFiles, {}); }
    void SetPowerCycleRequest() { powerCycleRequest = 1; }
    void ClearPowerCycleRequest() { powerCycleRequest = 0; }
    uint8_t GetPowerCycleRequest() const { return powerCycleRequest; }
    void SetCoolingRelayOff() { coolingRelayOff = 1; }
    uint8_t IsCoolingRelayOff() const { return coolingRelayOff; }

    // Indexed bytes: a setter with a bad index changes nothing, a getter answers 0.
    void SetStartRequest(uint8_t index, uint8_t request) { WriteAt(startRequests, index, request); }
    uint8_t GetStartRequest(uint8_t index) const { return ReadAt(startRequests, index); }
    void SetStopRequest(uint8_t index, uint8_t request) { WriteAt(stopRequests, index, request); }
    uint8_t GetStopRequest(uint8_t index) const { return ReadAt(stopRequests, index); }

private:
    uint8_t commandResult = 0;
    uint8_t workEnabled = 1;
    float progProgress = 0.0f;
    std::array<uint8_t, kChannelRequestCount> startRequests{};
    std::array<uint8_t, kChannelRequestCount> stopRequests{};
    uint8_t funcRegulatorPresent = 0;
    uint8_t gasModulePresent = 0;
    int32_t freeMemory = 0;
    uint8_t deviceListChanged = 0;
    uint8_t sdCardError = 0;
    std::vector<std::string> unreadableFiles;
    uint8_t powerCycleRequest = 0;
    uint8_t coolingRelayOff = 0;
};
