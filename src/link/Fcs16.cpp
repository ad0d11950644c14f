// The PPP check sequence's table and update.
#include "link/Fcs16.h"

#include <array>

namespace {

// Builds, at compile time, the reflected CRC step for each byte value: eight shifts, with 0x8408
// XORed in whenever a 1 bit drops off.
constexpr std::array<uint16_t, 256> MakeFcs16Table() {
    std::array<uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int bit = 0; bit < 8; ++bit) {
            v = (v & 1) != 0 ? (v >> 1) ^ 0x8408 : v >> 1;
        }
        table[b] = static_cast<uint16_t>(v);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kFcs16Table = MakeFcs16Table();
// Checks two table entries at compile time against their known values.
static_assert(kFcs16Table[1] == 0x1189 && kFcs16Table[255] == 0x0F78);

}  // namespace

// XORs the low byte of the register with the input byte to index the table. The table entry is
// then XORed with the register's high byte, shifted down.
uint16_t Fcs16Update(uint16_t fcs, uint8_t b) {
    return static_cast<uint16_t>((fcs >> 8) ^ kFcs16Table[(fcs ^ b) & 0xFF]);
}

uint16_t Fcs16Update(uint16_t fcs, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        fcs = Fcs16Update(fcs, bytes[i]);
    }
    return fcs;
}
