// Parameter access by address: every value the PCs, the front panel and the files see, set and read through
// the instrument; and the channel membership every element shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "params/ParamValue.h"

class CChromatograph;
class CElement;
class CPanel;

// The class that parameter set, choice lists and commands dispatch for an address class; nothing for a
// class they ignore.
std::optional<uint32_t> GetMappedClass(uint32_t addrClass);

// A setter never answers: callers learn the outcome from the change notices and by reading back. A getter
// writes "0" first, so what does not exist reads "0", and returns `out`.
void SetParametr(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                 const ParamValue& value, ParamSource source);
std::string& GetParametr(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                         std::string& out, ParamSource source);
// The element level, for method slot 0-5; a number that names no element changes and renders nothing.
void SetElementParametr(CPanel& panel, CChromatograph& chromatograph, uint32_t addrClass, uint32_t number,
                        uint32_t param, uint32_t sub, const ParamValue& value, ParamSource source, uint8_t slot);
std::string& GetElementParametr(CPanel& panel, CChromatograph& chromatograph, uint32_t addrClass, uint32_t number,
                                uint32_t param, uint32_t sub, std::string& out, ParamSource source, uint8_t slot);

// Channel membership ("Channel="): 0 no channel, n the channels of start number n - 1.
void SetChannelMembership(CPanel& panel, CChromatograph& chromatograph, CElement& element, uint8_t value);
int32_t GetChannelMembership(CChromatograph& chromatograph, CElement& element);
void CopyChannelMembership(CPanel& panel, uint32_t addrClass, CElement& from, CElement& to);
