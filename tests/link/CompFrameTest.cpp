/*
 * Checks the framing used on PC links: the 16-bit FCS, the writer that wraps a body between a
 * start byte 0xC0 and an end byte 0xC1, and the reader that turns arbitrary reads back into
 * bodies. Inside a frame, 0x7D escapes a special byte, which is sent XOR 0x20, so 7D, C0 and C1
 * become 7D 5D, 7D E0 and 7D E1. Writer cases compare FrameBody output byte for byte with
 * hand-worked frames. Reader cases go through linktest::CompReader, whose Carry() exposes the
 * state kept between reads. Bodies the reader returns still end in their two FCS bytes, which only
 * the random round-trip test verifies.
 */
#include "link/CompFrame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "LinkTestSupport.h"
#include "link/Fcs16.h"
#include "platform/sim/CaptureConsole.h"

using linktest::Bytes;
using linktest::CompReader;
using linktest::FrameBody;
using linktest::ToBytes;

namespace {

// The FCS as it goes on the wire is the ones' complement of the register after the body has been
// run through it from kFcs16Init.
uint16_t SentFcs(const Bytes& body) {
    return static_cast<uint16_t>(~Fcs16Update(kFcs16Init, body.data(), body.size()));
}

}  // namespace

// The frame holds 1 start byte, 9 body bytes, 2 FCS bytes low byte first (0x6E, then 0x90) and 1
// end byte. None of these needs stuffing. Running the register over the body followed by its sent
// FCS lands on the fixed residue kFcs16Good, which is how the receiving side checks a frame.
TEST(Fcs16Test, PublishedCheckValueAndResidue) {
    const Bytes digits = ToBytes("123456789");
    EXPECT_EQ(SentFcs(digits), 0x906E);
    const Bytes frame = FrameBody(digits);
    ASSERT_EQ(frame.size(), 1 + 9 + 2 + 1u);
    EXPECT_EQ(frame[10], 0x6E);
    EXPECT_EQ(frame[11], 0x90);
    Bytes withFcs = digits;
    withFcs.push_back(0x6E);
    withFcs.push_back(0x90);
    EXPECT_EQ(Fcs16Update(kFcs16Init, withFcs.data(), withFcs.size()), kFcs16Good);
}

// Debian's crcmod ('x-25' is the same FCS) as an independent oracle over random inputs, in one process.
TEST(Fcs16Test, AgreesWithCrcmodOnRandomInputs) {
    const char* python = "/usr/bin/python3";
    ASSERT_EQ(::access(python, X_OK), 0) << "Debian's python3 is needed (package python3-crcmod)";
    // A fixed seed keeps the 400 inputs the same on every run, so a mismatch can be reproduced.
    std::mt19937 rng(20240611);
    std::vector<Bytes> inputs;
    for (int i = 0; i < 400; ++i) {
        // Lengths run from 0 to 300, so an empty input, written as an empty hex line, is covered
        // too.
        Bytes input(std::uniform_int_distribution<size_t>(0, 300)(rng));
        for (uint8_t& b : input) {
            b = static_cast<uint8_t>(rng());
        }
        inputs.push_back(std::move(input));
    }
    // mkstemp only reserves a unique name; the descriptor is closed at once and the file is
    // reopened as an ofstream, which is closed at the end of the block before Python reads it.
    char inPath[] = "/tmp/fcs16-in-XXXXXX";
    const int fd = ::mkstemp(inPath);
    ASSERT_NE(fd, -1);
    ::close(fd);
    {
        std::ofstream in(inPath);
        for (const Bytes& input : inputs) {
            for (uint8_t b : input) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", b);
                in << hex;
            }
            in << '\n';
        }
    }
    // The script prints one decimal CRC per input line, in the input's order, which is the order
    // the comparison loop below relies on.
    const std::string command = std::string(python) +
                                " -c 'import sys, crcmod.predefined\n"
                                "f = crcmod.predefined.mkCrcFun(\"x-25\")\n"
                                "for line in open(sys.argv[1]): print(f(bytes.fromhex(line.strip())))' " +
                                inPath;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // The temporary file is removed before the status assertion, so it does not linger when crcmod
    // fails.
    std::remove(inPath);
    ASSERT_EQ(status, 0) << "crcmod failed; is python3-crcmod installed?";
    std::istringstream lines(output);
    for (const Bytes& input : inputs) {
        unsigned expected = 0;
        // A short output stops the test here, instead of comparing the remaining inputs against
        // zero.
        ASSERT_TRUE(lines >> expected);
        EXPECT_EQ(SentFcs(input), expected) << "input of " << input.size() << " bytes";
    }
}

