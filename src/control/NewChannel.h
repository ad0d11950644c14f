// A new channel of the model as the panel names it.
#pragma once

#include <cstdint>

class CChromatograph;
class ClockThread;

// Adds a switched-off channel at start number `index`, named after it, on the clock.
void AddChannel(ClockThread* clock, CChromatograph& chromatograph, uint8_t index);
