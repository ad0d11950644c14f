// The temperature part of a thermostat: its programmes per method slot, their stepping, mode flags, limits
// and cryogenic cooling settings.
#include "regulation/BaseTemp.h"

#include "base/NumberConversion.h"
#include "platform/Console.h"

namespace {

// Degrees to stored whole tenths; the product is formed in single precision, as for the programme steps.
int32_t ToTenths(float degrees) { return model::TruncToInt32(degrees * 10.0f); }
// Same single-precision scaling as ToTenths, but into the unsigned speed fields; e.g. 2.55 degrees
// per minute is stored as 25.
uint32_t ToUnsignedTenths(float value) { return model::TruncToUint32(value * 10.0f); }

}  // namespace

// Each slot starts with one default step, so front() and back() on a programme always have an
// element; the minimum destination temperature is stored as 40 tenths.
CBaseTemp::CBaseTemp() {
    for (TempProgram& program : programs) {
        program.push_back(IsoTherm{});
    }
    SetMinDestTemp(4.0f);
}

// A slot above range answers 0 here, while the step readers fall back to slot 0.
uint16_t CBaseTemp::GetIsoThermsCount(uint8_t slot) const {
    return slot < kMethodSlotCount ? static_cast<uint16_t>(programs[slot].size()) : 0;
}

// count is u16, so the resized list can never exceed kMaxIsoTherms.
void CBaseTemp::SetIsoThermsCount(uint8_t slot, uint16_t count) {
    if (slot >= kMethodSlotCount) {
        return;
    }
    // Every programme keeps at least its starting step; new steps are zero steps.
    programs[slot].resize(count == 0 ? 1 : count);
}

// GetProgram already maps a slot above range to slot 0, so its front() is step 0 of slot 0; a step
// past the end answers step 0 of the same slot, e.g. slot 2 with 3 steps and n = 5 gives slot 2's
// step 0.
const IsoTherm& CBaseTemp::GetIsoTherm(uint8_t slot, uint16_t n) const {
    const TempProgram& program = GetProgram(slot);
    if (slot >= kMethodSlotCount || n >= program.size()) {
        return program.front();
    }
    return program[n];
}

// Unlike GetIsoTherm there is no fallback step, so a write can never land on step 0 by mistake.
IsoTherm* CBaseTemp::FindIsoTherm(uint8_t slot, uint16_t n) {
    if (slot >= kMethodSlotCount || n >= programs[slot].size()) {
        return nullptr;
    }
    return &programs[slot][n];
}

// An out-of-range slot answers the first step of slot 0, not its last.
const IsoTherm& CBaseTemp::GetLastIso(uint8_t slot) const {
    if (slot >= kMethodSlotCount) {
        return programs[0].front();
    }
    return programs[slot].back();
}

// Steps past kMaxIsoTherms are dropped without notice, keeping the count inside u16.
void CBaseTemp::AddIsoTherm(uint8_t slot, const IsoTherm& step) {
    if (slot < kMethodSlotCount && programs[slot].size() < kMaxIsoTherms) {
        programs[slot].push_back(step);
    }
}

// Too long a list is refused as well; an accepted list replaces the slot's steps wholesale.
void CBaseTemp::SetProgram(uint8_t slot, const TempProgram& program) {
    // An empty list would leave the slot without its starting step.
    if (slot < kMethodSlotCount && !program.empty() && program.size() <= kMaxIsoTherms) {
        programs[slot] = program;
    }
}

