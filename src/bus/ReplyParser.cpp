// Splitting a board's data reply into messages, compact samples included, with overruns reported.
#include "bus/ReplyParser.h"

#include <cstring>

#include "platform/Console.h"

namespace {

// In a TypeFirst reply a byte with the top bit set starts a compact sample; its low seven bits
// become message byte 2.
constexpr uint8_t kCompactSampleFlag = 0x80;
constexpr uint8_t kCompactSampleType = 3;
constexpr uint8_t kCompactSampleLength = 7;
// A compact sample spans four reply bytes and becomes a seven-byte type 3 message with zero at
// bytes 1 and 6.
constexpr size_t kCompactSampleBytes = 4;
constexpr size_t kPositionLimit = 254;

void ReportOverrun(const BusCadr& cadr, const ReplyOrigin& origin, const EventPoster& post) {
    platform::Console& con = platform::Con();
    con.Print(origin.overrunText);
    if (origin.dumpOnOverrun) {
        con.Printf("t_Cadr.Length = %d\n", cadr.Length);
        con.Printf("t_Cadr.CS = %d\n", cadr.CS);
        con.Print("t_Cadr.Body = ");
        for (size_t i = 0; i < cadr.Length; ++i) {
            con.Printf("(%x)", cadr.Body[i]);
        }
        con.Print("\n");
    }
    // Posted with the board's own source and number, after the texts are printed.
    post(origin.eventSource, origin.eventNumber, kEventErrorDataRead);
}

}  // namespace

bool ParseBusReply(const BusCadr& cadr, const ReplyOrigin& origin, const MessageHandler& handle,
                   const EventPoster& post, size_t* compactSamples) {
    const size_t length = cadr.Length;
    const uint8_t* body = cadr.Body;
    IntDataCadr message;
    size_t p = 0;
    // Each branch moves p on by at least one byte, so the loop always ends.
    while (p < length) {
        if (origin.encoding == ReplyEncoding::LengthFirst) {
            const size_t n = body[p];
            // At p 5 with n 3 in a reply of length 8, 5 + 3 + 1 = 9 > 8 is an overrun; messages
            // before it have already been handled.
            if (p + n + 1 > length) {
                ReportOverrun(cadr, origin, post);
                return false;
            }
            // A zero length carries no type: it only moves on by its own byte.
            if (n > 0) {
                message.Length = static_cast<uint8_t>(n);
                std::memcpy(message.Body, body + p + 1, n);
                handle(message);
            }
            p += n + 1;
        } else if (body[p] >= kCompactSampleFlag) {
            // [0x80 | s][d0][d1][d2] is a sample message of type 3; one cut short at the end is dropped.
            if (p + kCompactSampleBytes <= length) {
                const uint8_t sample[kCompactSampleLength] = {
                    kCompactSampleType, 0, static_cast<uint8_t>(body[p] & 0x7F), body[p + 1], body[p + 2],
                    body[p + 3],        0};
                message.Length = kCompactSampleLength;
                std::memcpy(message.Body, sample, kCompactSampleLength);
                handle(message);
                if (compactSamples != nullptr) {
                    ++*compactSamples;
                }
            }
            // A sample cut short still moves p on by four, past length, so the loop ends without
            // an overrun.
            p += kCompactSampleBytes;
        } else {
            // The length byte itself must lie inside the reply.
            if (p + 2 > length || p + body[p + 1] + 2 > length) {
                ReportOverrun(cadr, origin, post);
                return false;
            }
            const size_t n = body[p + 1];
            // The message length counts the type byte as well, so n payload bytes give n + 1.
            message.Length = static_cast<uint8_t>(n + 1);
            message.Body[0] = body[p];
            std::memcpy(message.Body + 1, body + p + 2, n);
            handle(message);
            p += n + 2;
        }
        if (p > kPositionLimit) {
            platform::Con().Printf("%s%d\n", origin.positionText, static_cast<int>(p));
        }
    }
    return true;
}
