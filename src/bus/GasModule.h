#pragma once

#include <cstdint>

#include "bus/Device.h"

// The gas-module board. So far it carries only its gas-board number, which the numbering of new gas boards
// reads; the board's protocol joins it here.
class CGasModule : public CDevice {
public:
    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }

private:
    uint8_t BoardNumber = 0;
};
