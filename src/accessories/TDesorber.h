#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"

// The thermal desorber: the stage and state flags it reports, and whether it is the automatic model.
class CTDesorber : public CExtDev {
public:
    uint8_t GetStage() const { return Stage; }
    void SetStage(uint8_t stage) { Stage = stage; }
    // The flag word as the desorber sent it; not 0 means busy or faulty.
    uint16_t GetStateFlags() const { return StateFlags; }
    void SetStateFlags(uint16_t flags) { StateFlags = flags; }
    bool IsAuto() const { return Auto != 0; }
    void SetAuto() { Auto = 1; }

private:
    uint8_t Stage = 0;
    uint16_t StateFlags = 0;
    uint8_t Auto = 0;
};
