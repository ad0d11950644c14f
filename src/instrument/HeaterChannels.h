// The power module's heater channels as the thermostats see them.
#pragma once

#include <cstdint>

#include "bus/Device.h"

class CThermostat;

// The map kind of a thermostat's heater channel; 0 without a thermostat or a power module among the boards.
uint8_t GetHeaterThermType(const DeviceList* devices, CThermostat* thermostat);
