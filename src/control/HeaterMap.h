// The power module's heater map: the factory map a board is put back to.
#pragma once

#include <cstdint>

#include "bus/Device.h"
#include "instrument/HeaterChannels.h"

class CPanel;
class CThermostat;

// The power module's heater channels back to the factory map; any other board is left alone.
void SetDefaultThermMap(CPanel& panel, CDevice* board);
