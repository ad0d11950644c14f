// The parameter registrations of the PC protocol: identifier, wire name, value type and class, as tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/ParamDictionary.h"

// One parameter registration: identifier, name exactly as it travels (suffix included), value type
// (ParamValueType) and class (ParamClass). The reserved attribute is 0 in every registration.
struct ParamDescriptor {
    uint32_t Id;
    std::string_view Name;
    uint8_t ValueType;
    uint8_t Class;
};

// The descriptor tables, each in its registration order.
std::span<const ParamDescriptor> ElementParamDescriptors();        // elements: identifiers 121-695, 89, 92
std::span<const ParamDescriptor> InstrumentSettingsDescriptors();  // instrument settings and board values
std::span<const ParamDescriptor> ExtDevParamDescriptors();         // external devices: 1002-1242, 188
std::span<const ParamDescriptor> EventDescriptors();               // events 1400-1436
std::span<const ParamDescriptor> ErrorDescriptors();               // errors 1490-1800
std::span<const ParamDescriptor> CommandDescriptors();             // instrument commands, global values, data

// The tables in the order RegisterParamDescriptors registers them. The order matters: an identifier or a
// name registered twice keeps what the later row stored.
std::array<std::span<const ParamDescriptor>, 6> ParamRegistrationSequence();

// Registers every descriptor (566 rows over 553 identifiers) into the dictionary. Called once at start-up,
// right after RegisterDevTextNames and before any thread starts.
void RegisterParamDescriptors(ParamDictionary& dictionary);
