// How the unit gives each board on the bus an address of its own, by the bits of its unique number.
#pragma once

#include <cstdint>

#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CLog;

// Sends every board at `from` whose unique number agrees with `prefix` in bits shift..31 to `to` (shift 32
// selects all of them); true when the status poll at `to` completed.
bool MoveAddress(platform::BusDevice& bus, uint32_t prefix, uint8_t shift, uint8_t from, uint8_t to);
// Selects the boards at the address that agree with the prefix from bit `shift` up; true when a selected
// board answered (or the answers kept colliding).
bool ProbeAddress(platform::BusDevice& bus, uint8_t address, uint32_t prefix, uint8_t shift);
// Moves the boards waiting at `address` to base, base + 1, ... in ascending order of unique number (in
// single mode one board, to base); answers how many were moved.
uint8_t EnumerateBoards(platform::BusDevice& bus, uint8_t address, uint8_t base, bool single);
// The lowest address no board of the list has; 63 ("none free") when all 64 are taken.
uint8_t GetFreeAddress(const DeviceList& list);

// Identifies the board at the address under one hold of the bus lock: reset, hardware record into `device`,
// loader record (printed), reset. True when the board runs its loader.
bool IdentifyBoard(platform::Mutex& busMutex, platform::BusDevice& bus, uint8_t address, CLog& log, CDevice& device);
