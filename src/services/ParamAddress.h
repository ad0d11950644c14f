// The address of one parameter (class, component, number, sub-index), as the change queues keep it.
#pragma once

#include <cstdint>

// Address classes of a parameter (ParamAddrClass) that have no name elsewhere. Classes 0-5 are the method
// slots (MethodSlot) and 10-15 the instrument and the board kinds (ElementType TYPE_NULL ... TYPE_AUX). Not to
// be mixed up with the class of a vocabulary descriptor (ParamClass), which says what a parameter is.
enum ParamAddrClass : uint32_t {
    ADDR_CLASS_TIME = 6,              // the instrument clock, read only
    ADDR_CLASS_LOST_EXT_DEV = 16,     // notices of a lost external device
    ADDR_CLASS_LOST_BOARD = 17,       // notices of a lost board
    ADDR_CLASS_LOST_VIRTUAL = 18,     // notices of a lost virtual device
    ADDR_CLASS_RESERVED = 101,        // accepted by the class map, served by nothing
};

// Parameter numbers that the common levels of parameter access handle themselves, whatever the element.
enum CommonParam : uint32_t {
    PARAM_LOAD_FALSE = 116,  // event "LoadFalse": a PC's method write was refused by its write gate
    PARAM_CHANNEL = 122,     // "Channel=": the channels an element belongs to
};

// The class of the record a pop from an empty change queue answers.
constexpr uint32_t kNoChangeClass = 10001;

// Address of one parameter: class, component, parameter number and sub-index. The change queues store it
// unchanged.
struct ParamAddress {
    uint32_t Class = 0;
    uint32_t Number = 0;
    uint32_t Param = 0;
    uint32_t Sub = 0;

    bool operator==(const ParamAddress&) const = default;
};
