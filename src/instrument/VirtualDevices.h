// The devices that live on no board, by their place in the list the PCs and the front panel show.
#pragma once

#include <cstdint>

class CChromatograph;
class CElement;

// Virtual device `n` of the list: virtual taps, manual external devices, gas indicators, injectors and
// in-ports, in that order; null past the end.
CElement* GetVirtualDev(CChromatograph& chrom, uint8_t n);