// Every slot gets back its single default step and a zero prelaunch; only the working slot also
// resets the stepping and mode state.
void CBaseTemp::ResetProgram(uint8_t slot) {
    if (slot >= kMethodSlotCount) {
        return;
    }
    programs[slot].assign(1, IsoTherm{});
    Prelaunch[slot] = 0;
    if (slot != METHOD_SLOT_WORK) {
        return;
    }
    // AnalysisDone, CarrierLoss, the set points and all settings are left as they are.
    IsoIndex = 0;
    StartTime = 0;
    Programming = kHolding;
    AnalysisMode = 0;
    CoolingMode = 0;
    BlowingMode = 0;
    HeatingInhibit = 0;
    ProgramEnd = 0;
    HoldEnd = 0;
    Ready = 0;
    // -1 means no ramp direction, so neither IsRampingUp nor IsRampingDown holds.
    RampDirection = -1;
}

// Always reads the working programme; e.g. IsoIndex 2 in a 3-step programme gives index 3, which
// is not below 3, so null.
const IsoTherm* CBaseTemp::GetNextIso() const {
    const TempProgram& program = programs[0];
    const size_t next = static_cast<size_t>(IsoIndex) + 1;
    return next < program.size() ? &program[next] : nullptr;
}

const IsoTherm* CBaseTemp::GetPrevIso() const {
    const TempProgram& program = programs[0];
    // A step index past a shortened programme reads as step 0, which has no step before it.
    if (IsoIndex == 0 || IsoIndex >= program.size()) {
        return nullptr;
    }
    return &program[IsoIndex - 1];
}

// The sum is formed in size_t so IsoIndex 0xFFFF cannot wrap; at the last step IsoIndex stays and
// false is returned.
bool CBaseTemp::NextIso() {
    if (static_cast<size_t>(IsoIndex) + 1 < programs[0].size()) {
        ++IsoIndex;
        return true;
    }
    return false;
}

// HoldEnd and Ready are cleared on every mode change, so a new mode never inherits them.
void CBaseTemp::SetModes(uint8_t analysis, uint8_t cooling, uint8_t blowing) {
    AnalysisMode = analysis;
    CoolingMode = cooling;
    BlowingMode = blowing;
    HoldEnd = 0;
    Ready = 0;
}

// The checks form a priority order: heating inhibit (ignored by the heater control), hold end,
// cooling, blowing, analysis off, then the current step.
float CBaseTemp::GetDesiredTemp(uint8_t forControl) const {
    if (forControl == 0 && HeatingInhibit == 1) {
        return 0.0f;
    }
    if (HoldEnd != 0) {
        // Hold end needs a programme of more than one step; a single-step programme is logged and
        // answers 0.
        if (GetIsoThermsCount(0) > 1) {
            return GetLastIso(0).GetValue();
        }
        platform::Con().Print("CBaseTemp::GetDesiredTemp GetIsoThermsCount(0) <= 1\n");
        return 0.0f;
    }
    if (CoolingMode != 0) {
        return 0.0f;
    }
    if (BlowingMode != 0) {
        // A blowing temperature of 0 counts as unset, so the first step of the working programme
        // is used.
        return BlowingTemp != 0 ? GetBlowingTemp() : GetIsoTherm(0, 0).GetValue();
    }
    if (AnalysisMode == 0) {
        return 0.0f;
    }
    // E.g. a current step of 180.0 with MaxTemp 1500 tenths: the heater control gets 150.0, every
    // other caller 180.0.
    const float current = GetCurrentIso().GetValue();
    if (forControl == 1 && current > GetMaxTemp()) {
        return GetMaxTemp();
    }
    return current;
}

// E.g. 123.45 becomes 1234.5f, truncated to 1234, read back as 123.4.
void CBaseTemp::SetMaxTemp(float degrees) { MaxTemp = ToTenths(degrees); }

void CBaseTemp::SetBlowingTemp(float degrees) { BlowingTemp = ToTenths(degrees); }

void CBaseTemp::SetCoolingSpeed(float speed) { CoolingSpeed = ToUnsignedTenths(speed); }

void CBaseTemp::SetHeatingSpeed(float speed) { HeatingSpeed = ToUnsignedTenths(speed); }

void CBaseTemp::SetMinDestTemp(float degrees) { MinDestTemp = ToTenths(degrees); }
