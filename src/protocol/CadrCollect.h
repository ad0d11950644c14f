// The frame collector's core that every frame builder uses to name parameters and append entries.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "protocol/ParamDictionary.h"
#include "protocol/TextCadr.h"

class CChromatograph;
class CElement;
class CPanel;
class NameDictionary;
struct ElementGasPair;

// The frame collector's core: vocabulary lookups and the adders that append one entry to a text frame table.
// Every frame builder and the handler of received entries goes through these. No state: each call works on
// the panel, the table and the numbers it is given, under the caller's mainMutex.
//
// Every adder tests for room first and drops, silently, what a full table cannot take; it answers whether
// its entries went in, so a builder can change per-connection state only when the PC really gets the entry.

// Parameter number, ParamClass and ParamValueType of a name; 0 for a name the dictionary does not have.
uint32_t GetParamId(const ParamDictionary& dictionary, std::string_view name);
uint8_t GetParamClass(const ParamDictionary& dictionary, std::string_view name);
uint8_t GetParamType(const ParamDictionary& dictionary, std::string_view name);

namespace CCadrCollect {
// The registered name of a parameter number. An unregistered number gets a fallback name without digits (a
// digit in a name would end it on the PC's side and garble the rest of the frame); the console line names
// the number.
std::string GetParamTextName(const ParamDictionary& dictionary, uint32_t paramId);
}  // namespace CCadrCollect

// Type letter of a parameter by its value type; "i" for a number that is not registered.
std::string_view GetParamTypeLetter(const ParamDictionary& dictionary, uint32_t paramId);
// Short device name of an element: by type and subtype (detectors, single thermostats, gas indicators,
// accessories), by VirtualType (taps), by type alone (the rest).
std::string GetElementTextName(const NameDictionary& names, CElement& element);

// One entry with one value and letter "i" (AddIntEntry) or the given letter. False when the table is full.
bool AddIntEntry(TextCadrTable& table, std::string_view devName, std::string_view paramName, int32_t devNumber,
                 std::string_view value);
bool AddTypedEntry(TextCadrTable& table, std::string_view devName, std::string_view paramName, int32_t devNumber,
                   std::string_view typeLetter, std::string_view value);

// One parameter: its registered name (behind `prefix`), its letter and `count` values (at most 120), value i
// read through GetParametr with sub-index i for `connection`. Count 0 sends the entry without values.
// False when the table is full.
bool AddParamEntry(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                   uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection, uint32_t count,
                   std::string_view prefix);

// One parameter of a device or element. In method slots 0-3 a gas channel's parameter goes out once per
// element it feeds ("GCA"/"GCB"/"GCC" by gas index) and a thermostat's once per enabled element it heats
// ("THR"), each under that element's name and number, the value read at the gas channel's or thermostat's
// own address. True when every entry it had to add went in; false when the table refused one, or when a
// method-slot address names no element (nothing is added then).
bool AddElementParam(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                     uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection, uint32_t count);

// The same expansions over lists the caller already holds. True when every entry went in.
bool AddLinkedThermParams(CPanel& panel, TextCadrTable& table, const std::deque<CElement*>& elements,
                          uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection,
                          uint32_t count);
bool AddLinkedRegulatorParams(CPanel& panel, TextCadrTable& table, const std::deque<ElementGasPair>& elements,
                              uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection,
                              uint32_t count);

// Sub-index 0 of a parameter under a name the caller gives, with "*" appended. False when the table is full.
bool AddStarParamEntry(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                       uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, std::string_view paramName,
                       std::string_view typeLetter, uint16_t connection);