TEST(CompFrameWriterTest, EmptyBodyGivesNoFrame) {
    auto frame = std::make_unique<CompFrame>();
    // A nonzero Length set beforehand proves that CollectCompFrame resets it, rather than leaving
    // it untouched, when given a null body of length 0.
    frame->Length = 77;
    CollectCompFrame(*frame, nullptr, 0);
    EXPECT_EQ(frame->Length, 0);
}

TEST(CompFrameWriterTest, BodyAndFcsBytesAreStuffed) {
    struct Case {
        Bytes body;
        Bytes frame;
    };
    const Case cases[] = {
        // The body 7D; FCS 581A goes out low byte first.
        {{0x7D}, {0xC0, 0x7D, 0x5D, 0x1A, 0x58, 0xC1}},
        {{0xC0, 0xC1}, {0xC0, 0x7D, 0xE0, 0x7D, 0xE1, 0x00, 0x00, 0xC1}},
        // FCS E7C1: its low byte is stuffed.
        {{0x67}, {0xC0, 0x67, 0x7D, 0xE1, 0xE7, 0xC1}},
        // FCS C0F3: its high byte is stuffed.
        {{0x21}, {0xC0, 0x21, 0xF3, 0x7D, 0xE0, 0xC1}},
    };
    for (const Case& c : cases) {
        Bytes expected = c.frame;
        // In the two-byte case, the 0x00 placeholders at indices 5 and 6 (after C0, 7D E0 and 7D
        // E1) are replaced by the computed FCS. The assertions make sure neither byte needs
        // stuffing, so the expected frame stays 8 bytes long.
        if (c.body.size() == 2) {
            const uint16_t fcs = SentFcs(c.body);
            expected[5] = static_cast<uint8_t>(fcs & 0xFF);
            expected[6] = static_cast<uint8_t>(fcs >> 8);
            ASSERT_TRUE(expected[5] != 0xC0 && expected[5] != 0xC1 && expected[5] != 0x7D);
            ASSERT_TRUE(expected[6] != 0xC0 && expected[6] != 0xC1 && expected[6] != 0x7D);
        }
        EXPECT_EQ(FrameBody(c.body), expected);
    }
}

TEST(CompFrameWriterTest, FrameBeyondSixteenBitLengthIsRefused) {
    platform::sim::CaptureConsole console;
    auto frame = std::make_unique<CompFrame>();
    // Every 0x7D doubles when stuffed, so the frame far exceeds 65535 bytes. The writer then
    // leaves Length at 0 and prints its error line.
    const Bytes stuffed(40000, 0x7D);  // 80,006 frame bytes
    CollectCompFrame(*frame, stuffed.data(), static_cast<uint32_t>(stuffed.size()));
    EXPECT_EQ(frame->Length, 0);
    EXPECT_EQ(console.Text(), "ERROR: CollectCompFrame \x01\n");
}

TEST(CompFrameWriterTest, NearlyFullFrameIsSentWithTheWarning) {
    platform::sim::CaptureConsole console;
    auto frame = std::make_unique<CompFrame>();
    // 65527 body bytes, 2 FCS bytes and 2 delimiters make 65531. The FCS assertion guarantees that
    // no stuffing changes that count.
    const Bytes plain(65527, 'A');  // FCS 22F6 needs no stuffing: 65,531 frame bytes
    ASSERT_EQ(SentFcs(plain), 0x22F6);
    CollectCompFrame(*frame, plain.data(), static_cast<uint32_t>(plain.size()));
    EXPECT_EQ(frame->Length, 65531);
    EXPECT_EQ(frame->Data[65530], 0xC1);
    // The frame is kept, yet the same error line as for a refused frame is printed.
    EXPECT_EQ(console.Text(), "ERROR: CollectCompFrame \x01\n");
}

TEST(CompFrameReaderTest, WorkedExamples) {
    struct Case {
        const char* name;
        Bytes read;
        std::vector<Bytes> bodies;
    };
    // The readers' bodies are everything between the delimiters with the escapes undone, so the
    // last two bytes (0x11 0x22 here) stand in the FCS position unchecked. After an invalid escape
    // such as 7D Q or 7D 00, or outside any frame, bytes are skipped until the next 0xC0.
    const Case cases[] = {
        {"escape kept in the body", {0xC0, 'A', 0x7D, 0x5D, 'B', 0x11, 0x22, 0xC1}, {{'A', 0x7D, 'B', 0x11, 0x22}}},
        {"invalid escape drops the frame", {0xC0, 'A', 0x7D, 'Q', 'B', 0xC1}, {}},
        {"stray end and escape outside a frame", {0xC1, 0x7D, 'x', 0xC0, 'A', 0xC1}, {{'A'}}},
        {"a new start abandons the open frame", {0xC0, 'A', 0xC0, 'B', 0xC1}, {{'B'}}},
        {"the dropped frame's bytes are ignored up to the next start",
         {0xC0, 'A', 0x7D, 0x00, 'B', 0xC1, 'C', 0xC1, 0xC0, 'D', 0xC1},
         {{'D'}}},
        {"an empty frame counts", {0xC0, 0xC1, 0xC0, 'E', 0xC1}, {{}, {'E'}}},
    };
    for (const Case& c : cases) {
        CompReader reader;
        EXPECT_EQ(reader.Read(c.read), c.bodies) << c.name;
    }
}

