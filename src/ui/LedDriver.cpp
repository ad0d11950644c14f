// The LED driver's outputs: channel stages, beeper, alarm and the column LEDs, from the model.
#include "ui/LedDriver.h"

#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/I2CPanel.h"

namespace {

// Two-bit output codes, stored by SetOutput.
constexpr uint8_t kLedLit = 0;
constexpr uint8_t kLedDark = 1;
constexpr uint8_t kLedBlink = 2;

// Channel 1's display stage 0-9: LEDs 0, 2, 6, 7, 8 and whether its start lamp (bit 1) is set.
struct ChannelOneLeds {
    uint8_t led0, led2, led6, led7, led8;
    bool lamp;
};
// Indexed by channel 1's display stage. A stage of 10 or more leaves channel 1's LEDs and lamp as
// they were.
constexpr ChannelOneLeds kChannelOneStageLeds[10] = {
    {kLedDark, kLedDark, kLedDark, kLedDark, kLedDark, true},    // 0 off
    {kLedDark, kLedDark, kLedDark, kLedDark, kLedLit, true},     // 1 preparation
    {kLedDark, kLedDark, kLedDark, kLedBlink, kLedBlink, true},  // 2 waiting for start
    {kLedDark, kLedDark, kLedDark, kLedDark, kLedBlink, true},   // 3 burning
    {kLedLit, kLedDark, kLedDark, kLedLit, kLedDark, false},     // 4 ready
    {kLedDark, kLedBlink, kLedDark, kLedDark, kLedBlink, true},  // 5
    {kLedDark, kLedLit, kLedDark, kLedDark, kLedDark, true},     // 6 blowing
    {kLedDark, kLedDark, kLedDark, kLedBlink, kLedDark, true},   // 7 economy
    {kLedDark, kLedDark, kLedDark, kLedDark, kLedLit, true},     // 8 cooling
    {kLedDark, kLedDark, kLedLit, kLedDark, kLedDark, true},     // 9 analysis
};
constexpr uint8_t kChannelTwoLed = 1;
constexpr uint8_t kChannelOneLamp = 1;
constexpr uint8_t kChannelTwoLamp = 0;

}  // namespace

// Sixteen two-bit outputs, four to a byte: output 6 goes into byte 1 at shift 4. Codes are masked
// to two bits, and outputs above 15 are ignored.
void CLedDriver::SetOutput(uint8_t n, uint8_t code) {
    if (n > 15) {
        return;
    }
    uint8_t& byte = i_ledState[n / 4];
    const int shift = 2 * (n % 4);
    byte = static_cast<uint8_t>((byte & ~(0x03 << shift)) | ((code & 0x03) << shift));
}

// Sends only when the LED state actually changed, so repeated calls cost no bus traffic.
void CLedDriver::SetOne(uint8_t n, uint8_t code) {
    const Selectors copy = i_ledState;
    SetOutput(n, code);
    if (IsChanged(copy)) {
        Send();
    }
}

void CLedDriver::SetLampBit(uint8_t n) {
    if (n < 8) {
        i_startLamps = static_cast<uint8_t>(i_startLamps | (1u << n));
    }
}

void CLedDriver::ClearLampBit(uint8_t n) {
    if (n < 8) {
        i_startLamps = static_cast<uint8_t>(i_startLamps & ~(1u << n));
    }
}

// Writes all four state bytes in one call. Its return value is what SetBeeperByte treats as
// success (non-zero) or failure (0).
int CLedDriver::Send() const { return LEDControl(i_ledState[0], i_ledState[1], i_ledState[2], i_ledState[3]); }

void CLedDriver::ShowChannelStages(uint8_t stage1, uint8_t stage2) {
    if (stage1 < std::size(kChannelOneStageLeds)) {
        const ChannelOneLeds& row = kChannelOneStageLeds[stage1];
        SetOutput(0, row.led0);
        SetOutput(2, row.led2);
        SetOutput(6, row.led6);
        SetOutput(7, row.led7);
        SetOutput(8, row.led8);
        if (row.lamp) {
            SetLampBit(kChannelOneLamp);
        } else {
            ClearLampBit(kChannelOneLamp);
        }
    }
    // Channel 2 has only LED 1. It blinks while waiting for start and is lit when ready, which is
    // also the only stage that clears its start lamp.
    if (stage2 == STAGE_WAIT_START) {
        LedBlink(kChannelTwoLed);
        SetLampBit(kChannelTwoLamp);
    } else if (stage2 == STAGE_READY) {
        LedOn(kChannelTwoLed);
        ClearLampBit(kChannelTwoLamp);
    } else {
        LedOff(kChannelTwoLed);
        SetLampBit(kChannelTwoLamp);
    }
    // Sends unconditionally on each call, even when nothing changed.
    Send();
    LEDControlStartButtons(i_startLamps);
}

