// The 16-bit frame check sequence that guards the PC frames.
#pragma once

#include <cstddef>
#include <cstdint>

// The 16-bit frame check sequence of PPP (reflected polynomial 0x8408). It guards the PC frames and gives
// the configuration signature, so both use this one step.
constexpr uint16_t kFcs16Init = 0xFFFF;
// The register after a body followed by its own complemented FCS (low byte first).
constexpr uint16_t kFcs16Good = 0xF0B8;

// One byte into the register.
uint16_t Fcs16Update(uint16_t fcs, uint8_t b);

// The register after `n` bytes, starting from `fcs`.
uint16_t Fcs16Update(uint16_t fcs, const uint8_t* bytes, size_t n);