TEST(CompFrameReaderTest, FrameSplitOverReadsIsFinishedByTheLaterRead) {
    CompReader reader;
    EXPECT_TRUE(reader.Read({0xC0, 'A'}).empty());
    // The carried state survives the read: the reader is still inside the frame 'A' opened.
    EXPECT_TRUE(reader.Carry().InFrame);
    EXPECT_EQ(reader.Read({'B', 0x11, 0x22, 0xC1}), (std::vector<Bytes>{{'A', 'B', 0x11, 0x22}}));
    EXPECT_FALSE(reader.Carry().InFrame);
    EXPECT_EQ(reader.Carry().Length, 0u);

    // An escape cut between two reads.
    EXPECT_TRUE(reader.Read({0xC0, 'A', 0x7D}).empty());
    // A 0x7D at the end of one read is remembered, so 0x5D at the start of the next still decodes
    // to 0x7D.
    EXPECT_EQ(reader.Read({0x5D, 0xC1}), (std::vector<Bytes>{{'A', 0x7D}}));
    // A carried frame abandoned by a start in the next read.
    EXPECT_TRUE(reader.Read({0xC0, 'A', 'B'}).empty());
    EXPECT_EQ(reader.Read({0xC0, 'C', 0xC1}), (std::vector<Bytes>{{'C'}}));
}

TEST(CompFrameReaderTest, FrameDroppedInOneReadIsNotRevivedByLaterReads) {
    // The invalid escape drops the open frame; its bytes must not join the later ones into a body.
    CompReader reader;
    EXPECT_TRUE(reader.Read({0xC0, 'A'}).empty());
    // 'Q' after the escape drops the frame that the first read opened; 'C' and 0xC1 then fall
    // outside any frame.
    EXPECT_TRUE(reader.Read({'B', 0x7D, 'Q'}).empty());
    EXPECT_TRUE(reader.Read({'C', 0xC1}).empty());
    EXPECT_EQ(reader.Read({0xC0, 'D', 0xC1}), (std::vector<Bytes>{{'D'}}));
}

TEST(CompFrameReaderTest, ThreeHundredFramesAreKeptAndTheExcessDropped) {
    Bytes frames;
    for (int i = 0; i < 302; ++i) {
        // Each five-byte frame carries i % 100 and i / 100, at most 99 and 3, so no body byte is
        // special and every frame is exactly 5 bytes.
        const Bytes one = {0xC0, 'f', static_cast<uint8_t>(i % 100), static_cast<uint8_t>(i / 100), 0xC1};
        frames.insert(frames.end(), one.begin(), one.end());
    }
    {
        platform::sim::CaptureConsole console;
        CompReader reader;
        // Reads of 299 and 300 whole frames are both within the limit, and neither logs a drop.
        const Bytes first299(frames.begin(), frames.begin() + 299 * 5);
        EXPECT_EQ(reader.Read(first299).size(), 299u);
        const Bytes first300(frames.begin(), frames.begin() + 300 * 5);
        EXPECT_EQ(reader.Read(first300).size(), 300u);
        EXPECT_FALSE(console.Contains("bytes dropped"));
    }
    platform::sim::CaptureConsole console;
    CompReader reader;
    // 302 frames plus C0 'Z' make 302 × 5 + 2 = 1512 bytes. Only 300 bodies are kept; the two
    // excess frames (10 bytes) and the unfinished C0 'Z' (2 bytes) make the 12 dropped bytes.
    Bytes overfull = frames;
    overfull.insert(overfull.end(), {0xC0, 'Z'});  // an unfinished frame after the excess
    const std::vector<Bytes> bodies = reader.Read(overfull);
    ASSERT_EQ(bodies.size(), 300u);
    EXPECT_EQ(bodies[299], (Bytes{'f', 99, 2}));
    // The unfinished frame after the excess is not carried, so the 'Z' and 0xC1 at the start of
    // the next read fall outside any frame.
    EXPECT_FALSE(reader.Carry().InFrame);
    EXPECT_TRUE(console.Contains("WARNING ParseComputerCadr: cntCadrs = 271 1355 1512\n"));
    EXPECT_TRUE(console.Contains("WARNING ParseComputerCadr: 300 frames in one read, 12 bytes dropped\n"));
    // The next read starts afresh.
    EXPECT_EQ(reader.Read({'Z', 0xC1, 0xC0, 'A', 0xC1}), (std::vector<Bytes>{{'A'}}));
}

