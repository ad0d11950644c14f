// Which configuration keys apply to an element, shared by the configuration file's writer and readers.
#pragma once

#include <cstdint>

#include "model/Element.h"

class CChromatograph;
class CThermostat;

// Which of the configuration keys' conditions (configkeys::Condition) an element meets: the writer and the
// readers ask the same question of the same element.
uint32_t ConfigConditions(CChromatograph& chromatograph, CElement& element);

// The element's thermostat, for the elements that have one; null otherwise.
CThermostat* ConfigThermostatOf(CElement& element);

// The element's number in the model, through the base class: detectors and regulators hide it with their
// board's number.
inline uint32_t ConfigElementNumber(const CElement& element) { return element.GetUniqueNumber(); }
