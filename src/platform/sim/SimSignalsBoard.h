// The external-signals board as its driver answers it, with inputs and buttons a test or the operator sets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/SignalsDevice.h"

namespace platform::sim {

// The external-signals board as its driver answers it: the rear connector's start and ready inputs and
// outputs, the front-panel Start key line, the power button and power switch, the analogue output, the
// start time stamps, a three-wire serial EEPROM of 16-bit words and a real-time clock chip. Tests and the
// host program work the inputs and read back what the unit drove. Nothing of the host is touched: the
// EEPROM lives in a state file under the data directory, the clock chip runs from the platform clock and a
// power-off is only recorded (and handed to the owner, which ends the host program in order).
class SimSignalsBoard : public SignalsDevice {
public:
    static constexpr size_t kEepromWords = 1024;  // 10-bit word addresses
    static constexpr const char* kEepromPath = "/board/eeprom.bin";
    static constexpr uint8_t kRtcRegisters = 0x80;

    // `rtcStart`: the chip's calendar at power-on, in seconds since 1970 (the chip keeps local time).
    SimSignalsBoard(Clock& clock, const FileSystem& files, int64_t rtcStart);

    // Inputs of the rear connector, port 1 or 2. A start input that becomes active stamps its start
    // source's time (source 3 for port 1, 4 for port 2) from the board's clock.
    void SetStartInput(int port, bool active);
    void SetReadyInput(int port, bool active);
    // The front-panel Start key line.
    void SetStartKey(bool held);
    // The sampling tap's switch closes: stamps start source 8.
    void TapSwitch();
    void SetPowerButton(bool pressed);
    // An operator's press of the power button for `micros`, and a pulse of start input 1 or 2: each begins
    // when the unit first reads the button (or the inputs), which it does only once its start-up is done, so
    // nothing pressed meanwhile is lost. True when the unit reads them already (it began now), false when it
    // waits. A press or pulse made while one lasts makes it last longer.
    bool PressPowerButton(uint64_t micros);
    bool PulseStartInput(int port, uint64_t micros);
    // The driver node is missing (Open fails and every request fails).
    void SetOpenFails(bool fails);
    // Called, outside the board's lock, for every power-off request; `reboot` when the clock chip's alarm
    // fires every second with its interrupt enabled (the board switches the power on again at once).
    void SetPowerOffHandler(std::function<void(bool reboot)> handler);

    struct OutputRecord {
        uint8_t code = 0;
        uint64_t micros = 0;  // platform clock
    };
    struct PowerOffRecord {
        uint64_t micros = 0;
        bool reboot = false;
    };
    std::vector<OutputRecord> Outputs() const;
    // Level of ready output 1 or 2.
    bool ReadyOutput(int port) const;
    // The last start-line code (port 1: 1, 2, 4; port 2: 7, 8, 14) sent for port 1 or 2; 0 before any.
    uint8_t StartLineCode(int port) const;
    // The last value of the start time stamp sent for port 1 or 2 (request 0x15), high 16 bits.
    uint16_t PortStartTime(int port) const;
    uint32_t DacValue() const;
    int KeepAliveCount() const;
    uint64_t LastKeepAlive() const;
    std::vector<PowerOffRecord> PowerOffs() const;
    uint16_t EepromWord(uint16_t word) const;
    // A register of the clock chip as the unit would read it (calendar registers in BCD).
    uint8_t RtcRegister(uint8_t reg);
    // The chip's calendar in seconds since 1970.
    int64_t RtcSeconds();
    // The board's time-stamp clock: hundredths of a second since power-on (wraps at 32 bits).
    uint32_t BoardTicks() const;

protected:
    int DoOpen() override;
    int DoRequestValue(uint8_t nn, uint32_t value) override;
    int DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t size) override;

private:
    int OutputCommand(uint8_t code);
    int RtcAccess(uint8_t* buffer);
    int EepromWriteEnable(const uint8_t* buffer);
    int EepromWrite(const uint8_t* buffer);
    int EepromRead(const uint8_t* buffer);
    void SaveEeprom();
    void LoadEeprom();
    int64_t CalendarLocked(uint64_t now) const;
    void WriteCalendarLocked(uint8_t reg, uint8_t value, uint64_t now);
    uint8_t ReadRegisterLocked(uint8_t reg, uint64_t now) const;
    bool AlarmEverySecondLocked() const;
    uint32_t TicksAt(uint64_t micros) const;

    Clock& clock_;
    const FileSystem& files_;
    const uint64_t powerOn_;
    mutable std::mutex mutex_;
    std::function<void(bool)> powerOffHandler_;
    bool openFails_ = false;
    bool opened_ = false;

    uint32_t inputs_ = 0;
    bool startKey_ = false;
    bool powerButton_ = false;
    // The operator's timed press and pulses: pending (their length) until the first read, then lasting until
    // the time kept.
    bool buttonRead_ = false;
    bool inputsRead_ = false;
    uint64_t pressPending_ = 0;
    uint64_t pressUntil_ = 0;
    std::array<uint64_t, 2> pulsePending_{};
    std::array<uint64_t, 2> pulseUntil_{};
    std::array<uint32_t, 256> startStamps_{};
    std::vector<OutputRecord> outputs_;
    std::array<bool, 2> readyOut_{};
    std::array<uint8_t, 2> startLine_{};
    std::array<uint16_t, 2> portStartTime_{};
    uint32_t dac_ = 0;
    int keepAlives_ = 0;
    uint64_t lastKeepAlive_ = 0;
    std::vector<PowerOffRecord> powerOffs_;

    std::array<uint16_t, kEepromWords> eeprom_{};
    bool writeEnabled_ = false;
    bool saveFailReported_ = false;

    // Calendar: seconds at `calendarMicros_` of the platform clock; it runs while the oscillator runs.
    int64_t calendar_ = 0;
    uint64_t calendarMicros_ = 0;
    std::array<uint8_t, kRtcRegisters> registers_{};
};

}  // namespace platform::sim
