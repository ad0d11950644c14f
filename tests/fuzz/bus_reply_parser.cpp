// The board reply parser against whatever a board may send: it never reads past the reply's Length, every
// message it hands on lies inside the reply, and an overrun posts exactly one ErrorDataRead. The first
// input byte picks the board kind; the rest is the reply body.
#include <cstring>

#include "FuzzSupport.h"
#include "bus/ReplyParser.h"

namespace {

// One row per board kind, with the texts and event identity that board parses with.
const ReplyOrigin kOrigins[] = {
    {ReplyEncoding::TypeFirst, "CAmplifier: current = ", "CAmplifier::ParseData ExtraLength\n", 0, 1, false},
    {ReplyEncoding::TypeFirst, "CAux: current = ", "CAux::ParseData ExtraLength\n", 15, 0, false},
    {ReplyEncoding::LengthFirst, "current = ", "CFuncRegulator::ParseData ExtraLength\n", 14, 0, false},
    {ReplyEncoding::LengthFirst, "CGasModule: current = ", "CGasModule::ParseData ExtraLength\n", 13, 0, false},
    {ReplyEncoding::LengthFirst, "CPowerModule: current = ", "CPowerModule::ParseData ExtraLength\n", 12, 0, true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size == 0) {
        return 0;
    }
    const ReplyOrigin& origin = kOrigins[data[0] % (sizeof kOrigins / sizeof kOrigins[0])];
    static BusCadr cadr;
    const size_t length = size - 1 < 255 ? size - 1 : 255;
    cadr.Length = static_cast<uint8_t>(length);
    std::memcpy(cadr.Body, data + 1, length);
    // Bytes past the Length must never matter: fill them with what would look like more messages.
    std::memset(cadr.Body + length, 0x01, BusCadr::kBodySize - length);

    size_t wireBytes = 0;
    int events = 0;
    const bool complete = ParseBusReply(
        cadr, origin,
        [&](const IntDataCadr& message) {
            FUZZ_CHECK(message.Length >= 1);
            const uint8_t* wire = cadr.Body;
            if (origin.encoding == ReplyEncoding::LengthFirst) {
                while (wireBytes < length && wire[wireBytes] == 0) {
                    ++wireBytes;  // zero lengths are skipped, not handed on
                }
                FUZZ_CHECK(wire[wireBytes] == message.Length);
                FUZZ_CHECK(std::memcmp(message.Body, wire + wireBytes + 1, message.Length) == 0);
                wireBytes += message.Length + 1u;
            } else if ((wire[wireBytes] & 0x80) != 0) {
                const uint8_t sample[7] = {3, 0, static_cast<uint8_t>(wire[wireBytes] & 0x7F), wire[wireBytes + 1],
                                           wire[wireBytes + 2], wire[wireBytes + 3], 0};
                FUZZ_CHECK(message.Length == 7 && std::memcmp(message.Body, sample, 7) == 0);
                wireBytes += 4;
            } else {
                FUZZ_CHECK(wire[wireBytes] == message.Body[0]);
                FUZZ_CHECK(wire[wireBytes + 1] == message.Length - 1u);
                FUZZ_CHECK(std::memcmp(message.Body + 1, wire + wireBytes + 2, message.Length - 1u) == 0);
                wireBytes += message.Length + 1u;
            }
            FUZZ_CHECK(wireBytes <= length);
        },
        [&](uint32_t source, uint32_t number, uint32_t code) {
            FUZZ_CHECK(source == origin.eventSource && number == origin.eventNumber && code == kEventErrorDataRead);
            ++events;
        });
    FUZZ_CHECK(events == (complete ? 0 : 1));
    return 0;
}
