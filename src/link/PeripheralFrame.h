// The envelope of the accessory link and the text lines of valve ports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "accessories/PeripheralCadr.h"

// The envelope of the accessory link: 0x55, the payload length L, the L payload bytes (the first is the frame
// type), then L XOR every payload byte. After the start byte 0x55 travels as AA FF and 0xAA as AA 00, so the
// start byte stays unique.
constexpr uint8_t kPeripheralStart = 0x55;
constexpr uint8_t kPeripheralEscape = 0xAA;
constexpr uint8_t kPeripheralEscaped55 = 0xFF;
constexpr uint8_t kPeripheralEscapedAA = 0x00;

// A built frame: bytes 0..509 hold the frame, byte 510 its byte count.
struct PeripheralFrame {
    static constexpr size_t kMaxBytes = 510;
    static constexpr size_t kCountAt = 510;
    uint8_t Data[512];

    uint8_t Count() const { return Data[kCountAt]; }
};

// Records of the assembler's and the splitter's tables.
constexpr size_t kPeripheralCadrs = 200;
// The assembler examines at most this many bytes at once; a longer read is dropped whole.
constexpr size_t kPeripheralWindow = 1024;

// What one port left unfinished at the end of a read: part of a frame, or part of a valve line.
struct PeripheralCarry {
    // The longest frame (1 + 2 + 2 * 255 + 2 escaped bytes) fits, so no valid frame is lost between reads.
    static constexpr size_t kCapacity = 516;
    uint8_t Data[kCapacity];
    uint16_t Length = 0;
    // The line being received was too long to keep: its bytes are skipped up to its CR.
    bool SkipLine = false;

    void Reset() {
        Length = 0;
        SkipLine = false;
    }
};

// Frames `length` payload bytes into `frame`. A payload whose frame would not fit (more than 255 bytes, which
// is what the count byte holds) gives a count of 0 and an error line.
PeripheralFrame& BuildPeripheralFrame(PeripheralFrame& frame, const uint8_t* payload, size_t length);

// Finds the frames whose check byte matches in the carry followed by the `n` new bytes and stores them in
// `frames` (kPeripheralCadrs records); returns how many. An unfinished frame stays in the carry.
int AssemblePeripheralFrames(PeripheralCarry& carry, const uint8_t* bytes, size_t n, PeripheralCadr* frames);

// Cuts the carry followed by the `n` new bytes into CR-terminated lines (the CR included) in `lines`
// (kPeripheralCadrs records); returns how many. The unfinished last line stays in the carry.
int SplitTextLines(PeripheralCarry& carry, const uint8_t* bytes, size_t n, PeripheralCadr* lines);

// "Cadr(Length = n): " and the payload bytes in hex, on one console line.
void PrintCadr(const PeripheralCadr& cadr);
