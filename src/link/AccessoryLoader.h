// New firmware for the accessory on port 0: the package a PC uploads, its image and the update's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "accessories/PeripheralCadr.h"

// New firmware for the accessory on port 0: the package a PC uploads, the image it describes, and the state
// of the XMODEM-CRC transfer that the accessory sending thread (one step a pass) and the reading thread (the
// accessory's replies) share under the main mutex.
//
// The package: 361 bytes, the ident text (50 bytes, zero-padded), 133 bytes, the record area's length N
// (32 bits, little-endian), N bytes of address records (the byte form of Intel HEX records), the CRC-32 of
// everything before it (32 bits, little-endian).
struct AccessoryFirmware {
    static constexpr uint32_t kIdentOffset = 361;
    static constexpr uint32_t kIdentSize = 50;
    static constexpr uint32_t kLengthOffset = 544;
    static constexpr uint32_t kRecordsOffset = 548;
    // Everything around the record area.
    static constexpr uint32_t kPackageFrame = 552;
    static constexpr uint32_t kMaxRecordArea = 80000;
    // The loader places records with 16-bit addresses only, and the block offset is counted up to here.
    static constexpr uint32_t kImageCapacity = 65536;
    static constexpr uint32_t kBlockSize = 128;
    static constexpr size_t kBlockBytes = 3 + kBlockSize + 2;
    static constexpr size_t kIdentCapacity = 100;
    // The handshake's passes (20 s at the loading pace), a block reply's passes, the negative replies a load takes.
    static constexpr uint16_t kHandshakePasses = 200;
    static constexpr uint16_t kReplyPasses = 10;
    static constexpr uint8_t kMaxRetries = 20;
    static constexpr uint8_t kSoh = 0x01;
    static constexpr uint8_t kEot = 0x04;
    static constexpr uint8_t kAck = 0x06;
    static constexpr uint8_t kNak = 0x15;
    static constexpr uint8_t kCrcRequest = 'C';

    // The loading states of the panel's state byte.
    enum State : uint8_t {
        kCheckPackage = 0,
        kStart = 1,
        kWaitIdent = 2,
        kSendIdent = 3,
        kSendBlock = 4,
        kWaitReply = 5,
        kSendEot = 6,
    };

    std::array<char, kIdentCapacity> fwIdentText{};
    std::array<char, kIdentCapacity> devIdentText{};
    // The accessory's text went on past the field: it keeps its start and never matches.
    bool devIdentOverlong = false;
    std::vector<uint8_t> fwImage = std::vector<uint8_t>(kImageCapacity, 0xFF);
    uint32_t fwImageLength = 0;
    uint32_t fwBlockOffset = 0;
    uint8_t fwLastReply = 0;
    uint8_t fwRetryCount = 0;
    uint8_t fwCrCount = 0;
    uint8_t identCollecting = 0;
    uint8_t identIndex = 0;
    uint16_t waitCounter = 0;
    // Port 0 goes back to its own speed once what was queued for it is written.
    bool restorePortSpeed = false;
};

// Checks a package and builds the image from it: 1 valid, 0 refused (with a console line naming the check).
// A refused package leaves the image and the ident text of the last valid one.
int AnalyseBuffer(AccessoryFirmware& firmware, const uint8_t* package, uint32_t length);

// 0-15 for a hex digit of either case, 0 for anything else.
uint8_t HexDigitValue(char c);

// The 133 bytes of the block at `offset` of the image: SOH, number, its complement, 128 bytes, CRC-16 high byte first.
void CollectXmodemBlock(const AccessoryFirmware& firmware, PeripheralCadr& cadr, uint32_t offset, uint8_t number);
