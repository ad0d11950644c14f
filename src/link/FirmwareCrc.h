// The checksums of accessory firmware: the package's CRC-32 and the loader blocks' CRC-16.
#pragma once

#include <cstddef>
#include <cstdint>

// The checks of accessory firmware: the package's CRC-32 (ISO-HDLC: reflected polynomial 0xEDB88320, register
// 0xFFFFFFFF at the start and complemented at the end) and the XMODEM block's CRC-16.
constexpr uint32_t kCrc32Init = 0xFFFFFFFFu;
constexpr uint16_t kXmodemCrcPolynomial = 0x1021;
constexpr uint16_t kXmodemCrcInit = 0;

// The 256 steps of the reflected polynomial, built once on first use.
const uint32_t* BuildCrc32Table();
// One byte into the register (start with kCrc32Init).
uint32_t Crc32Update(uint32_t crc, uint8_t b);
// The finished CRC-32 of `n` bytes.
uint32_t Crc32(const uint8_t* bytes, size_t n);
// MSB-first CRC-16 without a final XOR; the XMODEM block takes kXmodemCrcPolynomial and kXmodemCrcInit.
uint16_t XmodemCrc16(const uint8_t* bytes, size_t n, uint16_t polynomial, uint16_t init);
