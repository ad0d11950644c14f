// The start-up configuration when the card holds none, and the starting temperatures.
#pragma once

class CChromatograph;
class CPanel;

// Detector and gas-module numbers, tap thermostats, vaporizers in the first channel.
void InitalConfig(CPanel& panel);
// A starting temperature for every thermostat, in every method slot.
void InitalMethod(CChromatograph& chromatograph);
