// Making the board object of an identified board by its kind, and starting the boards in order.
#pragma once

#include <cstdint>

#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CAdapter;

// The board kinds the unit knows, one row each in CreateDevice.cpp: how a board of the kind is made and
// numbered, when it starts, and which parameter class reaches it.

// Creates the board object for a board identified at `address` (its hardware record in `identified`), by
// its kind, numbers it among the boards of its kind and appends it to the hub's device list. A board of a
// kind the unit does not know stays a plain, configured CDevice of type 255 that keeps its address.
// Answers the new board (owned by the list).
CDevice* CreateDevice(platform::Mutex& busMutex, platform::BusDevice& bus, CAdapter& hub, const CDevice& identified,
                      uint8_t address, bool programming);

// Starts every board of the list, kind group by kind group in the start-up's order, each group announced
// on the console.
void StartDevices(const DeviceList& list);

// The address class of the parameter rows that reach a board of the kind; 0 for a kind without.
uint32_t BoardParamClass(uint16_t kind);
// The kind a parameter class addresses (its first kind); kBoardUnknown for a class that addresses none.
uint16_t BoardKindOfParamClass(uint32_t addrClass);
