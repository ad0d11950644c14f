// The boards' boot-loader constants shared by the firmware loader and the simulated boards.
#pragma once

#include <cstdint>

namespace platform {

// The boards' boot loader, as the unit and the simulated boards both speak it. A loader request carries the
// board's 32-bit unique number, least significant byte first, each byte combined with this mask: a loader
// answers only the key of its own board, so a stray frame never erases a board's firmware.
constexpr uint8_t kBusLoaderKeyMask = 0x5A;
// Commands of the loader request and of the image length.
constexpr uint8_t kBusLoaderRequest = 0xFC;
constexpr uint8_t kBusLoaderLength = 0xF2;
// The last 8 bytes of an image name the board it is for and where its version text lies.
constexpr uint32_t kFirmwareTrailerSize = 8;
// A version text is one line of at most this many characters.
constexpr uint32_t kFirmwareVersionTextMax = 29;

}  // namespace platform
