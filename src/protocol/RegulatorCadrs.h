// The configuration and method frames of a regulator.
#pragma once

#include <cstdint>

class CPanel;
class CRegulator;
class TextCadrTable;

// The two frames of a regulator. Each gas channel's settings and programmes go out as "GCA"/"GCB"/"GCC" + the
// parameter's name under every element the channel feeds (by the gas index the element uses it at); a few
// fixed entries describe the gas channels ("G") and the regulator ("R") under their own names. No "CC"/"CM"
// header. `connection` is the PC connection number 1-3, the source of every read. Both answer the family's
// count: 1 per fixed entry and 1 per parameter step, however many entries the step produced and whether the
// table had room.
uint16_t CollectRegulatorConfigCadr(CPanel& panel, TextCadrTable& table, CRegulator& regulator, uint16_t connection);
uint16_t CollectRegulatorMethodCadr(CPanel& panel, TextCadrTable& table, CRegulator& regulator, uint16_t connection,
                                    uint16_t slot);
