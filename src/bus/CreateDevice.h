#pragma once

#include <cstdint>

#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CAdapter;

// Creates the board object for a board identified at `address` (its hardware record in `identified`), by
// its kind, numbers it among the boards of its kind and appends it to the hub's device list. A board of a
// kind the unit does not know stays a plain, configured CDevice of type 255 that keeps its address.
// Answers the new board (owned by the list).
CDevice* CreateDevice(platform::Mutex& busMutex, platform::BusDevice& bus, CAdapter& hub, const CDevice& identified,
                      uint8_t address, bool programming);

// Starts a created board the way its kind starts; a board of unknown kind has nothing to start.
void StartDevice(CDevice& board);
