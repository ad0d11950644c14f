// Elements that left the instrument: lost elements reported to the PCs, the kept counters of absent taps,
// valves and detectors, and the existing-elements bookkeeping.
#include "base/CheckedIndex.h"
#include "control/Panel.h"

void CPanel::AddLostElement(const std::string& name, uint16_t number, uint8_t origin) {
    if (lostElementsCount >= kMaxLostElements) {
        return;
    }
    lostElements[lostElementsCount] = LostElement{name, number, origin};
    ++lostElementsCount;
}

const LostElement& CPanel::GetLostElement(uint8_t index) const {
    return lostElements[index < kMaxLostElements ? index : 0];
}

void CPanel::RemoveLostElement(uint8_t index) {
    if (index >= lostElementsCount) {
        return;
    }
    for (uint8_t i = index; i + 1 < lostElementsCount; ++i) {
        lostElements[i] = lostElements[i + 1];
    }
    --lostElementsCount;
}

void CPanel::SetTapCounter(uint8_t physicalNumber, int32_t counter) { WriteAt(tapCounters, physicalNumber, counter); }
int32_t CPanel::GetTapCounter(uint8_t physicalNumber) const { return ReadAt(tapCounters, physicalNumber); }
void CPanel::SetValveCounter(uint8_t physicalNumber, int32_t counter) {
    WriteAt(valveCounters, physicalNumber, counter);
}
int32_t CPanel::GetValveCounter(uint8_t physicalNumber) const { return ReadAt(valveCounters, physicalNumber); }

void CPanel::AddKeptDetectorCounter(uint32_t boardUniqueNumber, int32_t counter) {
    if (keptDetectorCount >= kMaxKeptDetectorCounters) {
        return;
    }
    keptDetectorCounters[keptDetectorCount] = KeptDetectorCounter{boardUniqueNumber, counter};
    ++keptDetectorCount;
}

const KeptDetectorCounter& CPanel::GetKeptDetectorCounter(uint8_t index) const {
    return keptDetectorCounters[index < kMaxKeptDetectorCounters ? index : 0];
}
