// The entries a PC gets for one change record popped from its change queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "services/ParamAddress.h"

class CElement;
class CPanel;
class TextCadrTable;
struct TextCadr;

// Turns one change record popped from PC connection 1-3's change queue into entries of that connection's
// table: the new value of an element parameter (expanded over the elements a gas channel or thermostat
// serves), board parameters, the "Lost" notices of accessories, virtual devices and boards, and the
// instrument's own parameters. Returns the count the sending pass spends against its budget.
uint16_t CollectModifiedCadrs(CPanel& panel, TextCadrTable& table, const ParamAddress& record, uint16_t connection);

// The entry of one changed element parameter, named and numbered for `element`, with `prefix` before the
// parameter name; the values are read at the record's address. 1 when the entry went in, else 0 (a disabled
// element or a full table).
uint16_t AddModifiedParam(CPanel& panel, TextCadrTable& table, const ParamAddress& record, CElement& element,
                          uint16_t connection, const std::string& prefix);

// How many values the notice of `param` for `element` carries when its count parameter (such as
// "CountIsoBar~") reads `count`; `methodFiles` is the number of method files. Nothing for a parameter of one
// value, which is read at the record's own sub-index.
std::optional<uint16_t> ModifiedValueCount(uint32_t param, int64_t count, const CElement& element,
                                           uint32_t methodFiles);

// Appends the values of sub-indexes 0 to n - 1 at the record's address; what does not fit into the entry's
// 120 values is dropped.
void AddModifiedParamValues(CPanel& panel, TextCadr& cadr, const ParamAddress& record, uint16_t n,
                            uint16_t connection);
