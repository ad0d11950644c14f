#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"

// The desorber of kind DES: the eight values it reports, among them its status word.
class CDesorberPB : public CExtDev {
public:
    static constexpr uint8_t kMeasuredValueCount = 8;
    static constexpr uint8_t kStatusWord = 4;

    uint16_t GetMeasuredValue(uint8_t index) const { return index < kMeasuredValueCount ? MeasuredValue[index] : 0; }
    void SetMeasuredValue(uint8_t index, uint16_t value) {
        if (index < kMeasuredValueCount) {
            MeasuredValue[index] = value;
        }
    }

    // Bit 0 of the status word: the desorber is ready.
    bool IsReady() const { return (MeasuredValue[kStatusWord] & 0x0001) != 0; }

private:
    uint16_t MeasuredValue[kMeasuredValueCount] = {};
};
