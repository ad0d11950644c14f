#pragma once

#include <cstdint>
#include <string>

#include "bus/Device.h"

// Board firmware images: the whole file goes to the board, and its last 8 bytes name the board it is for.
constexpr uint32_t kFirmwareTrailerSize = 8;

// The "/root/" firmware file of a board kind and subtype; empty when the board has none.
std::string RootFirmwareFileName(uint16_t type, uint16_t subType);

// The image's trailer names the board's type, subtype and hardware version.
bool IsImageForDevice(const CDevice& board, const uint8_t* image, uint32_t length);
