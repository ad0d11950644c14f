// The ionisation detectors' flame settings and ignition state.
#include "regulation/Pid.h"

#include "base/NumberConversion.h"
#include "model/ChannelParts.h"
#include "model/ClockThread.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// Below this a flame detector's zone must heat up before ignition may follow.
constexpr float kFlameHeatWaitTemp = 80.0f;

}  // namespace

// The detector part always copies; the lamp programme is copied only for a photo-ionisation
// detector and only when both slot numbers are in range.
void CPID::CopyMethod(uint8_t destination, uint8_t source) {
    CDetector::CopyMethod(destination, source);
    if (GetSubType() == DET_PID && destination < kMethodSlotCount && source < kMethodSlotCount) {
        SetProgram(destination, GetProgram(source));
    }
}

// Stored as tenths and divided by 10 on reading, so the default count of 20 reads as 2.0.
void CPID::SetBurningLevel(float v) {
    BurningLevel = model::TruncToUint32(v * 10.0f);
}

void CPID::SetHydrogenInc(float v) {
    HydrogenInc = model::TruncToUint32(v * 10.0f);
}

void CPID::SetZeroBackground(float v) {
    // Kept in tenths like the burning level, but in a signed field, through a different
    // conversion.
    ZeroBackground = model::TruncThroughUint32(v * 10.0f);
}

// While the board reports no valid source type, the call changes nothing; otherwise the source
// state becomes 1 for any nonzero v.
void CPID::SetSupplyFEY(uint8_t v) {
    if (GetValidSourceType() == 0) {
        return;
    }
    SupplyFEY = v;
    SetSourceState(v != 0 ? 1 : 0);
}

// FID and NPD count as lit when the signal rises above the saved level by more than the burning
// level: 12.5 against a saved 10.0 with a level of 2.0 gives 2.5 > 2.0, which is lit, while a rise
// of exactly 2.0 is not lit. The FPD follows its ignition step, and any other subtype, the PID
// included, is never lit.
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
    // Needs flame control on and no ignition under way; since a PID is never lit, it reports flame
    // out whenever both of those conditions hold.
    return GetFlameControl() != 0 && !IsFlameOn() && StartIgnition == 0;
}

// Adds the step held in HydrogenInc (the default 20 tenths adds 2.0) to the current burning value
// of the FPD's O2 or of the others' H2.
void CPID::IncreaseBurningGas() {
    if (GetSubType() == DET_FPD) {
        SetCurrBurningO2(GetCurrBurningO2() + GetHydrogenInc());
    } else {
        SetCurrBurningH2(GetCurrBurningH2() + GetHydrogenInc());
    }
}

void CPID::EndBurning(uint8_t result, uint8_t keepStep, uint8_t keepAttempts) {
    // The burn error is always recorded, but the attempts and the step are reset only for a zero
    // result whose keep flag is zero; a nonzero result keeps both.
    SetBurnError(result);
    if (result == 0) {
        if (keepAttempts == 0) {
            SetIgnitionAttempts(0);
        }
        if (keepStep == 0) {
            FlameStep = FLAME_NONE;
        }
    }
    // Burning always stops; the regulators leave burning mode only when the step is not kept.
    StopBurning();
    if (keepStep == 0) {
        StopRegulatorsBurningMode();
    }
}

void CPID::ForgetSentTo(uint8_t connection) {
    // Only flame kinds reset the flags for this connection: flame out to 0 and supply to 1.
    if (IsFlameDetector()) {
        SetSentFlameOut(connection, 0);
        SetSentSupply(connection, 1);
    }
}

// Only a PID's lamp is timed. On switch-off, the seconds since the last switch go to the counter,
// and the time stamp moves in both directions of switching. It returns true only when a PID is
// switched off.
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

void CPID::StageRestart(uint32_t t) {
    if (IsFlameDetector()) {
        // Without a thermostat the flame part is skipped, but the lamp part below still runs.
        if (const CThermostat* thermostat = GetThermostat()) {
            RestartFlame(*thermostat, t);
        }
    }
    if (IsSupervisedLamp()) {
        RestartLamp(t);
    }
}

// A flame detector of a channel that runs its method: ignition bookkeeping back at the start, and the
// photometric detector's flame lit again unless it is out for good.
void CPID::RestartFlame(const CThermostat& thermostat, uint32_t t) {
    // This bookkeeping and the end of burning mode in the regulators happen even when flame
    // control is off.
    SetBurnError(0);
    SetIgnitionAttempts(0);
    StopBurning();
    channel_parts::ForEachRegulator(*this, 0, 2, [](CRegulator& r) { r.StopBurningMode(); });
    if (GetFlameControl() == 0) {
        return;
    }
    // A zone below 80 must heat first; for example, 75.0 sets the heat wait and 80.0 does not.
    SetHeatWait(thermostat.GetTemperature() < kFlameHeatWaitTemp ? 1 : 0);
    SetTempReached(0);
    // The level is saved only when the flame is out: saving it while lit would make the rise zero,
    // and IsFlameOn for FID and NPD would then read the flame as out.
    if (!IsFlameOn()) {
        SaveSignalLevel();
    }
    if (GetSubType() == DET_FPD) {
        uint8_t step = GetFlameStep();
        // Steps 0 (none) and 5 (failed) rest at 0; any other step starts the ignition again at
        // step 3, timed from t.
        if (step == 0 || step == 5) {
            SetFlameStep(0);
        } else {
            StartBurning();
            SetFlameStepTime(t);
            SetFlameStep(3);
            ResetBurningFlows();
            SetStartIgnition(1);
        }
    }
}

// The lamp of a supervised photo-ionisation detector back at its start position; a lamp that starts lit is
// left off with a restart request, so the supervision lights it.
void CPID::RestartLamp(uint32_t t) {
    SetCurrentPosition(GetStartPosition());
    SetIgnitionState(0);
    // A lamp that starts at position 1 goes to ignition state 5 at position 0, and its source
    // state follows the position, which is off.
    if (GetCurrentPosition() == 1) {
        SetIgnitionState(5);
        SetCurrentPosition(0);
        SetSourceState(GetCurrentPosition());
        SetIgnitionStateTime(t);
        SetIgnitionAttempts(0);
    }
    RestartSwitchings();
    // Set again after RestartSwitchings, so the source state matches whatever position that call
    // leaves.
    SetSourceState(GetCurrentPosition());
}

void CPID::StagePrelaunch(uint32_t t) {
    // Runs only for a supervised lamp whose start position is off; a lamp that starts lit is
    // handled at restart.
    if (!IsSupervisedLamp() || GetStartPosition() != 0) {
        return;
    }
    SetCurrentPosition(1);
    // Only a lamp whose ignition has not begun saves its signal level and starts ignition at state
    // 1, so a repeated prelaunch keeps the ignition that is already running.
    if (GetIgnitionState() == 0) {
        SaveSignalLevel();
        SetIgnitionState(1);
        SetIgnitionStateTime(t);
        SetIgnitionAttempts(0);
    }
    SetSourceState(GetCurrentPosition());
}

void CPID::StageCooling() {
    if (IsFlameDetector()) {
        // A zero result with no keep flags clears the attempts and the step and takes the
        // regulators out of burning mode; StageBlowing does the same.
        EndBurning(0, 0, 0);
    }
}

void CPID::StageBlowing() {
    if (IsFlameDetector()) {
        EndBurning(0, 0, 0);
    }
}
