// The unit's only access to the external-signals board: start and ready lines, buttons, EEPROM and clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "platform/Clock.h"
#include "platform/SignalsDevice.h"
#include "platform/Stop.h"
#include "platform/SystemClock.h"

// The unit's only access to the external-signals board: start and ready lines of the rear connector, the
// front-panel Start key line, the power button and power switch, the analogue output, the board's start
// time stamps, the serial EEPROM and the real-time clock chip, all through the driver "buttons_dev". It is
// an element only by descent and never joins the instrument model. One object, owned by the main routine;
// every caller holds mainMutex, so it has no lock of its own.
class CExtSignals : public CElement {
public:
    // Input word bits (GetInputLines).
    // Control register of the clock chip: alarm 1 raises the interrupt line.
    static constexpr uint8_t kControlAlarm1Interrupt = 0x02;
    static constexpr uint8_t kControlInterruptControl = 0x04;
    static constexpr uint32_t kStartInput1 = 0x01;
    static constexpr uint32_t kReadyInput1 = 0x02;
    static constexpr uint32_t kStartInput2 = 0x04;
    static constexpr uint32_t kReadyInput2 = 0x08;

    // Clock chip registers.
    static constexpr uint8_t kRtcSeconds = 0x00;
    static constexpr uint8_t kRtcMinutes = 0x01;
    static constexpr uint8_t kRtcHours = 0x02;
    static constexpr uint8_t kRtcWeekDay = 0x03;
    static constexpr uint8_t kRtcDay = 0x04;
    static constexpr uint8_t kRtcMonth = 0x05;
    static constexpr uint8_t kRtcYear = 0x06;
    static constexpr uint8_t kRtcWakeUp = 0x07;
    static constexpr uint8_t kRtcAlarm1Seconds = 0x0B;
    static constexpr uint8_t kRtcAlarm1Minutes = 0x0C;
    static constexpr uint8_t kRtcAlarm1Hours = 0x0D;
    static constexpr uint8_t kRtcAlarm1Day = 0x0E;
    static constexpr uint8_t kRtcControl = 0x0F;
    static constexpr uint8_t kRtcTrickle = 0x11;

    // EEPROM words: the only ones the unit reads or writes.
    static constexpr uint8_t kEepromSerialNumber = 0;     // words 0-3: 8 characters, first of a pair high
    static constexpr uint8_t kSerialNumberLength = 8;
    static constexpr uint8_t kEepromPasswordSwitch = 15;  // bit 4 set: the front panel starts locked
    static constexpr uint16_t kPasswordSwitchBit = 0x10;
    static constexpr uint8_t kEepromPassword = 16;        // words 16-20: 10 characters, first of a pair low
    static constexpr uint8_t kPasswordLength = 10;
    static constexpr uint8_t kEepromConnectionMode = 27;  // bit 0
    static constexpr uint8_t kEepromChecksum = 64;        // XOR of words 0-63
    static constexpr uint8_t kEepromRunNewest = 65;       // nonzero: the start-up runs the newest method
    // The chip takes a written word in this time; multi-word writers pause after each word.
    static constexpr uint64_t kEepromWritePauseMicros = 10000;

    // Opens the driver and says so when it cannot; a driver that did not open fails every request.
    CExtSignals(platform::SignalsDevice& device, platform::SystemClock& systemClock);
    CExtSignals(const CExtSignals&) = delete;
    CExtSignals& operator=(const CExtSignals&) = delete;

    // ---- lines, power and time stamps ----
    void SendPowerOff();
    void SendOutputCommand(uint8_t code);
    // The low 18 bits of the value go to the analogue output.
    void SetDacValue(uint32_t value);
    // The input word; a failed request reads as no input active.
    uint32_t GetInputLines();
    // Bit 0: the front-panel Start key is held; a failed request reads as not held.
    uint8_t GetStartButtons();
    // A failed request reads as not pressed.
    bool IsPowerButtonPressed();
    // Time stamp of the last start of the start source; 0 when the board could not be asked.
    uint32_t GetStartTime(uint8_t source);
    uint32_t GetTapStartTime();
    // Start time stamp in the high 16 bits, external port 1 or 2 as 0 or 1 in the low 16 bits.
    void SendPortStartTime(uint32_t value);
    void KeepAlive();

    uint32_t GetLastInputs() const { return lastInputs; }
    void SetLastInputs(uint32_t inputs) { lastInputs = inputs; }
    // Output 0 or 1; another index reads 0 and is not stored.
    uint8_t GetReadyOutputState(uint8_t output) const { return output < 2 ? readyOutputStates[output] : 0; }
    void SetReadyOutputState(uint8_t output, uint8_t state) {
        if (output < 2) {
            readyOutputStates[output] = state;
        }
    }

