// The flame and lamp supervision of a channel, run from its cycle: ignition and its checks, flames lost,
// the slow change of the flame gases, lamps relit.
#pragma once

#include <cstdint>

class CChannel;
class CChromatograph;
class EventQueue;

// Ignition and flame checks of the channel's flame detectors, in preparation; `now` in whole seconds.
void BurningProcessing(CChannel& channel, uint32_t now);
// End of a cycle call: the channel's burning mode, the cooling-gas and ignition-pulse ends and the slow
// change of the flame gases.
void FlameHousekeeping(CChromatograph& chromatograph, CChannel& channel, uint32_t now);
// The lamp check of the channel's photo-ionisation detectors; a lamp that stays dark is posted as an event
// (none without a queue).
void LampProcessing(EventQueue* events, CChannel& channel, uint32_t now);
