#pragma once

#include <cstdint>

class CChromatograph;
class CElement;
class CThermostat;

// Which of the configuration keys' conditions (configkeys::Condition) an element meets: the writer and the
// readers ask the same question of the same element.
uint32_t ConfigConditions(CChromatograph& chromatograph, CElement& element);

// The element's thermostat, for the elements that have one; null otherwise.
CThermostat* ConfigThermostatOf(CElement& element);
