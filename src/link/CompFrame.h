// The envelope of every exchange with PC software, with its escapes and check sequence.
#pragma once

#include <cstddef>
#include <cstdint>

// The envelope of every exchange with PC software: 0xC0, the body, the complemented FCS-16 of the body (low
// byte first), 0xC1. Inside the frame 0xC0, 0xC1 and 0x7D travel as 0x7D followed by the byte XOR 0x20.
constexpr uint8_t kCompFrameStart = 0xC0;
constexpr uint8_t kCompFrameEnd = 0xC1;
constexpr uint8_t kCompFrameEscape = 0x7D;
constexpr uint8_t kCompEscapeXor = 0x20;

// One framed body ready to be written.
struct CompFrame {
    static constexpr size_t kCapacity = 65536;
    uint8_t Data[kCapacity];
    uint16_t Length;
};

// One frame body slot: a received body (still ending in its two FCS bytes) or an outgoing chunk.
struct CompDataChunk {
    static constexpr size_t kBodyCapacity = 8096;
    uint32_t Length;
    uint8_t Body[kBodyCapacity];
};
static_assert(sizeof(CompDataChunk) == 8100);

// Slots of the reader's table: the most frames one read can deliver.
constexpr int kCompRxFrames = 300;

// The frame a PC left unfinished at the end of a read, kept for the next read. Each PC port keeps its own,
// so the frames of two PCs never join into one body. The body is kept unstuffed, so the next read goes on
// where this one stopped.
struct CompCarry {
    uint8_t Body[CompDataChunk::kBodyCapacity];
    uint32_t Length = 0;
    bool InFrame = false;
    bool Escape = false;

    void Reset() {
        Length = 0;
        InFrame = false;
        Escape = false;
    }
};

// Frames `n` body bytes into `frame`. An empty body gives Length 0 and nothing else. A frame that would not
// fit the 65,535 bytes Length can count is refused (Length 0, with the error line).
CompFrame& CollectCompFrame(CompFrame& frame, const uint8_t* body, uint32_t n);

// Cuts the frames of one read into `frames` (kCompRxFrames slots) and returns how many it found; a frame
// begun but not ended is kept in `carry` and finished by a later read. Bodies keep their two FCS bytes.
// A body longer than a slot is dropped, and once the table is full the rest of the read is dropped; both
// say so on the console.
int ParseComputerCadr(CompCarry& carry, const uint8_t* bytes, size_t n, CompDataChunk* frames);
