/*
 * Checks ParseBusReply on hand-built replies in its two encodings. A length-first body is a run of
 * length-prefixed payloads. A type-first body is a run of type, length and payload entries, or
 * compact samples flagged by the top bit. Parsed wraps each body in a BusCadr and records what the
 * parser's two callbacks receive, while CaptureConsole catches the printed text. An overrun ends
 * the parse incomplete, posts one event with the origin's two numbers and code 1500, and prints
 * the origin's overrun line.
 */
#include "bus/ReplyParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/CaptureConsole.h"

using platform::sim::CaptureConsole;

namespace {

using Bytes = std::vector<uint8_t>;

struct ParsedEvent {
    // Fields follow the event callback's argument order.
    uint32_t source, number, code;
    bool operator==(const ParsedEvent&) const = default;
};

// Runs the parser over a body and keeps what it handed on and posted.
struct Parsed {
    Parsed(const Bytes& body, const ReplyOrigin& origin) {
        BusCadr cadr;
        // Length is a uint8_t, so a body longer than 255 bytes would wrap; every body here fits.
        cadr.Length = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), cadr.Body);
        // A fixed check byte; the power-module dump expects it printed as 90.
        cadr.CS = 0x5A;
        complete = ParseBusReply(
            cadr, origin, [this](const IntDataCadr& m) { messages.emplace_back(m.Body, m.Body + m.Length); },
            [this](uint32_t s, uint32_t n, uint32_t c) { events.push_back({s, n, c}); });
    }
    bool complete = false;
    std::vector<Bytes> messages;
    std::vector<ParsedEvent> events;
};

// The last three fields become the event's source and number (here 13 and 2) and decide whether
// the reply is dumped on overrun.
const ReplyOrigin kGasModule{ReplyEncoding::LengthFirst, "CGasModule: current = ", "CGasModule::ParseData ExtraLength\n",
                             13, 2, false};
const ReplyOrigin kAmplifier{ReplyEncoding::TypeFirst, "CAmplifier: current = ", "CAmplifier::ParseData ExtraLength\n",
                             0, 0x77, false};

}  // namespace

TEST(ReplyParserTest, LengthFirstHandsOnWhatFitsThenReportsTheOverrun) {
    CaptureConsole console;
    // Length 3 takes 01 AA BB. Length 2 then finds one byte left, so 05 is never handed on.
    Parsed p({3, 0x01, 0xAA, 0xBB, 2, 0x05}, kGasModule);
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.messages, (std::vector<Bytes>{{0x01, 0xAA, 0xBB}}));
    EXPECT_EQ(p.events, (std::vector<ParsedEvent>{{13, 2, 1500}}));
    EXPECT_EQ(console.Text(), "CGasModule::ParseData ExtraLength\n");
}

TEST(ReplyParserTest, LengthFirstZeroLengthOnlyAdvances) {
    CaptureConsole console;
    Parsed p({0, 2, 0x07, 0x11, 0}, kGasModule);
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.messages, (std::vector<Bytes>{{0x07, 0x11}}));
    EXPECT_TRUE(p.events.empty());
}

TEST(ReplyParserTest, TypeFirstMessagesAndCompactSamples) {
    CaptureConsole console;
    // 0x05 with length 2 gives {05 10 20}. 0xA1 has the top bit set, takes three bytes and is
    // handed on as 3, 0, 0x21, the bytes, 0. 0x06 with length 0 gives {06}.
    Parsed p({0x05, 2, 0x10, 0x20, 0x80 | 0x21, 0xD0, 0xD1, 0xD2, 0x06, 0}, kAmplifier);
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.messages, (std::vector<Bytes>{{0x05, 0x10, 0x20}, {3, 0, 0x21, 0xD0, 0xD1, 0xD2, 0}, {0x06}}));
    EXPECT_EQ(console.Text(), "");
}

TEST(ReplyParserTest, CompactSampleCutShortIsDroppedSilently) {
    CaptureConsole console;
    // 0x81 needs three bytes but only D0 remains. Unlike a typed payload overrun, this still
    // counts as complete.
    Parsed p({0x05, 1, 0x10, 0x81, 0xD0}, kAmplifier);
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.messages, (std::vector<Bytes>{{0x05, 0x10}}));
    EXPECT_TRUE(p.events.empty());
    EXPECT_EQ(console.Text(), "");
}

TEST(ReplyParserTest, TypeFirstOverruns) {
    struct Case {
        Bytes body;
        size_t handled;
    };
    const Case cases[] = {
        {{0x05, 3, 0x10, 0x20}, 0},        // payload runs past the end
        {{0x05, 0, 0x07}, 1},              // the length byte itself is missing
    };
    for (const Case& c : cases) {
        CaptureConsole console;
        Parsed p(c.body, kAmplifier);
        EXPECT_FALSE(p.complete);
        EXPECT_EQ(p.messages.size(), c.handled);
        EXPECT_EQ(p.events, (std::vector<ParsedEvent>{{0, 0x77, 1500}}));
        EXPECT_EQ(console.Text(), "CAmplifier::ParseData ExtraLength\n");
    }
}

TEST(ReplyParserTest, PowerModuleDumpsTheReplyOnOverrun) {
    CaptureConsole console;
    const ReplyOrigin power{ReplyEncoding::LengthFirst, "CPowerModule: current = ",
                            "CPowerModule::ParseData ExtraLength\n", 12, 0, true};
    Parsed p({5, 0x1F}, power);
    EXPECT_EQ(console.Text(),
              "CPowerModule::ParseData ExtraLength\nt_Cadr.Length = 2\nt_Cadr.CS = 90\nt_Cadr.Body = (5)(1f)\n");
}

TEST(ReplyParserTest, PositionLineOncePastTheLastBodyByte) {
    CaptureConsole console;
    // 63 samples fill 252 bytes; the 64th is cut short after 3 and moves the position to 256.
    Bytes body;
    for (int i = 0; i < 63; ++i) {
        body.insert(body.end(), {0x80, 1, 2, 3});
    }
    // 63 × 4 + 3 = 255 bytes, the most a uint8_t Length holds.
    body.insert(body.end(), {0x80, 1, 2});
    Parsed p(body, kAmplifier);
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.messages.size(), 63u);
    EXPECT_EQ(console.Text(), "CAmplifier: current = 256\n");
}
