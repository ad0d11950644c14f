// The messages of a board's data reply, parsed by the board kind's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bus/BusCadr.h"

// How a board kind lays its messages out in a data reply.
enum class ReplyEncoding : uint8_t {
    LengthFirst,  // [n][type][n-1 payload bytes]: power module, gas module, functional regulator
    TypeFirst,    // [type][n][n payload bytes] and compact 4-byte samples: amplifier, auxiliary board
};

// Who parses a reply: the board's encoding, its console texts and the source and number of its events.
struct ReplyOrigin {
    ReplyEncoding encoding = ReplyEncoding::LengthFirst;
    const char* positionText = "current = ";   // printed with the position once it passes 254
    const char* overrunText = "";              // printed when a message runs past the reply
    uint32_t eventSource = 0;
    uint32_t eventNumber = 0;
    bool dumpOnOverrun = false;                // the power module also prints the whole reply
};

constexpr uint32_t kEventErrorDataRead = 1500;
constexpr uint32_t kEventErrorDataLoss = 1501;

using MessageHandler = std::function<void(const IntDataCadr&)>;
using EventPoster = std::function<void(uint32_t source, uint32_t number, uint32_t code)>;

// Hands every message of the reply to `handle`, in order. A message that runs past the reply's Length is
// an overrun: the board's text is printed, ErrorDataRead posted, and the rest of the reply ignored (false).
// `compactSamples`, when given, counts the compact samples handed on.
bool ParseBusReply(const BusCadr& cadr, const ReplyOrigin& origin, const MessageHandler& handle,
                   const EventPoster& post, size_t* compactSamples = nullptr);
