/*
 * Tests the accessory-port framing: a writer that wraps a payload as start byte 0x55, length,
 * payload and an XOR check, sending 0x55 as AA FF and 0xAA as AA 00; an assembler that finds such
 * frames in reads of any size; and a splitter that cuts CR-ended lines. Build runs the writer once
 * per payload. PortReader keeps one carry and one table for a port across calls, so a single
 * reader must get one stream's reads in order, and a fresh reader starts with nothing kept.
 * Console messages are checked by capturing the simulated console.
 */
#include "link/PeripheralFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "LinkTestSupport.h"
#include "platform/sim/CaptureConsole.h"

using linktest::Bytes;

namespace {

// A refused payload comes back as an empty vector, which the oversize checks rely on.
Bytes Build(const Bytes& payload) {
    PeripheralFrame frame;
    BuildPeripheralFrame(frame, payload.data(), payload.size());
    return Bytes(frame.Data, frame.Data + frame.Count());
}

// One port's side of the reading thread for accessory frames or valve lines.
class PortReader {
public:
    std::vector<Bytes> Frames(const Bytes& read) {
        // n is the count of table rows filled by this read; bytes of an unfinished frame stay in
        // the carry for the next call.
        const int n = AssemblePeripheralFrames(*carry_, read.data(), read.size(), table_.data());
        std::vector<Bytes> frames;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(table_[i].Start, kPeripheralStart);
            frames.emplace_back(table_[i].Data, table_[i].Data + table_[i].Length);
        }
        return frames;
    }
    std::vector<std::string> Lines(const Bytes& read) {
        // Shares the carry and table with Frames, so one reader should be used for frames or for
        // lines, not both.
        const int n = SplitTextLines(*carry_, read.data(), read.size(), table_.data());
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i) {
            lines.emplace_back(reinterpret_cast<const char*>(table_[i].Data), table_[i].Length);
        }
        return lines;
    }
    const PeripheralCarry& Carry() const { return *carry_; }

private:
    std::unique_ptr<PeripheralCarry> carry_ = std::make_unique<PeripheralCarry>();
    std::vector<PeripheralCadr> table_ = std::vector<PeripheralCadr>(kPeripheralCadrs);
};

// Joins frames into one stream so a single read holds several of them.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace

TEST(PeripheralFrameWriterTest, WorkedExamples) {
    struct Case {
        Bytes payload;
        Bytes frame;
    };
    // The check is the XOR of the length and payload bytes: for {02 01}, 0x02 ^ 0x02 ^ 0x01 =
    // 0x01, and for {55}, 0x01 ^ 0x55 = 0x54.
    const Case cases[] = {
        {{0x02, 0x01}, {0x55, 0x02, 0x02, 0x01, 0x01}},
        {{0x55}, {0x55, 0x01, 0xAA, 0xFF, 0x54}},
        {{0xAA}, {0x55, 0x01, 0xAA, 0x00, 0xAB}},
        // The check byte 0x55 is escaped too.
        {{0x03, 0x54}, {0x55, 0x02, 0x03, 0x54, 0xAA, 0xFF}},
        {{}, {0x55, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.payload), c.frame);
    }
    // L = 0x55 goes out as 55 AA FF, then the payload.
    const Bytes long85(0x55, 0x01);
    const Bytes frame = Build(long85);
    // Start byte, escaped length, 85 payload bytes, check.
    ASSERT_EQ(frame.size(), 1 + 2 + 85 + 1u);
    EXPECT_EQ((Bytes{frame[0], frame[1], frame[2], frame[3]}), (Bytes{0x55, 0xAA, 0xFF, 0x01}));
    EXPECT_EQ(frame.back(), 0x55 ^ 0x01);  // 85 ones XOR to 1
}

TEST(PeripheralFrameWriterTest, LongPayloadIsPrintedAndOversizeRefused) {
    platform::sim::CaptureConsole console;
    Build({0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A});
    // 11 payload bytes plus start, length and check make 14; bytes print in unpadded hex.
    EXPECT_EQ(console.Text(), "Frame (Length = 14) 55 b 10 1 2 3 4 5 6 7 8 9 a 10\n");
    console.Clear();
    // 200 escaped bytes cannot be counted in one byte.
    EXPECT_TRUE(Build(Bytes(200, 0xAA)).empty());
    EXPECT_EQ(console.Text(), "ERROR: BuildPeripheralFrame: payload of 200 bytes does not fit a frame\n");
    console.Clear();
    EXPECT_TRUE(Build(Bytes(300, 0x01)).empty());
    // The longest plain payload that fits: 1 + 1 + 252 + 1 bytes.
    EXPECT_EQ(Build(Bytes(252, 0x01)).size(), 255u);
    // 253 + 3 = 256 bytes, one over the limit.
    EXPECT_TRUE(Build(Bytes(253, 0x01)).empty());
}

