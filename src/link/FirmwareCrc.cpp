// The CRC-32 and XMODEM CRC-16 computations of accessory firmware.
#include "link/FirmwareCrc.h"

#include <array>

// Entry i is the register after byte value i goes through eight reflected shift steps, each
// folding in 0xEDB88320 when the dropped bit was 1. Entry 0 stays 0.
const uint32_t* BuildCrc32Table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table.data();
}

uint32_t Crc32Update(uint32_t crc, uint8_t b) {
    static const uint32_t* const crcTable = BuildCrc32Table();
    // The register's low byte XOR the input byte picks the table entry. The other 24 bits shift
    // down and are folded into that entry.
    return crcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
}

uint32_t Crc32(const uint8_t* bytes, size_t n) {
    uint32_t crc = kCrc32Init;
    for (size_t i = 0; i < n; ++i) {
        crc = Crc32Update(crc, bytes[i]);
    }
    // An empty input gives ~kCrc32Init, which is 0.
    return ~crc;
}

uint16_t XmodemCrc16(const uint8_t* bytes, size_t n, uint16_t polynomial, uint16_t init) {
    uint16_t crc = init;
    for (size_t i = 0; i < n; ++i) {
        // Each byte enters the top eight bits. Eight MSB-first shifts then XOR in the polynomial
        // whenever bit 15 was set.
        crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000u) != 0 ? static_cast<uint16_t>((crc << 1) ^ polynomial) : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}
