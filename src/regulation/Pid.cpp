#include "regulation/Pid.h"

#include "base/NumberConversion.h"
#include "model/ClockThread.h"

void CPID::CopyMethod(uint8_t destination, uint8_t source) {
    CDetector::CopyMethod(destination, source);
    if (GetSubType() == DET_PID && destination < kMethodSlotCount && source < kMethodSlotCount) {
        SetProgram(destination, GetProgram(source));
    }
}

void CPID::SetBurningLevel(float v) {
    BurningLevel = model::TruncToUint32(v * 10.0f);
}

void CPID::SetHydrogenInc(float v) {
    HydrogenInc = model::TruncToUint32(v * 10.0f);
}

void CPID::SetZeroBackground(float v) {
    ZeroBackground = model::TruncThroughUint32(v * 10.0f);
}

void CPID::SetSupplyFEY(uint8_t v) {
    if (GetValidSourceType() == 0) {
        return;
    }
    SupplyFEY = v;
    SetSourceState(v != 0 ? 1 : 0);
}

bool CPID::IsFlameOn() const {
    switch (GetSubType()) {
        case DET_FID:
        case DET_NPD:
            return GetCurrentValue() - GetSavedSignalLevel() > GetBurningLevel();
        case DET_FPD:
            return FlameStep == FLAME_BURNING;
        default:
            return false;
    }
}

bool CPID::IsFlameOut() const {
    return GetFlameControl() != 0 && !IsFlameOn() && StartIgnition == 0;
}

void CPID::IncreaseBurningGas() {
    if (GetSubType() == DET_FPD) {
        SetCurrBurningO2(GetCurrBurningO2() + GetHydrogenInc());
    } else {
        SetCurrBurningH2(GetCurrBurningH2() + GetHydrogenInc());
    }
}

void CPID::EndBurning(uint8_t result, uint8_t keepStep, uint8_t keepAttempts) {
    SetBurnError(result);
    if (result == 0) {
        if (keepAttempts == 0) {
            SetIgnitionAttempts(0);
        }
        if (keepStep == 0) {
            FlameStep = FLAME_NONE;
        }
    }
    StopBurning();
    if (keepStep == 0) {
        StopRegulatorsBurningMode();
    }
}

void CPID::ForgetSentTo(uint8_t connection) {
    if (IsFlameDetector()) {
        SetSentFlameOut(connection, 0);
        SetSentSupply(connection, 1);
    }
}

bool CPID::NoteSourceSwitch(bool on, uint32_t now) {
    if (GetSubType() != DET_PID) {
        return false;
    }
    if (!on) {
        AddCounter(SecondsElapsed(LampSwitchTime, now));
    }
    LampSwitchTime = now;
    return !on;
}
