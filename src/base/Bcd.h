// Binary-coded decimal to byte and back, for the calendar registers of the clock chip.
#pragma once

#include <cstdint>

// Two-digit binary-coded decimal, as clock chips keep their calendar registers.
inline uint8_t BcdToByte(uint8_t v) { return static_cast<uint8_t>((v >> 4 & 0x0F) * 10 + (v & 0x0F)); }
// A byte above 99 keeps the chip's own arithmetic: the tens digit overflows into the upper bits.
inline uint8_t ByteToBcd(uint8_t n) { return static_cast<uint8_t>(((n / 10) << 4) + n % 10); }
