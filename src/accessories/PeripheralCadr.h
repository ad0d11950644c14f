// One frame or valve line as the accessory link passes it between the ports and the model.
#pragma once

#include <cstdint>

// One received frame or valve line, or one frame to send (Length and Data give the payload).
struct PeripheralCadr {
    uint8_t Start;      // 0x55 for a frame; not set for a line
    uint8_t Length;     // payload bytes, or line bytes with the CR
    uint8_t Data[512];  // the unescaped payload, or the line text
    uint8_t Xor;        // the received check byte
    uint8_t Spare;
};
static_assert(sizeof(PeripheralCadr) == 516);
