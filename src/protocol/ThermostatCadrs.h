// The configuration and method frames of a thermostat, sent under the elements it heats.
#pragma once

#include <cstdint>

class CPanel;
class CThermostat;
class TextCadrTable;

// The two frames of a thermostat. A thermostat is not an element of its own on the PC: nearly every entry goes
// out as "THR" + the parameter's name under each enabled element it heats; only "EqualNumber=" goes out under
// the thermostat ("T"). No "CC"/"CM" header. `connection` is the PC connection number 1-3, the source of every
// read. Both answer the family's count: 1 per fixed entry and 1 per parameter step, however many entries the
// step produced (none when nothing enabled is heated) and whether the table had room.
uint16_t CollectThermostatConfigCadr(CPanel& panel, TextCadrTable& table, CThermostat& thermostat,
                                     uint16_t connection);
uint16_t CollectThermostatMethodCadr(CPanel& panel, TextCadrTable& table, CThermostat& thermostat,
                                     uint16_t connection, uint16_t slot);
