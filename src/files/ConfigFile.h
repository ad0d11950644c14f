#pragma once

#include <cstdint>

class CChromatograph;
class CPanel;

// Applies the saved settings of the vaporizers and single thermostats on heater channel `heater` to the
// elements just made for it. Answers whether any settings were read.
bool ReadThermElementConfig(CChromatograph& chromatograph, CPanel& panel, uint8_t heater);