// Replaces the whole of byte 3, which also holds outputs 12 to 15. Returns 1 when nothing had to
// be sent.
int CLedDriver::SetBeeperByte(uint8_t value, bool always, const char* errorLine, bool sayFlag) {
    const Selectors copy = i_ledState;
    i_ledState[3] = value;
    const bool changed = IsChanged(copy);
    int result = 1;
    if (changed || always) {
        result = Send();
    }
    if (sayFlag) {
        platform::Con().Printf("fl = %d\n", changed ? 1 : 0);
    }
    // A failed send restores the previous state, so the driver never holds a value the panel did
    // not take.
    if ((changed || always) && result == 0) {
        i_ledState = copy;
        if (errorLine != nullptr) {
            platform::Con().Print(errorLine);
        }
        return 0;
    }
    return result;
}

int CLedDriver::BeepOn() {
    platform::Con().Print("Run: BeepOn\n");
    return SetBeeperByte(0x00, false, "BeepOn: Error\n", false);
}

int CLedDriver::BeepOff() {
    platform::Con().Print("Run: BeepOff\n");
    // While an alarm is on, ending a beep rewrites the alarm byte rather than silencing the
    // beeper.
    if (i_alarm == 1) {
        AlarmOn();
        return 1;
    }
    return SetBeeperByte(0x40, false, "BeepOff: Error\n", true);
}

// Like BeepOff, but sends even when the byte is unchanged.
int CLedDriver::BeepOffNow() {
    platform::Con().Print("Run: BeepOff\n");
    if (i_alarm == 1) {
        AlarmOn();
        return 1;
    }
    return SetBeeperByte(0x40, true, "BeepOff: Error\n", false);
}

// i_alarm is set before the write, so any BeepOff from then on keeps the alarm tone going.
void CLedDriver::AlarmOn() {
    i_alarm = 1;
    SetBeeperByte(0xC0, false, nullptr, false);
}

void CLedDriver::AlarmOff() {
    i_alarm = 0;
    SetBeeperByte(0x00, false, nullptr, false);
}

namespace {

void ColumnLedsDark(CLedDriver& leds) {
    leds.FallingLedOff();
    leds.SteadyLedOff();
    leds.RisingLedOff();
}

void ColumnLeds(CLedDriver& leds, bool falling, bool steady, bool rising) {
    falling ? leds.FallingLedOn() : leds.FallingLedOff();
    steady ? leds.SteadyLedOn() : leds.SteadyLedOff();
    rising ? leds.RisingLedOn() : leds.RisingLedOff();
}

}  // namespace

// Channel stages come first, then the not-ready LED from all channels, then the three column LEDs
// from the column oven.
void UpdatePanelLeds(CChromatograph& chrom, CLedDriver& leds) {
    const uint16_t channels = chrom.GetChannelsCount();
    // A missing channel is shown as stage 0, which is off.
    const uint8_t stage1 = channels >= 1 ? chrom.GetChannel(0).GetDisplayStage() : 0;
    const uint8_t stage2 = channels >= 2 ? chrom.GetChannel(1).GetDisplayStage() : 0;
    leds.ShowChannelStages(stage1, stage2);

    // With no channels both stay true, and the not-ready LED goes dark.
    bool allOff = true;
    bool allReady = true;
    for (uint16_t i = 0; i < channels; ++i) {
        CChannel& channel = chrom.GetChannel(i);
        allOff = allOff && channel.GetDisplayStage() == STAGE_OFF;
        allReady = allReady && channel.IsReady() == 1;
    }
    if (allOff || allReady) {
        leds.NotReadyLedOff();
    } else {
        leds.NotReadyLedOn();
    }

    CSingleTherm* column = chrom.GetColumnSingleTherm();
    const CThermostat* oven = column != nullptr ? column->GetThermostat() : nullptr;
    if (oven == nullptr) {
        ColumnLedsDark(leds);
        return;
    }
    const uint8_t stage = chrom.GetElementStage(column->GetUniqueNumber());
    if (stage == STAGE_ANALYSIS) {
        ColumnLeds(leds, oven->IsRampingDown(), oven->IsHolding(), oven->IsRampingUp());
        return;
    }
    // Outside analysis, the temperature is shown only in preparation, cooling, ready and waiting
    // for start; any other stage leaves the column LEDs dark.
    if (stage != STAGE_PREPARATION && stage != STAGE_COOLING && stage != STAGE_READY && stage != STAGE_WAIT_START) {
        ColumnLedsDark(leds);
        return;
    }
    // In work mode 0 without carrier gas, the temperature LEDs stay dark.
    if (chrom.GetWorkMode() == 0 && !chrom.IsCarrierGasPresent()) {
        ColumnLedsDark(leds);
        return;
    }
    const double t = oven->GetTemperature();
    const double s = oven->GetDesiredTemp(0);
    // One degree of band either side of the setpoint: at 101.5 against 100, falling is lit. At
    // exactly 99.0 or 101.0, none of the three is lit.
    ColumnLeds(leds, t > s + 1.0, s - 1.0 < t && t < s + 1.0, t < s - 1.0);
}