TEST(CompFrameReaderTest, OverlongBodyIsDroppedAndTheNextFrameStillFound) {
    platform::sim::CaptureConsole console;
    CompReader reader;
    // A body of exactly kBodyCapacity bytes fits one slot. The warning below shows this capacity
    // as 8096.
    Bytes full(CompDataChunk::kBodyCapacity, 'x');
    Bytes read = {0xC0};
    read.insert(read.end(), full.begin(), full.end());
    read.push_back(0xC1);
    EXPECT_EQ(reader.Read(read), (std::vector<Bytes>{full}));  // a full slot is fine
    EXPECT_FALSE(console.Contains("dropped"));

    // One byte more, arriving over three reads, then a good frame.
    Bytes part = {0xC0};
    // The start byte plus 5000 and then 3097 'y' bytes give a body of 8097, one over capacity. The
    // frame is dropped on the byte that overflows, and the exact console text shows the warning is
    // printed once.
    part.insert(part.end(), 5000, 'y');
    EXPECT_TRUE(reader.Read(part).empty());
    EXPECT_TRUE(reader.Read(Bytes(3097, 'y')).empty());
    EXPECT_FALSE(reader.Carry().InFrame);
    EXPECT_EQ(console.Text(), "WARNING ParseComputerCadr: frame longer than 8096 bytes dropped\n");
    // The 'y' and 0xC1 left over from the dropped frame are ignored, and the following start byte
    // opens a good frame.
    EXPECT_EQ(reader.Read({'y', 0xC1, 0xC0, 'O', 'K', 0xC1}), (std::vector<Bytes>{{'O', 'K'}}));
}

// Random bodies over every byte value, framed, with noise between the frames and cut into random reads,
// come back whole with a good FCS.
TEST(CompFrameReaderTest, RandomBodiesSurviveRandomCuts) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Bytes> bodies;
        Bytes stream;
        for (int i = 0; i < 40; ++i) {
            Bytes body(std::uniform_int_distribution<size_t>(1, 400)(rng));
            for (uint8_t& b : body) {
                // Plenty of the special bytes.
                const unsigned pick = rng() % 8;
                // Roughly three in eight bytes are C0, C1 or 7D, so escapes are exercised heavily
                // in every body.
                b = pick == 0 ? 0xC0 : pick == 1 ? 0xC1 : pick == 2 ? 0x7D : static_cast<uint8_t>(rng());
            }
            bodies.push_back(body);
            const Bytes frame = FrameBody(body);
            stream.insert(stream.end(), frame.begin(), frame.end());
            // Zero to two bytes of 0xC1 or 'n' between frames fall outside any frame and must be
            // skipped.
            for (unsigned noise = rng() % 3; noise > 0; --noise) {
                stream.push_back(static_cast<uint8_t>(rng() % 2 ? 0xC1 : 'n'));
            }
        }
        CompReader reader;
        std::vector<Bytes> received;
        for (const Bytes& read : linktest::CutIntoReads(stream, rng, 600)) {
            for (Bytes& body : reader.Read(read)) {
                // Each body must hold at least its two FCS bytes before the FCS check and before
                // they are stripped for the comparison.
                ASSERT_GE(body.size(), 2u);
                EXPECT_EQ(Fcs16Update(kFcs16Init, body.data(), body.size()), kFcs16Good);
                body.resize(body.size() - 2);
                received.push_back(std::move(body));
            }
        }
        EXPECT_EQ(received, bodies) << "round " << round;
    }
}

// Each PC port keeps its own carry: two PCs' frames cut at the same moment never join into one body.
TEST(CompFrameReaderTest, TwoPortsInterleavedKeepTheirOwnFrames) {
    using linktest::Bytes;
    const Bytes a = linktest::FrameBody(linktest::ToBytes("first PC"));
    const Bytes b = linktest::FrameBody(linktest::ToBytes("second PC"));
    linktest::CompReader port0;
    linktest::CompReader port1;
    // Both PCs are cut inside their frames, at different offsets. Each reader's carry must finish
    // only its own frame.
    EXPECT_TRUE(port0.Read(Bytes(a.begin(), a.begin() + 4)).empty());
    EXPECT_TRUE(port1.Read(Bytes(b.begin(), b.begin() + 5)).empty());
    std::vector<Bytes> got0 = port0.Read(Bytes(a.begin() + 4, a.end()));
    std::vector<Bytes> got1 = port1.Read(Bytes(b.begin() + 5, b.end()));
    ASSERT_EQ(got0.size(), 1u);
    ASSERT_EQ(got1.size(), 1u);
    EXPECT_EQ(Bytes(got0[0].begin(), got0[0].end() - 2), linktest::ToBytes("first PC"));
    EXPECT_EQ(Bytes(got1[0].begin(), got1[0].end() - 2), linktest::ToBytes("second PC"));
}
