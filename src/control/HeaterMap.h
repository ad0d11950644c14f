// The power module's heater map: the factory map a board is put back to, and the kind of a thermostat's
// heater channel.
#pragma once

#include <cstdint>

#include "bus/Device.h"

class CPanel;
class CThermostat;

// The power module's heater channels back to the factory map; any other board is left alone.
void SetDefaultThermMap(CPanel& panel, CDevice* board);
// The map kind of a thermostat's heater channel; 0 without a thermostat or a power module among the boards.
uint8_t GetHeaterThermType(const DeviceList* devices, CThermostat* thermostat);
