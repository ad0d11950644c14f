// The thermal-conductivity detector's bridge settings, filament switching and source state.
#include "regulation/Dtp.h"

#include <cmath>

#include "platform/Console.h"
#include "regulation/Thermostat.h"

// Power, offset and inversion each store their field and then resend the whole source-state word,
// so the board always gets every bridge setting together.
void CDTP::SetPower(uint8_t v) {
    Power = v;
    SendSourceState();
}

void CDTP::SetOffset(uint16_t v) {
    Offset = v;
    SendSourceState();
}

void CDTP::SetInversion(uint8_t v) {
    Inversion = v;
    SendSourceState();
}

void CDTP::SetSpiral(uint8_t v) {
    Spiral = v;
    // Only disabling forces the filament off; enabling leaves it off until SpiralOn is called.
    if (v == 0) {
        SetSpiralOn(0);
    }
}

void CDTP::SetSpiralOn(uint8_t v) {
    SpiralOnFlag = v;
    SendSourceState();
}

void CDTP::SpiralOn(uint8_t mode) {
    if (Spiral == 0) {
        return;
    }
    platform::Console& con = platform::Con();
    // An already-on filament is not switched again: a balance in progress (state 1) is left to
    // run, otherwise the forced flag is set for TakeForcedSpiral to consume once. Both paths
    // record the mode and clear the overheat flag.
    if (SpiralOnFlag != 0) {
        con.Print("CDTP: spiral forced on\n");
        if (GetBalanceState() == 1) {
            con.Print("CDTP: DTP spiral balans continued\n");
        } else {
            SetForcedSpiral();
        }
    } else {
        con.Print("CDTP: spiral on\n");
        SetSpiralOn(1);
    }
    SpiralMode = mode;
    Overheat = 0;
}

uint16_t CDTP::OffsetCode(uint32_t offset) {
    // 1000u * offset stays within 32 bits for any 16-bit offset (at most 65,535,000). Example:
    // offset 1000 gives m 1,000,000, root 1000, s 500, code 500 * 65535 / 5000 = 6553.5, sent as
    // 6553.
    const float m = static_cast<float>(1000u * offset);
    const float s = static_cast<float>(std::sqrt(static_cast<double>(m)) / 2);
    const float code = s * 65535.0f / 5000.0f;
    // Non-negative and below 2^32 for every 16-bit offset; the board takes the low 16 bits.
    return static_cast<uint16_t>(static_cast<uint32_t>(code));
}

void CDTP::SendSourceState() {
    // Bit 0 is filament on, bit 1 inversion and bit 2 power, in the upper half-word over the
    // offset code. Example: filament and power on with code 6553 give 5 * 65536 + 6553 = 334233.
    const uint32_t flags = (SpiralOnFlag != 0 ? 1u : 0u) + (Inversion != 0 ? 2u : 0u) + (Power != 0 ? 4u : 0u);
    const uint32_t state = flags * 65536u + OffsetCode(Offset);
    SetSourceState(state);
    platform::Con().Printf("SC = %u\n", static_cast<unsigned>(SpiralOnFlag));
    platform::Con().Printf("State = %u\n", static_cast<unsigned>(state));
}

bool CDTP::TakeForcedSpiral() {
    // Non-bridge subtypes never report a forced spiral, even with the flag set.
    if (!IsBridge() || ForcedSpiral == 0) {
        return false;
    }
    ForcedSpiral = 0;
    return true;
}

bool CDTP::NoteOverheat(uint32_t now) {
    IncOverheatCount();
    Overheat = 1;
    OverheatTime = now;
    return true;
}

namespace {

// A thermal-conductivity detector this far below its set point waits for heat.
constexpr float kBridgeHeatWaitBand = 5.0f;

}  // namespace

bool CDTP::IsBridge() const {
    const uint16_t subType = GetSubType();
    return subType == DET_TCD || subType == DET_CCD;
}

void CDTP::StageRestart(uint32_t) {
    if (!IsBridge()) {
        return;
    }
    SetSpiralMode(0);
    SetOverheat(0);
    ClearOverheatCount();
    // Only TCD waits for heat after a restart. The wait is set when the temperature is more than
    // kBridgeHeatWaitBand below the first set point, and left as it was when there is no
    // thermostat.
    if (GetSubType() == DET_TCD) {
        if (const CThermostat* thermostat = GetThermostat()) {
            float limit = thermostat->GetDesiredTemp(0) - kBridgeHeatWaitBand;
            SetHeatWait(thermostat->GetTemperature() < limit ? 1 : 0);
        }
        SetTempReached(0);
    }
}

void CDTP::StagePreparation() {
    if (IsBridge()) {
        SetSpiralMode(1);
    }
}

void CDTP::StageOff() {
    if (IsBridge()) {
        SetSpiralOn(0);
    }
}

void CDTP::StageCooling() {
    if (IsBridge()) {
        SetSpiralOn(0);
    }
}

void CDTP::StageBlowing() {
    // Blowing switches off the TCD filament only; CCD keeps its filament state.
    if (GetSubType() == DET_TCD) {
        SetSpiralOn(0);
    }
}
