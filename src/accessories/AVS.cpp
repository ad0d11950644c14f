// The headspace sampler's method values in the units it keeps, and the values it reports.
#include "accessories/AVS.h"

#include "base/NumberConversion.h"
#include "platform/Console.h"

namespace {

// The pressures keep the low 16 bits of their tenths, as the sampler reads them back.
uint16_t AvsPressureLowWord(float value) { return static_cast<uint16_t>(model::TruncToUint32(value * 10.0f) & 0xFFFF); }

}  // namespace

// A probe temperature of 120.46 is stored as 1204 tenths and reads back as 120.4.
void AvsMethodRecord::SetProbeTemp(float degrees) { ProbeTemp = model::TruncToUint32(degrees * 10.0f); }

void AvsMethodRecord::SetTapTemp(float degrees) { TapTemp = model::TruncToUint32(degrees * 10.0f); }

// Tenths above 16 bits wrap: 7000.0 gives 70000 tenths, which is stored as 70000 & 0xFFFF = 4464
// and reads back as 446.4.
void AvsMethodRecord::SetPressure1(float value) { Pressure1 = AvsPressureLowWord(value); }

void AvsMethodRecord::SetPressure2(float value) { Pressure2 = AvsPressureLowWord(value); }

// Each value goes through the other record's getter and this record's setter, so the stored tenths
// and low words are derived again by the setters rather than copied raw.
void AvsMethodRecord::Assign(const AvsMethodRecord& other) {
    SetInjectionsCount(other.GetInjectionsCount());
    SetProbeTemp(other.GetProbeTemp());
    SetTapTemp(other.GetTapTemp());
    BlowingTime.Set(other.BlowingTime.Get());
    SamplingTime.Set(other.SamplingTime.Get());
    SetPressure1(other.GetPressure1());
    SetPressure2(other.GetPressure2());
}

void CAVS::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CAVS::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
    // The measured pressures stay: only the temperatures follow the method.
    MeasuredProbeTemp = 0;
    MeasuredTapTemp = 0;
}

// Only the two temperature queues of this connection are emptied; the pressure queues keep their
// readings.
void CAVS::ClearComputerData(uint8_t connection) {
    probeTemps.Clear(connection);
    tapTemps.Clear(connection);
}

void CAVS::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

AvsMethodRecord* CAVS::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        // The slot is printed in decimal. After the message, the record from records.Get is
        // returned as usual.
        platform::Con().Printf("ERROR: CAVS::GetMethod %d\n", slot);
    }
    return &records.Get(slot);
}

void CAVS::AddMeasuredProbeTemp(uint32_t tenths) {
    probeTemps.Push(tenths);
    MeasuredProbeTemp = tenths;
}

void CAVS::AddMeasuredTapTemp(uint32_t tenths) {
    tapTemps.Push(tenths);
    MeasuredTapTemp = tenths;
}

void CAVS::AddMeasuredPressure(uint8_t index, uint32_t tenths) {
    // An index of 2 or more is dropped silently: it is neither queued nor kept as the current
    // value.
    if (index < kPressureCount) {
        pressures[index].Push(tenths);
        MeasuredPressure[index] = tenths;
    }
}

float CAVS::GetMeasuredPressure(uint8_t index) const {
    return index < kPressureCount ? static_cast<float>(MeasuredPressure[index] / 10.0) : 0.0f;
}

// An out-of-range index gives 0.0 and touches no queue.
float CAVS::PopPressure(uint8_t index, uint8_t connection) {
    return index < kPressureCount ? static_cast<float>(pressures[index].Pop(connection) / 10.0) : 0.0f;
}

size_t CAVS::GetPressureCount(uint8_t index, uint8_t connection) const {
    return index < kPressureCount ? pressures[index].Count(connection) : 0;
}

bool CAVS::IsTapTempReady() const {
    return IsTempWithinOneDegree(records.Get(METHOD_SLOT_WORK).GetTapTemp(), GetMeasuredTapTemp());
}

bool CAVS::IsProbeTempReady() const {
    // HoldsReadiness holds while either this check or the tap check fails, so both targets of the
    // working slot must be met.
    return IsTempWithinOneDegree(records.Get(METHOD_SLOT_WORK).GetProbeTemp(), GetMeasuredProbeTemp());
}