    // ---- serial EEPROM ----
    // While set the EEPROM is left alone (the unit's firmware image is being copied into its flash).
    void SetDataFlashWriting() { dataFlashWriting = 1; }
    void ClearDataFlashWriting() { dataFlashWriting = 0; }
    uint8_t IsDataFlashWriting() const { return dataFlashWriting; }
    // 0 while the DataFlash-writing flag is set.
    uint16_t ReadEepromWord(uint8_t word);
    void WriteEepromWord(uint8_t word, uint16_t data);
    // The clock the pauses after EEPROM words sleep on, and the stop that ends them early. Until wired
    // they run on the system's monotonic clock.
    void SetPauseClock(platform::Clock& clock, const platform::StopToken& stop) {
        pauseClock_ = &clock;
        pauseStop_ = &stop;
    }
    // Exactly 8 characters from words 0-3; zero bytes stay in the text.
    std::string GetSerialNumber();
    // The first 8 characters into words 0-3, a missing one as 0, with a pause after each word.
    void SetSerialNumber(std::string_view text);
    void ClearConnectionModeFlag() { WriteEepromWord(kEepromConnectionMode, 0); }
    // Whether word 64 is the XOR of words 0-63.
    bool CheckEepromChecksum();
    // The password switch of word 15: on stores bit 4, off clears the word.
    void SetPasswordSwitch(bool on) { WriteEepromWord(kEepromPasswordSwitch, on ? kPasswordSwitchBit : 0); }
    bool IsPasswordSwitchOn() { return (ReadEepromWord(kEepromPasswordSwitch) & kPasswordSwitchBit) != 0; }
    // The user password into words 16-20 as its 10 characters (PasswordCharacters), with a pause before
    // the first word and after each. Nothing of it is printed.
    void StorePassword(std::string_view text);
    // Whether the typed text's 10 characters equal the stored ones; every position is compared.
    bool CheckPassword(std::string_view typed);
    // A password as it is stored and checked: its first 10 characters, a shorter one padded with '0'.
    static std::string PasswordCharacters(std::string_view text);

    // ---- real-time clock ----
    uint8_t GetRtcSeconds() { return ReadBcdRegister(kRtcSeconds); }
    uint8_t GetRtcMinutes() { return ReadBcdRegister(kRtcMinutes); }
    uint8_t GetRtcHours() { return ReadBcdRegister(kRtcHours); }
    uint8_t GetRtcDay() { return ReadBcdRegister(kRtcDay); }
    uint8_t GetRtcMonth() { return ReadBcdRegister(kRtcMonth); }
    uint8_t GetRtcYear() { return ReadBcdRegister(kRtcYear); }
    void SetRtcSeconds(uint8_t n) { WriteBcdRegister(kRtcSeconds, n); }
    void SetRtcMinutes(uint8_t n) { WriteBcdRegister(kRtcMinutes, n); }
    void SetRtcHours(uint8_t n) { WriteBcdRegister(kRtcHours, n); }
    void SetRtcWeekDay(uint8_t n) { WriteBcdRegister(kRtcWeekDay, n); }
    void SetRtcDay(uint8_t n) { WriteBcdRegister(kRtcDay, n); }
    void SetRtcMonth(uint8_t n) { WriteBcdRegister(kRtcMonth, n); }
    void SetRtcYear(uint8_t n) { WriteBcdRegister(kRtcYear, n); }

    // The alarm's time without the registers' mask bit (which AlarmToWakeUp sets).
    uint8_t GetAlarmHours() { return BcdValue(ReadRtcRegister(kRtcAlarm1Hours)); }
    uint8_t GetAlarmMinutes() { return BcdValue(ReadRtcRegister(kRtcAlarm1Minutes)); }
    // Alarm 1 fires daily at hh:mm:00.
    void SetAlarm1(uint8_t hours, uint8_t minutes);
    // "dd", "dd/mm" or "dd/mm/yy": the parts not given keep the clock's; the date is brought into range
    // first. Three or more '/' write nothing.
    void SetDate(std::string_view text);
    // "hh:mm" (hours up to 23, minutes up to 59) or "mm" alone (hours 0); seconds are kept.
    void SetTime(std::string_view text);
    // The same form, for the daily alarm.
    void SetAlarmTime(std::string_view text);

    uint8_t GetContolReg() { return ReadRtcRegister(kRtcControl); }
    void SetContolReg(uint8_t value) { WriteRtcRegister(kRtcControl, value); }
    void DisableAlarmInterrupt();
    // Alarm 1 fires every second with its interrupt on: a power-off is followed by a power-on at once.
    void AlarmToWakeUp();
    void SetTrickleCharger(uint8_t value) { WriteRtcRegister(kRtcTrickle, value); }
    // Reading the register clears the chip's flag of alarm 0 (0) or alarm 1 (1).
    void ClearAlarmFlag(uint8_t alarm);
    uint8_t GetWakeUpMode() { return ReadRtcRegister(kRtcWakeUp) & 0x03; }
    void SetWakeUpMode(uint8_t mode);
    void SetWakeUpFlags(uint8_t flags);
    void SetSystemTimeFromRtc();
    void SetRtcFromSystemTime();
    // The start-up's clock chip preparation: a byte into register 0x11, one read of register 7 (0) or 11 (1).
    void WriteRtcRegister11(uint8_t value) { WriteRtcRegister(kRtcTrickle, value); }
    void TouchAlarmRegister(uint8_t which) { (void)ReadRtcRegister(which != 0 ? kRtcAlarm1Seconds : kRtcWakeUp); }

private:
    uint8_t ReadRtcRegister(uint8_t reg);
    void WriteRtcRegister(uint8_t reg, uint8_t value);
    uint8_t ReadBcdRegister(uint8_t reg);
    static uint8_t BcdValue(uint8_t reg);
    // Sleeps for the chip's word write time on the wired clock.
    void PauseAfterEepromWrite();
    void WriteBcdRegister(uint8_t reg, uint8_t n);
    // Puts `bits` into register 7 under `mask`, keeping the rest of the byte.
    void UpdateWakeUpByte(uint8_t mask, uint8_t bits);
    // Says once per kind that a failed request was read as "nothing active".
    void ReportFailedRead(uint8_t& reported, const char* what);

    platform::SignalsDevice& device_;
    platform::SystemClock& systemClock_;
    uint8_t dataFlashWriting = 0;
    uint32_t lastInputs = 0;
    uint8_t readyOutputStates[2] = {0, 0};
    uint8_t inputsFailReported = 0;
    uint8_t buttonsFailReported = 0;
    uint8_t powerButtonFailReported = 0;
    platform::Clock* pauseClock_ = nullptr;
    const platform::StopToken* pauseStop_ = nullptr;
};
