// Numbers of the virtual devices and of the gas system's regulators and boards, with the names that follow
// from them.
#pragma once

#include <cstdint>

#include "bus/Device.h"
#include "instrument/VirtualDevices.h"

class CChromatograph;
class CElement;
class CPanel;

// The lowest virtual number of an injector or in-port of that virtual type; CPanel::kNoNumber, after its
// console line, when every one is used.
uint8_t GetFirstFreeVirtualInjectorNumber(CChromatograph& chrom, uint8_t virtualType);
uint8_t GetFirstFreeVirtualInPortNumber(CChromatograph& chrom, uint8_t virtualType);
// Regulators numbered by board number and place on the board: overall and among those with as many channels.
void NumberRegulators(CChromatograph& chrom);
// Of the regulators that share a board number and place, the first stays; the others leave the model.
void RemoveDuplicateRegulators(CPanel& panel);
// Each regulator takes the number and name of the gas board it sits on.
void RefreshRegulatorBoards(CChromatograph& chrom, const DeviceList* deviceList);
// Start-up: gas boards that share a number are moved apart.
void ResolveGasBoardNumbers(CPanel& panel);
// The power modules' valves and taps named after their board numbers.
void RenamePowerModuleValves(CChromatograph& chrom, DeviceList* deviceList);
