#pragma once

#include <cstdint>
#include <string>

// The text at `index` of the loaded language table's entry `id`; empty when the table has no such entry or
// the index is beyond its list. Until language files are read, every entry is missing.
std::string GetLangString(uint16_t id, uint16_t index);
