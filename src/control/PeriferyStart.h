// Starts and series of the channels driven by their accessories' commands.
#pragma once

#include <array>
#include <cstdint>

#include "instrument/Panel.h"

class CChromatograph;

// The external devices' start, stop, end and prestart commands and the pass's start requests of channels
// with a connected device, turned into the request bytes of the channel cycle (index = channel index).
void PeriferyStartProcessing(CPanel& panel, CChromatograph& chromatograph,
                             std::array<uint8_t, CPanel::kChannelRequestCount>& startRequest);
