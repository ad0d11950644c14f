// The manual external device's method records, its tap, valve and regulator, and its gas type.
#include "accessories/ManualExtDev.h"

#include "model/Tap.h"
#include "platform/Console.h"

void ManualMethodRecord::SetDefaults() {
    PurgeTime.Set(kDefaultPurgeTime);
    BlowingTime.Set(kDefaultBlowingTime);
    SamplingTime.Set(kDefaultSamplingTime);
}

uint8_t CManualExtDev::GetGasTypeForReg(uint8_t) { return GetGasType(); }

void CManualExtDev::CopyMethod(uint8_t destination, uint8_t source) {
    SetMethod(destination, GetMethod(source));
    CRegulatorOwner::CopyMethod(destination, source);
}

void CManualExtDev::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).SetDefaults();
    }
}

void CManualExtDev::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

ManualMethodRecord* CManualExtDev::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Printf("ERROR: CManualExtDev::GetMethod %d\n", slot);
    }
    return &records.Get(slot);
}

CThermostat* CManualExtDev::GetTapThermostat() const { return Tap != nullptr ? Tap->GetThermostat() : nullptr; }

CThermostat* CManualExtDev::GetHeatingThermostat() const { return GetTapThermostat(); }

bool CManualExtDev::HoldsReadiness(bool) const { return !IsRegulatorReady(); }

bool CManualExtDev::EndCycle() {
    if (IsConnected() == 0) {
        return false;
    }
    SetCycleState(MANUAL_CYCLE_IDLE);
    return true;
}

bool CManualExtDev::RegulatorsAtRest() const {
    return GetExtType() == kCycledExtType && GetCycleState() == MANUAL_CYCLE_IDLE;
}

void CManualExtDev::ClearCycleTimes() {
    PurgeStart = 0;
    BlowingStart = 0;
    SamplingStart = 0;
}
