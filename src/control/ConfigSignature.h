// The check of a PC's method copy against this instrument's configuration signature.
#pragma once

#include <cstdint>

class CPanel;

// True when `value` is this instrument's configuration signature of that kind.
bool CheckConfigSignature(const CPanel& panel, uint8_t kind, uint32_t value);
