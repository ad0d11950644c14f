// The lost elements and the kept switching counters of taps, valves and detectors.
#include "instrument/ElementRecords.h"

#include "base/CheckedIndex.h"

void ElementRecords::AddLostElement(const std::string& name, uint16_t number, uint8_t origin) {
    if (lostElementsCount >= kMaxLostElements) {
        return;
    }
    // The slot at the count is the next free one, so entries stay in the order they were added,
    // and the name is held as the entry's own string.
    lostElements[lostElementsCount] = LostElement{name, number, origin};
    ++lostElementsCount;
}

const LostElement& ElementRecords::GetLostElement(uint8_t index) const {
    return lostElements[index < kMaxLostElements ? index : 0];
}

void ElementRecords::RemoveLostElement(uint8_t index) {
    if (index >= lostElementsCount) {
        return;
    }
    // Each later entry moves down one place. With 5 entries, removing index 1 copies 2 to 1, 3 to
    // 2 and 4 to 3, and the count drops to 4, so index 4 now lies beyond the list.
    for (uint8_t i = index; i + 1 < lostElementsCount; ++i) {
        lostElements[i] = lostElements[i + 1];
    }
    --lostElementsCount;
}

void ElementRecords::SetTapCounter(uint8_t physicalNumber, int32_t counter) {
    WriteAt(tapCounters, physicalNumber, counter);
}
int32_t ElementRecords::GetTapCounter(uint8_t physicalNumber) const { return ReadAt(tapCounters, physicalNumber); }
void ElementRecords::SetValveCounter(uint8_t physicalNumber, int32_t counter) {
    WriteAt(valveCounters, physicalNumber, counter);
}
int32_t ElementRecords::GetValveCounter(uint8_t physicalNumber) const {
    return ReadAt(valveCounters, physicalNumber);
}

void ElementRecords::AddKeptDetectorCounter(uint32_t boardUniqueNumber, int32_t counter) {
    if (keptDetectorCount >= kMaxKeptDetectorCounters) {
        return;
    }
    // A pair is appended without checking whether the table already holds its board number.
    // Readers take pairs by position, from 0 up to one less than the count.
    keptDetectorCounters[keptDetectorCount] = KeptDetectorCounter{boardUniqueNumber, counter};
    ++keptDetectorCount;
}

const KeptDetectorCounter& ElementRecords::GetKeptDetectorCounter(uint8_t index) const {
    return keptDetectorCounters[index < kMaxKeptDetectorCounters ? index : 0];
}
