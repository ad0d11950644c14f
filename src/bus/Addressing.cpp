// Moving boards between bus addresses by their unique numbers, probing and enumerating them.
#include "bus/Addressing.h"

#include <cstring>
#include <mutex>

#include "bus/BusAccess.h"
#include "platform/Console.h"

namespace {

// Select-and-poll rounds a probe makes while the poll answers neither 0 nor 1.
constexpr int kProbeTries = 5;
// A shift of 32 compares no bits, so it selects every board at the address.
constexpr uint8_t kUniqueBits = 32;
// At most this many boards are moved in one enumeration.
constexpr int kEnumerateBudget = 64;

// [0xC0|at][7][0xFF][new address][shift][prefix, least significant byte first], untraced.
void WriteAddressCommand(platform::BusDevice& bus, uint8_t at, uint8_t newAddress, uint8_t shift,
                         uint32_t prefix) {
    BusCadr cadr;
    // The write-command bits go over the address in its low bits; the length counts the seven body
    // bytes.
    cadr.Address = kBusCommandWrite | (at & kBusAddressMask);
    cadr.Length = 7;
    const uint8_t body[] = {kBusCmdAddress,
                            newAddress,
                            shift,
                            static_cast<uint8_t>(prefix),
                            static_cast<uint8_t>(prefix >> 8),
                            static_cast<uint8_t>(prefix >> 16),
                            static_cast<uint8_t>(prefix >> 24)};
    std::memcpy(cadr.Body, body, sizeof body);
    BusWriteUntraced(bus, cadr);
}

}  // namespace

bool MoveAddress(platform::BusDevice& bus, uint32_t prefix, uint8_t shift, uint8_t from, uint8_t to) {
    WriteAddressCommand(bus, from, to, shift, prefix);
    // Twice the address pause passes before the poll at the new address.
    bus.Pause(2 * kBusAddressPauseMicros);
    BusCadr reply;
    return PollStatus(bus, to, reply) == 0;
}

// r starts at 2, so five rounds without a 0 or 1 answer count as a hit. A poll of 0 with an empty
// reply means a board is selected (true). A non-empty reply or a poll of 1 means none is (false).
bool ProbeAddress(platform::BusDevice& bus, uint8_t address, uint32_t prefix, uint8_t shift) {
    int r = 2;
    for (int tries = 0; tries < kProbeTries; ++tries) {
        // Naming its own address, the command only selects: the board keeps its address.
        WriteAddressCommand(bus, address, address, shift, prefix);
        bus.Pause(kBusAddressPauseMicros);
        BusCadr reply;
        r = PollStatus(bus, address, reply);
        if (r == 0 || r == 1) {
            // Only a selected board answers with an empty reply.
            if (r == 0 && reply.Length != 0) {
                r = 1;
            }
            break;
        }
    }
    return r != 1;
}

// Each round first checks that any board waits (shift 32), then fixes the smallest unique number
// bit by bit from the top. Example, boards 0x5 and 0x9: bit 3 finds 0x5 agreeing with 0, and bit 2
// finds neither, so it is set (4). Bit 1 finds 0x5 agreeing with 4, and bit 0 finds no exact 4, so
// it is set, giving 5. That board alone moves (shift 0), so the next round finds 0x9.
uint8_t EnumerateBoards(platform::BusDevice& bus, uint8_t address, uint8_t base, bool single) {
    uint8_t count = 0;
    for (int budget = kEnumerateBudget; budget > 0; --budget) {
        if (!ProbeAddress(bus, address, 0, kUniqueBits)) {
            break;
        }
        // From the top bit down: where no board agrees with a 0, the smallest unique number has a 1.
        uint32_t prefix = 0;
        for (int bit = kUniqueBits - 1; bit >= 0; --bit) {
            if (!ProbeAddress(bus, address, prefix, static_cast<uint8_t>(bit))) {
                prefix |= uint32_t{1} << bit;
            }
        }
        bus.Pause(kBusAddressPauseMicros);
        const uint8_t target = single ? base : static_cast<uint8_t>(base + count);
        WriteAddressCommand(bus, address, target, 0, prefix);
        ++count;
        bus.Pause(2 * kBusAddressPauseMicros);
        if (single) {
            break;
        }
    }
    return count;
}

// The numbers taken are the boards' addresses; when all kBusAddressCount are taken it logs and
// answers the waiting address.
uint8_t GetFreeAddress(const DeviceList& list) {
    const uint32_t n = LowestUnusedNumber(list, kBusAddressCount, [](const CDevice& board) -> std::optional<uint32_t> {
        return board.GetAddress();
    });
    if (n == kBusAddressCount) {
        platform::Con().Print("ERROR: GetFreeAddress: Free Adresses is empty\n");
        return kBusWaitingAddress;
    }
    return static_cast<uint8_t>(n);
}

bool IdentifyBoard(platform::Mutex& busMutex, platform::BusDevice& bus, uint8_t address, CLog& log, CDevice& device) {
    // The lock is held across both resets, so no other bus traffic falls between them and the two
    // reads.
    std::lock_guard<platform::Mutex> hold(busMutex);
    ResetBoard(bus, address, log);
    const bool programming = ReadHardInfo(bus, address, device);
    ReadLoaderInfo(bus, address);
    ResetBoard(bus, address, log);
    return programming;
}
