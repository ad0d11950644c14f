// A new channel of the model as the panel names it, and the detectors' raw samples kept for the PCs.
#pragma once

#include <cstdint>

class CChromatograph;
class ClockThread;

// Adds a switched-off channel at start number `index`, named after it, on the clock.
void AddChannel(ClockThread* clock, CChromatograph& chromatograph, uint8_t index);
// The detector at `position` (its EqualNumber): its next raw sample for PC connection 0-2, and how many wait.
float GetDetectorSample(CChromatograph& chromatograph, uint16_t position, uint8_t connection);
uint16_t GetBufCountSize(CChromatograph& chromatograph, uint16_t position, uint8_t connection);
