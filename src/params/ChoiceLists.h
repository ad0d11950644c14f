// Choice lists of the front panel's enumerated parameters: how many choices a parameter has and the text of each.
#pragma once

#include <cstdint>
#include <string>

#include "params/ParamValue.h"

class CChromatograph;
class CPanel;

// `request` 701 answers the number of choices ("%d"), 702 the text of choice `choice` (0-based) in the
// display's code page. Whatever has no list, a missing element or board and a choice beyond the count answer
// "0". The text is the caller's.
constexpr uint32_t kChoiceReqCount = 701;
constexpr uint32_t kChoiceReqText = 702;
std::string GetParamChoice(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t request,
                           uint32_t sub, uint32_t choice, ParamSource source);
std::string GetElementParamChoice(CPanel& panel, CChromatograph& chromatograph, uint32_t number, uint32_t param,
                                  uint32_t request, uint32_t sub, uint32_t choice, ParamSource source);
// Lists many rows share: the thermostats of a subtype then "none"; the regulators a selector picks
// (0-2 that subtype, 3 subtypes 0 or 2, 4 subtypes 1 or 2, 5 all) then "none"; the first `count` gases.
std::string ThermostatChoice(CPanel& panel, uint8_t subType, uint32_t request, uint32_t choice);
std::string RegulatorChoice(CPanel& panel, uint8_t selector, uint32_t request, uint32_t choice);
std::string GasTypeChoice(uint8_t count, uint32_t request, uint32_t choice);