TEST(PeripheralFrameAssemblerTest, WorkedExamples) {
    struct Case {
        const char* name;
        Bytes read;
        std::vector<Bytes> frames;
    };
    // In the last case AA 33 is no valid escape, so the frame is dropped and 55 00 00, an empty
    // payload, is found after it.
    const Case cases[] = {
        {"leading noise is skipped", {0x00, 0x55, 0x02, 0x02, 0x01, 0x01}, {{0x02, 0x01}}},
        {"a bad check drops the frame, the next is still found",
         {0x55, 0x02, 0x02, 0x01, 0x07, 0x55, 0x01, 0x05, 0x04},
         {{0x05}}},
        {"escapes in length, payload and check",
         Concat({Build({0x55, 0xAA, 0x03}), Build(Bytes(0x55, 0x55)), Build(Bytes(0xAA, 0x01)), Build({0x03, 0x54})}),
         {{0x55, 0xAA, 0x03}, Bytes(0x55, 0x55), Bytes(0xAA, 0x01), {0x03, 0x54}}},
        {"a start byte inside a frame resynchronises", {0x55, 0x05, 0x02, 0x55, 0x01, 0x03, 0x02}, {{0x03}}},
        {"a bad escape resynchronises on it", {0x55, 0x02, 0xAA, 0x12, 0x55, 0x01, 0x09, 0x08}, {{0x09}}},
        {"a start byte as length marks the first as noise", {0x55, 0x55, 0x01, 0x02, 0x03}, {{0x02}}},
        {"an escape of the check that is broken", {0x55, 0x01, 0x02, 0xAA, 0x33, 0x55, 0x00, 0x00}, {{}}},
    };
    for (const Case& c : cases) {
        PortReader reader;
        EXPECT_EQ(reader.Frames(c.read), c.frames) << c.name;
    }
}

TEST(PeripheralFrameAssemblerTest, UnfinishedFrameIsCarried) {
    PortReader reader;
    // Start, length and one payload byte are kept in the carry.
    EXPECT_TRUE(reader.Frames({0x55, 0x02, 0x02}).empty());
    EXPECT_EQ(reader.Carry().Length, 3u);
    EXPECT_EQ(reader.Frames({0x01, 0x01}), (std::vector<Bytes>{{0x02, 0x01}}));
    EXPECT_EQ(reader.Carry().Length, 0u);
    // Cut after the start byte, and between an escape and its second byte.
    EXPECT_TRUE(reader.Frames({0x11, 0x55}).empty());
    EXPECT_TRUE(reader.Frames({0xAA}).empty());
    EXPECT_TRUE(reader.Frames({0xFF, 0x01}).empty());
    EXPECT_EQ(reader.Carry().Length, 4u);
    const Bytes rest(0x54, 0x01);
    // 84 more ones complete the 85, then the check 0x55 ^ 0x01.
    EXPECT_EQ(reader.Frames(Concat({rest, {0x55 ^ 0x01}})), (std::vector<Bytes>{Bytes(0x55, 0x01)}));
}

TEST(PeripheralFrameAssemblerTest, LargestFrameSurvivesASplit) {
    // 255 payload bytes of 0xAA: 515 frame bytes, cut in the middle.
    Bytes frame = {0x55, 0xFF};
    for (int i = 0; i < 255; ++i) {
        frame.insert(frame.end(), {0xAA, 0x00});
    }
    // 255 is odd, so 255 copies of 0xAA XOR to 0xAA, and the check needs escaping.
    frame.insert(frame.end(), {0xAA, 0xFF});  // the check 0xFF ^ 0xAA = 0x55
    PortReader reader;
    // The first 500 bytes must be kept whole in the carry.
    EXPECT_TRUE(reader.Frames(Bytes(frame.begin(), frame.begin() + 500)).empty());
    EXPECT_EQ(reader.Frames(Bytes(frame.begin() + 500, frame.end())), (std::vector<Bytes>{Bytes(255, 0xAA)}));
}

