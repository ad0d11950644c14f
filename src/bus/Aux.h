// The auxiliary board, which measures one quantity for the instrument.
#pragma once

#include <cstdint>

#include "bus/BusCadr.h"
#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CAdapter;
class CLog;

// The auxiliary board (kind 8). It measures one quantity, which the unit converts and keeps in the
// chromatograph as its "TTO" value. The scheduler reads it once per super-cycle, in the cycle of its slot.
class CAux : public CDevice {
public:
    static constexpr uint8_t kCmdVersion = 2;
    static constexpr uint8_t kCmdCommand3 = 3;
    static constexpr uint8_t kCmdRequest = 13;
    static constexpr uint8_t kCmdFrequency = 15;

    static constexpr uint8_t kMsgVersion = 1;
    static constexpr uint8_t kMsgMeasurement = 3;

    // The board's events come under its device class.
    static constexpr uint32_t kEventSource = 15;
    static constexpr int kReadAttempts = 11;
    static constexpr uint16_t kReadFailed = 0xFFFF;
    static constexpr uint8_t kLastSlot = 9;

    // The bus, the board's address, the process's busMutex and the hub.
    CAux(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter* hub);

    // Start-up: marks the board present, takes its slot and sends the start-up commands, under busMutex.
    void Run();
    void Start() override { Run(); }
    // One read under busMutex, counting a failed one as a read error.
    void Cycle();
    // Read in the cycle of its slot.
    BoardTurn ServeCycle(CBusSheduler& sheduler, size_t position) override;
    // The chromatograph no longer has its measurement.
    void RemoveElements(CAdapter& adapter) override;
    LostBoardEntry GetLostEntry(CAdapter& adapter) const override;
    // The caller holds busMutex: the number of messages handled, or kReadFailed.
    uint16_t ReadData();
    uint8_t ParseData(BusCadr record);
    void HandleRecord(IntDataCadr message);

    void SendCommand2();
    void Request(uint8_t value);
    void SendCommand3(uint8_t value);
    void SendFrequency(uint8_t code);

    uint8_t GetSlot() const { return Slot; }
    CAdapter* GetAdapter() const { return hub; }

    // The measurement's raw reading as the instrument shows it: scaled, corrected below the top of the range,
    // rounded, and 0 below 50.
    static float ConvertTTO(uint32_t raw);

private:
    void SendCommand(uint8_t code, const uint8_t* args, uint8_t count);
    void PostEvent(uint32_t code);
    CLog& Log() const;

    platform::BusDevice& bus;
    platform::Mutex& busMutex;
    CAdapter* hub;
    uint8_t Slot = 1;
};
