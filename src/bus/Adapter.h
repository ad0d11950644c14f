// The hub every board object receives: through it a board reaches the model, the device list and the
// events, instead of the whole instrument.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bus/Device.h"

class CChromatograph;
class CChannel;
class CDetector;
class CExtSignals;
class CLog;
class ClockThread;
class EventQueue;
class RemoveList;

// The hub every board object receives: through it a board reaches the instrument model, the device list,
// the event queue, the clock, the signals board, the removal list and the log. One global object, built
// without arguments and wired by the start-up; no lock of its own (every caller holds mainMutex).
class CAdapter {
public:
    // A detector data block: an 8-byte header, then the values, 4 bytes each.
    static constexpr size_t kDataBlockHeader = 8;
    static constexpr uint8_t kDataBlockValues = 100;

    CAdapter() = default;
    CAdapter(const CAdapter&) = delete;
    CAdapter& operator=(const CAdapter&) = delete;

    void SetChrom(CChromatograph* chrom) { chromatograph = chrom; }
    void SetDeviceList(DeviceList* list) { deviceList = list; }
    void SetEventQueue(EventQueue* queue) { eventQueue = queue; }
    void SetGlobalTime(ClockThread* clock) { globalTime = clock; }
    void SetExtSignals(CExtSignals* signals) { extSignals = signals; }
    void SetRemoveList(RemoveList* list) { removeList = list; }
    void SetStartupComplete() { startupComplete = 1; }
    void SetLog(CLog* log) { logObject = log; }

    CChromatograph* GetChromatograph() const { return chromatograph; }
    DeviceList* GetDeviceList() const { return deviceList; }
    ClockThread* GetGlobalTime() const { return globalTime; }
    CExtSignals* GetExtSignals() const { return extSignals; }
    CLog* GetLog() const { return logObject; }
    uint8_t IsStartupComplete() const { return startupComplete; }

    // The board at that position of the device list. A position past the end prints the list and throws
    // "Error: CAdapter: Device nothing".
    CDevice* GetDevice(uint8_t index);
    uint32_t GetDevicesCount() const;

    // Queues an instrument event; a full queue drops it silently.
    void PostEvent(uint32_t source, uint32_t number, uint32_t code);
    // Hands a removed element or board to the removal list, stamped with the clock's whole seconds.
    void PushToRemoveList(std::unique_ptr<CElement> element);
    void LogText(const std::string& text);

    // Ends the analysis of the channels that hold the element, at the clock's whole seconds.
    void StopElementAnalysis(CElement* element);
    // One sample of a detector for its data file: mark 1 collects it, mark 0 ends the detector's run.
    void SaveDetectorValue(CDetector* detector, float value, uint8_t mark);
    // Moves the detector's collected values into one data block on the channel's data queue.
    void SaveToLog(CDetector* detector, CChannel* channel);

private:
    CChromatograph* chromatograph = nullptr;
    DeviceList* deviceList = nullptr;
    EventQueue* eventQueue = nullptr;
    ClockThread* globalTime = nullptr;
    CExtSignals* extSignals = nullptr;
    RemoveList* removeList = nullptr;
    uint8_t startupComplete = 0;
    CLog* logObject = nullptr;
};

// The log of a board's hub; a board whose hub has none (tests of the bus alone) gets one that keeps nothing.
CLog& HubLog(const CAdapter* hub);
