// What the instrument remembers of elements that are not (or no longer) there: lost elements and counters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// An element the instrument knew and no longer has, as reported to the PC software.
struct LostElement {
    std::string Name;     // short device name of its kind
    uint16_t Number = 0;  // its number within the kind
    uint8_t Origin = 0;   // 0 missing at start-up, 1 lost with a board during operation
};

// The switching counter of a detector that is not present, kept for the counters file.
struct KeptDetectorCounter {
    uint32_t BoardUniqueNumber = 0;
    int32_t Counter = 0;
};

// What the instrument remembers of elements that are not (or no longer) there: the lost elements it
// reports, the switching counters of taps and valves by physical number, the counters of absent detectors,
// and whether the existing-elements file is written at power-off.
class ElementRecords {
public:
    static constexpr uint8_t kMaxLostElements = 64;
    static constexpr uint8_t kTapCounterCount = 25;
    static constexpr uint8_t kValveCounterCount = 10;
    static constexpr uint8_t kMaxKeptDetectorCounters = 10;

    // A full list takes no more.
    void AddLostElement(const std::string& name, uint16_t number, uint8_t origin);
    uint8_t GetLostElementsCount() const { return lostElementsCount; }
    // An index above 63 reads entry 0.
    const LostElement& GetLostElement(uint8_t index) const;
    // The entries after it close up; an index beyond the list changes nothing.
    void RemoveLostElement(uint8_t index);
    void ClearLostElements() { lostElementsCount = 0; }

    // A bad physical number: the setter changes nothing, the getter answers 0.
    void SetTapCounter(uint8_t physicalNumber, int32_t counter);
    int32_t GetTapCounter(uint8_t physicalNumber) const;
    void SetValveCounter(uint8_t physicalNumber, int32_t counter);
    int32_t GetValveCounter(uint8_t physicalNumber) const;

    // A full table takes no more.
    void AddKeptDetectorCounter(uint32_t boardUniqueNumber, int32_t counter);
    // An index above 9 reads pair 0.
    const KeptDetectorCounter& GetKeptDetectorCounter(uint8_t index) const;
    uint8_t GetKeptDetectorCount() const { return keptDetectorCount; }

    void SetSaveExistOnPowerOff(uint8_t flag) { saveExistOnPowerOff = flag; }
    uint8_t IsSaveExistOnPowerOff() const { return saveExistOnPowerOff; }

private:
    std::array<LostElement, kMaxLostElements> lostElements;
    uint8_t lostElementsCount = 0;
    std::array<int32_t, kTapCounterCount> tapCounters{};
    std::array<int32_t, kValveCounterCount> valveCounters{};
    std::array<KeptDetectorCounter, kMaxKeptDetectorCounters> keptDetectorCounters{};
    uint8_t keptDetectorCount = 0;
    uint8_t saveExistOnPowerOff = 0;
};
