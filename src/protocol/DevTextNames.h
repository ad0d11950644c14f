// The device short names of the PC protocol, registered once at start-up.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "services/NameDictionary.h"

// One registration of a device short name.
struct DevTextNameRow {
    uint32_t Type;      // ElementType
    uint32_t SubType;   // subtype, tap VirtualType or ExtDevKind; 0 for the other types
    std::string_view Name;
};

// The registrations in their order (53 rows over 52 keys: "R" is registered twice).
std::span<const DevTextNameRow> DevTextNameRows();

// Registers every short name into the dictionary, row by row in order. Called once at start-up, first of all.
void RegisterDevTextNames(NameDictionary& dictionary);
