// The manual external device's method records, its tap, valve and regulator, and its gas type.
#include "accessories/ManualExtDev.h"

#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/Tap.h"
#include "platform/Console.h"

void ManualMethodRecord::SetDefaults() {
    PurgeTime.Set(kDefaultPurgeTime);
    BlowingTime.Set(kDefaultBlowingTime);
    SamplingTime.Set(kDefaultSamplingTime);
}

// The selector is ignored, so every regulator row gets the device's own gas type.
uint8_t CManualExtDev::GetGasTypeForReg(uint8_t) { return GetGasType(); }

// SetMethod copies the record by value. A source slot above 5 is logged and slot 0 is copied, and
// a destination slot above 5 writes nothing. The regulator rows are then copied through
// CRegulatorOwner.
void CManualExtDev::CopyMethod(uint8_t destination, uint8_t source) {
    SetMethod(destination, GetMethod(source));
    CRegulatorOwner::CopyMethod(destination, source);
}

// A slot above 5 is left alone, with no log.
void CManualExtDev::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).SetDefaults();
    }
}

void CManualExtDev::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

// An out-of-range slot is logged but still yields slot 0's record, so callers never receive null.
ManualMethodRecord* CManualExtDev::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Printf("ERROR: CManualExtDev::GetMethod %d\n", slot);
    }
    return &records.Get(slot);
}

CThermostat* CManualExtDev::GetTapThermostat() const { return Tap != nullptr ? Tap->GetThermostat() : nullptr; }

CThermostat* CManualExtDev::GetHeatingThermostat() const { return GetTapThermostat(); }

// Holds while gas channel 0 is not ready; the series flag plays no part.
bool CManualExtDev::HoldsReadiness(bool) const { return !IsRegulatorReady(); }

// A connected device goes back to idle and ends the series, whatever its ext type.
bool CManualExtDev::EndCycle() {
    if (IsConnected() == 0) {
        return false;
    }
    SetCycleState(MANUAL_CYCLE_IDLE);
    return true;
}

bool CManualExtDev::StepSeries(uint8_t series, uint32_t now) {
    if (IsConnected() == 0) {
        return false;
    }
    // On a series change the start times are cleared. Only a start from no series (old state 0)
    // also forces the cycle back to idle; a switch between two series keeps the current phase.
    if (GetSeriesState() != series) {
        SetPurgeStart(0);
        SetSamplingStart(0);
        SetBlowingStart(0);
        if (GetSeriesState() == 0) {
            SetCycleState(MANUAL_CYCLE_IDLE);
        }
        SetSeriesState(series);
    }
    if (GetSeriesState() == 0) {
        return false;
    }
    // The phase times always come from slot 0.
    ManualMethodRecord& times = *GetMethod(0);
    // Each pass advances at most one phase: idle→purge, purge→sampling (valve turned),
    // sampling→blowing (tap turned, START posted), blowing→idle (valve turned back, true
    // returned).
    switch (GetCycleState()) {
        case MANUAL_CYCLE_IDLE:
            SetPurgeStart(now);
            SetCycleState(MANUAL_CYCLE_PURGE);
            break;
        case MANUAL_CYCLE_PURGE:
            // The comparison is strict, so elapsed time equal to the phase time waits one more
            // pass.
            if (SecondsElapsed(GetPurgeStart(), now) > times.GetPurgeTime().GetValueInSecondsOnly()) {
                if (Valve != nullptr) {
                    Valve->Rotate();
                }
                SetSamplingStart(now);
                SetCycleState(MANUAL_CYCLE_SAMPLING);
            }
            break;
        case MANUAL_CYCLE_SAMPLING:
            if (SecondsElapsed(GetSamplingStart(), now) > times.GetSamplingTime().GetValueInSecondsOnly()) {
                if (Tap != nullptr) {
                    Tap->Rotate();
                }
                SetExtCommand(EXT_COMMAND_START);
                SetBlowingStart(now);
                SetCycleState(MANUAL_CYCLE_BLOWING);
            }
            break;
        case MANUAL_CYCLE_BLOWING:
            if (SecondsElapsed(GetBlowingStart(), now) > times.GetBlowingTime().GetValueInSecondsOnly()) {
                if (Valve != nullptr) {
                    Valve->Rotate();
                }
                SetCycleState(MANUAL_CYCLE_IDLE);
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

// Only a cycled-type device in idle leaves its regulators at rest.
bool CManualExtDev::RegulatorsAtRest() const {
    return GetExtType() == kCycledExtType && GetCycleState() == MANUAL_CYCLE_IDLE;
}

// The cycle state is left as it is.
void CManualExtDev::ClearCycleTimes() {
    PurgeStart = 0;
    BlowingStart = 0;
    SamplingStart = 0;
}