TEST(PeripheralFrameAssemblerTest, OversizedReadIsDroppedWithTheCarry) {
    PortReader reader;
    EXPECT_TRUE(reader.Frames({0x55, 0x02, 0x02}).empty());
    // The read alone is over 1024 bytes, so it is dropped along with the three kept bytes.
    Bytes big = Concat({{0x01, 0x01}, Bytes(1023, 0x00)});  // 1025 bytes
    EXPECT_TRUE(reader.Frames(big).empty());
    EXPECT_EQ(reader.Carry().Length, 0u);
    // 1024 bytes are still examined.
    Bytes justFits = Concat({Bytes(1019, 0x00), {0x55, 0x02, 0x02, 0x01, 0x01}});
    EXPECT_EQ(reader.Frames(justFits).size(), 1u);
    // A carry that would overflow the window is dropped; the new bytes are examined alone.
    EXPECT_TRUE(reader.Frames({0x55, 0x02, 0x02}).empty());
    Bytes next = Concat({{0x01, 0x01}, Bytes(1017, 0x00), {0x55, 0x01, 0x07, 0x06}});
    // The leading 01 01 is noise once the carry is gone; 0x01 ^ 0x07 gives the check 0x06.
    EXPECT_EQ(reader.Frames(next), (std::vector<Bytes>{{0x07}}));
}

TEST(PeripheralFrameAssemblerTest, DroppingTheCarryIsSaidOnceOnTheConsole) {
    platform::sim::CaptureConsole console;
    PortReader reader;
    reader.Frames({0x55, 0x02, 0x02});
    reader.Frames(Bytes(1025, 0x00));
    // Two different warnings: one when the read itself is too big, one when only the kept bytes
    // are dropped.
    EXPECT_EQ(console.Text(), "WARNING AssemblePeripheralFrames: read of 1025 bytes dropped with 3 kept bytes\n");
    console.Clear();
    reader.Frames({0x55, 0x02, 0x02});
    reader.Frames(Bytes(1021, 0x00));
    EXPECT_EQ(console.Text(), "WARNING AssemblePeripheralFrames: 3 kept bytes dropped before a read of 1021 bytes\n");
    console.Clear();
    // Zeros hold no start byte, so the previous call kept nothing.
    reader.Frames(Bytes(1021, 0x00));  // nothing was kept: nothing to say
    EXPECT_EQ(console.Text(), "");
}

TEST(PeripheralFrameAssemblerTest, TableHoldsTwoHundredFrames) {
    platform::sim::CaptureConsole console;
    Bytes read;
    for (int i = 0; i < 210; ++i) {
        read.insert(read.end(), {0x55, 0x01, 0x05, 0x04});
    }
    PortReader reader;
    // 800 bytes are exactly 200 four-byte frames, filling the table without a warning.
    EXPECT_EQ(reader.Frames(Bytes(read.begin(), read.begin() + 800)).size(), 200u);
    EXPECT_EQ(console.Text(), "");
    // Ten frames beyond the table are lost, and this is reported.
    EXPECT_EQ(reader.Frames(read).size(), 200u);
    EXPECT_EQ(console.Text(), "WARNING AssemblePeripheralFrames: more than 200 frames in one read, rest dropped\n");
}

// Random payloads over every byte value, with noise, cut into random reads: every frame comes back once.
TEST(PeripheralFrameAssemblerTest, RandomFramesSurviveRandomCuts) {
    // A fixed seed makes each failing round reproducible.
    std::mt19937 rng(99);
    for (int round = 0; round < 50; ++round) {
        std::vector<Bytes> payloads;
        Bytes stream;
        for (int i = 0; i < 30; ++i) {
            // Under 120 bytes even a fully escaped payload stays within a 255-byte frame.
            Bytes payload(rng() % 120);
            for (uint8_t& b : payload) {
                const unsigned pick = rng() % 6;
                b = pick == 0 ? 0x55 : pick == 1 ? 0xAA : static_cast<uint8_t>(rng());
            }
            payloads.push_back(payload);
            const Bytes frame = Build(payload);
            stream.insert(stream.end(), frame.begin(), frame.end());
            for (unsigned noise = rng() % 3; noise > 0; --noise) {
                // Stray 0xAA before a start byte tests resynchronising on a broken escape.
                stream.push_back(static_cast<uint8_t>(rng() % 2 ? 0xAA : 0x00));
            }
        }
        PortReader reader;
        std::vector<Bytes> received;
        // Reads of up to 300 bytes cut frames at random points, including inside escapes.
        for (const Bytes& read : linktest::CutIntoReads(stream, rng, 300)) {
            for (Bytes& frame : reader.Frames(read)) {
                received.push_back(std::move(frame));
            }
        }
        EXPECT_EQ(received, payloads) << "round " << round;
    }
}

