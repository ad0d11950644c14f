// The power module's switched outputs as the control step sends what changed.
#pragma once

#include <cstdint>

class CChromatograph;
class CPowerModule;

// The power module's switched outputs as the control step brings them into line with the instrument model:
// taps and their groups, fans, the main heater relay and the two ignition outputs.

// Taps on the board (VirtualType 0, outputs 0-7) whose position differs from what the board was last sent,
// or that must be sent again; StoreTapPositions records them as sent.
bool CollectTapPositions(CPowerModule& board, CChromatograph& chrom, uint8_t& positions, uint8_t& mask);
void StoreTapPositions(CPowerModule& board, CChromatograph& chrom);
// Fan outputs 0-2 whose request differs from the sent copy; the copy takes the request at once.
bool CollectFanOutputs(CPowerModule& board, uint8_t& values, uint8_t& mask);
// True once for a tap group (0-5) whose fields 1-7 differ from the sent copy, which then takes them.
bool IsTapGroupChanged(CPowerModule& board, uint8_t group);
// Decides the relay state from the channels, the door and the thermostats; true when a command must go.
bool NeedRelayCommand(CPowerModule& board, CChromatograph& chrom);

class CThermostat;
// The oven fans' level (0-3) for the column at its temperature, from the current level.
uint8_t ColumnFanLevel(const CThermostat& column, uint8_t level);

// Ignition output 0 or 1. On: only while off and more than 4 s after it went off. Off: only while on.
void IgnitionOn(CPowerModule& board, uint8_t output);
void IgnitionOff(CPowerModule& board, uint8_t output);
// The ignition outputs for the flame detectors that are lighting.
void ControlIgnition(CPowerModule& board, CChromatograph& chrom);
