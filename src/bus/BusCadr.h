// The bus frame and the exchange kinds of its address byte.
#pragma once

#include <cstddef>
#include <cstdint>

// The kind of exchange sits in bits 7-6 of the address byte, the board address in bits 5-0.
constexpr uint8_t kBusCommandWrite = 0xC0;
constexpr uint8_t kBusDataWrite = 0x80;
constexpr uint8_t kBusStatusPoll = 0x40;
constexpr uint8_t kBusDataRead = 0x00;
constexpr uint8_t kBusAddressMask = 0x3F;

// Address 63: every board that has not been given an address yet.
constexpr uint8_t kBusWaitingAddress = 63;
constexpr uint8_t kBusAddressCount = 64;

// Commands every board understands.
constexpr uint8_t kBusCmdReset = 0x01;
constexpr uint8_t kBusCmdProgrammingMode = 0xFB;
constexpr uint8_t kBusCmdLoaderInfo = 0xFD;
constexpr uint8_t kBusCmdHardInfo = 0xFE;
constexpr uint8_t kBusCmdAddress = 0xFF;

// Bits of the generic status byte.
constexpr uint8_t kBusStatusBusy = 0x01;
constexpr uint8_t kBusStatusProgramming = 0x80;

// One frame exchanged with a board: what BusWrite sends and BusRead fills. Body bytes past Length carry no
// meaning; the driver's check byte of a reply lands in CS.
struct BusCadr {
    static constexpr size_t kBodySize = 512;

    uint8_t Address = 0;
    uint8_t Length = 0;
    uint8_t Body[kBodySize] = {};
    uint8_t CS = 0;
};

// One message of a board's data reply: Body[0] is the message type, Body[1 .. Length-1] its payload.
struct IntDataCadr {
    uint8_t Length = 0;
    uint8_t Body[256] = {};
};