TEST(SplitTextLinesTest, LinesEndAtCrAndTheRestIsCarried) {
    PortReader reader;
    // Lines keep their CR; CD stays in the carry.
    EXPECT_EQ(reader.Lines({'A', 'B', '\r', 'C', 'D'}), (std::vector<std::string>{"AB\r"}));
    EXPECT_EQ(reader.Carry().Length, 2u);
    EXPECT_TRUE(reader.Lines({'E'}).empty());
    // A LF is not a terminator, so it starts the next line.
    EXPECT_EQ(reader.Lines({'\r', '\n', '1', 'C', 'P', '=', '3', '\r', '\r'}),
              (std::vector<std::string>{"CDE\r", "\n1CP=3\r", "\r"}));
    EXPECT_EQ(reader.Carry().Length, 0u);
}

TEST(SplitTextLinesTest, LongReadsAreSplitWhole) {
    // 300 bytes in one read: 60 lines of five.
    Bytes read;
    for (int i = 0; i < 60; ++i) {
        read.insert(read.end(), {'V', 'R', '=', static_cast<uint8_t>('0' + i % 10), '\r'});
    }
    PortReader reader;
    const std::vector<std::string> lines = reader.Lines(read);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[59], "VR=9\r");
}

TEST(SplitTextLinesTest, LineTooLongIsDroppedUpToItsCr) {
    platform::sim::CaptureConsole console;
    PortReader reader;
    // 254 bytes and the CR fit one line.
    Bytes longest(254, 'x');
    longest.push_back('\r');
    // 254 bytes plus CR is the longest accepted line.
    EXPECT_EQ(reader.Lines(longest).size(), 1u);
    EXPECT_EQ(console.Text(), "");
    // One more byte, arriving over two reads, is dropped to its CR; the next line is whole.
    EXPECT_TRUE(reader.Lines(Bytes(200, 'y')).empty());
    EXPECT_TRUE(reader.Lines(Bytes(100, 'y')).empty());
    // The line has passed 255 bytes, so the splitter discards everything up to its CR.
    EXPECT_TRUE(reader.Carry().SkipLine);
    EXPECT_EQ(reader.Lines({'y', '\r', 'O', 'K', '\r'}), (std::vector<std::string>{"OK\r"}));
    EXPECT_EQ(console.Text(), "WARNING SplitTextLines: line longer than 255 bytes dropped\n");
}

TEST(SplitTextLinesTest, SplitterStopsAtItsTable) {
    platform::sim::CaptureConsole console;
    Bytes read;
    for (int i = 0; i < 205; ++i) {
        read.insert(read.end(), {'L', '\r'});
    }
    read.push_back('P');
    PortReader reader;
    EXPECT_EQ(reader.Lines(read).size(), 200u);
    EXPECT_EQ(reader.Carry().Length, 0u);
    // 205 two-byte lines and P make 411 bytes; after 200 lines, the other 11 are dropped and
    // nothing is carried.
    EXPECT_EQ(console.Text(), "WARNING SplitTextLines: 200 lines in one read, 11 bytes dropped\n");
}

TEST(PrintCadrTest, PrintsLengthAndPayloadInHex) {
    platform::sim::CaptureConsole console;
    PeripheralCadr cadr{};
    cadr.Length = 3;
    cadr.Data[0] = 0x04;
    cadr.Data[1] = 0xAB;
    cadr.Data[2] = 0x00;
    PrintCadr(cadr);
    // Payload bytes print in lowercase hex without padding, each followed by a space.
    EXPECT_EQ(console.Text(), "Cadr(Length = 3): 4 ab 0 \n");
}
