// The state of the front panel's LED driver (LEDs and beeper), sent only as a whole.
#pragma once

#include <array>
#include <cstdint>

class CChromatograph;

// The state of the front panel's LED driver (16 two-bit outputs: the panel LEDs and, as output 15, the
// beeper) and of the start-button lamps. Output n uses bits 2 * (n % 4) and 2 * (n % 4) + 1 of selector byte
// n / 4: 00 lit (beeper sounding), 01 dark (silent), 10 and 11 blinking. Operations that change the state
// send it over I2C when it changed; nothing is sent at construction. No lock of its own: callers hold
// mainMutex, and the I2C transfers are serialised by the bus.
class CLedDriver {
public:
    using Selectors = std::array<uint8_t, 4>;

    void LedOn(uint8_t n) { SetOutput(n, 0); }
    void LedOff(uint8_t n) { SetOutput(n, 1); }
    void LedBlink(uint8_t n) { SetOutput(n, 2); }
    // Bit n (below 8) of the expander's output byte: bit 1 the lamp of channel 1, bit 0 of channel 2.
    void SetLampBit(uint8_t n);
    void ClearLampBit(uint8_t n);
    bool IsChanged(const Selectors& copy) const { return copy != i_ledState; }

    void NotReadyLedOn() { SetOne(kNotReadyLed, 0); }
    void NotReadyLedOff() { SetOne(kNotReadyLed, 1); }
    void FallingLedOn() { SetOne(kFallingLed, 0); }
    void FallingLedOff() { SetOne(kFallingLed, 1); }
    void SteadyLedOn() { SetOne(kSteadyLed, 0); }
    void SteadyLedOff() { SetOne(kSteadyLed, 1); }
    void RisingLedOn() { SetOne(kRisingLed, 0); }
    void RisingLedOff() { SetOne(kRisingLed, 1); }

    // The LEDs and lamps of the two channels' display stages; always sends both.
    void ShowChannelStages(uint8_t stage1, uint8_t stage2);

    int BeepOn();
    int BeepOff();
    // As BeepOff, but sends whether or not anything changed.
    int BeepOffNow();
    void AlarmOn();
    // Ends the alarm with the beeper on, until the next BeepOff.
    void AlarmOff();
    bool IsAlarmOn() const { return i_alarm == 1; }
    bool IsBeeping() const { return i_ledState[3] <= 63; }

    const Selectors& GetLedState() const { return i_ledState; }
    uint8_t GetStartLamps() const { return i_startLamps; }

private:
    static constexpr uint8_t kNotReadyLed = 9;
    static constexpr uint8_t kFallingLed = 3;
    static constexpr uint8_t kSteadyLed = 4;
    static constexpr uint8_t kRisingLed = 5;

    void SetOutput(uint8_t n, uint8_t code);
    void SetOne(uint8_t n, uint8_t code);
    int Send() const;
    // Byte 3 (the beeper's) set to `value`; sent when it changed or `always`. The send's result, 0 after a
    // short write (the state is then put back and `errorLine` said), 1 when nothing was sent.
    int SetBeeperByte(uint8_t value, bool always, const char* errorLine, bool sayFlag);

    Selectors i_ledState{0x55, 0x55, 0x55, 0x55};
    uint8_t i_alarm = 0;
    uint8_t i_startLamps = 0;
};

// Maps the instrument's state to the LEDs, once per keyboard pass: the channels' stages, the not-ready LED
// and the column thermostat's falling, steady and rising LEDs.
void UpdatePanelLeds(CChromatograph& chrom, CLedDriver& leds);
