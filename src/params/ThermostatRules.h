// What a thermostat's programme step and cryo switch keep consistent beyond the thermostat itself.
#pragma once

#include <cstdint>

#include "params/ElementParams.h"

class CChromatograph;
class CThermostat;

// What a thermostat's programme step and cryo switch keep consistent beyond the thermostat itself.
namespace therm_rules {

// The running clock in whole seconds; 0 before the panel has one.
uint32_t NowSeconds(const CPanel& panel);
// Whether the element a thermostat heats is the column oven.
bool HeatsColumn(const CElement* heated);
// One field of one step (sub = 3 x step + field) of the request's method slot, and what follows the column,
// a vaporizer or a detector when that step changes.
void SetIsoThermStep(CThermostat& thermostat, const ElementParamRequest& request, const ParamValue& value);
// After the cryo switch: the thermostat's own cryo valve and the shared one leave or rejoin the channels, and
// the methods run again.
void AssignCryoValves(CThermostat& thermostat, const ElementParamRequest& request);
// Whether the thermostat's own cryo valve stands open.
bool IsCryoValveOpen(CChromatograph& chromatograph, const CThermostat& thermostat);

}  // namespace therm_rules
