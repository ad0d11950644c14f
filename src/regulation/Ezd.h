// The electron-capture detector, which adds its source current.
#pragma once

#include <cstdint>

#include "regulation/Detector.h"

// The electron-capture detector (ECD, subtype 4): adds the source current, which the board receives as the
// source state.
class CEZD : public CDetector {
public:
    void SetCurrent(uint16_t v) {
        Current = v;
        SetSourceState(v);
    }
    uint16_t GetCurrent() const { return Current; }

private:
    uint16_t Current = 0;
};
