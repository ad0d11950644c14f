/*
 * Tests the simulated amplifier board on a simulated bus. The fixture adds one board at a fixed
 * address, sends it command frames, polls its specific status and reads data replies.
 * ParseBusReply splits each reply into messages and samples, the samples being items of type 3. A
 * manual clock starting at 7 s drives production: after the clock advances, the next read returns
 * the samples made at the rate of the frequency code, up to what the buffer holds. Flame tests add
 * a hand-switched ignition source, and other tests build their own clock and bus so that no state
 * is shared.
 */
#include "platform/sim/SimAmplifierBoard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "bus/ReplyParser.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "regulation/DetectorSamples.h"

using platform::BusFrame;
using platform::sim::CaptureConsole;
using platform::sim::ManualClock;
using platform::sim::SimAmplifierBoard;
using platform::sim::SimAmplifierOptions;
using platform::sim::SimBoardRecord;
using platform::sim::SimBus;
using platform::sim::SimIgnitionOutputs;
using platform::sim::SimPeak;
using platform::sim::SimSample;

namespace {

using Bytes = std::vector<uint8_t>;
// The one bus address used in the command, status-poll and data-read forms of the address byte
// below.
constexpr uint8_t kAddress = 5;
constexpr uint64_t kSecond = 1000000;

// Ignition outputs a test switches by hand.
class FakeIgnition : public SimIgnitionOutputs {
public:
    // An output counts as on only while it has an entry, whose time is returned through `since`.
    // Erasing the entry switches it off, and overwriting it gives a new switch-on time.
    bool IgnitionOnSince(uint8_t output, uint64_t& since) const override {
        auto it = on.find(output);
        if (it == on.end()) {
            return false;
        }
        since = it->second;
        return true;
    }
    // Maps an ignition output number to the clock time at which it came on.
    std::map<uint8_t, uint64_t> on;
};

// One data reply taken apart: its messages by type and its samples.
struct Reply {
    // `result` is the bus read's return value; when it is nonzero the reply was lost and both
    // lists stay empty.
    int result = 0;
    std::vector<IntDataCadr> messages;
    std::vector<IntDataCadr> samples;
};

class SimAmplifierBoardTest : public ::testing::Test {
protected:
    SimAmplifierBoard& Board(uint8_t kind, uint8_t subType, SimAmplifierOptions options = {}) {
        // The unique id is derived from kind and subtype, e.g. kind 1, subtype 0 gives 0x1010, so
        // boards of different kinds differ. The bus owns the board, and the cast is valid because
        // this fixture built it as an amplifier.
        SimBoardRecord record{0x1000u + kind * 16u + subType, "AMP", kind, subType, 1, "Amplifier"};
        return static_cast<SimAmplifierBoard&>(
            bus.AddBoard(std::make_unique<SimAmplifierBoard>(record, kAddress, clock, options)));
    }
    // Setting the top two bits of the address byte makes a command; the second byte is the body
    // length. The call returns the bus result, which the tests expect to be 0.
    int Command(std::initializer_list<uint8_t> body) {
        BusFrame frame;
        frame.bytes[0] = 0xC0 | kAddress;
        frame.bytes[1] = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), frame.bytes + 2);
        return bus.Write(frame);
    }
    // A status poll in the 0x40 form; the board-specific status is the fourth byte of the frame,
    // whose bits the bridge test checks.
    uint8_t SpecificStatus() {
        BusFrame frame;
        frame.bytes[0] = 0x40 | kAddress;
        EXPECT_EQ(bus.Read(frame), 0);
        return frame.bytes[3];
    }
    // A bare address byte asks for data. The body is copied into a cadr and parsed type first:
    // items of type 3 go to samples, and all others, such as the version and the type-10 status,
    // go to messages. Timestamps are ignored, and `whole` false would mean the reply did not parse
    // to its end.
    Reply Read() {
        BusFrame frame;
        frame.bytes[0] = kAddress;
        Reply reply;
        reply.result = bus.Read(frame);
        if (reply.result != 0) {
            return reply;
        }
        BusCadr cadr;
        cadr.Length = frame.bytes[1];
        std::copy(frame.bytes + 2, frame.bytes + 2 + cadr.Length, cadr.Body);
        ReplyOrigin origin;
        origin.encoding = ReplyEncoding::TypeFirst;
        const bool whole = ParseBusReply(
            cadr, origin,
            [&](const IntDataCadr& m) {
                if (m.Body[0] == 3) {
                    reply.samples.push_back(m);
                } else {
                    reply.messages.push_back(m);
                }
            },
            [](uint32_t, uint32_t, uint32_t) {});
        EXPECT_TRUE(whole);
        return reply;
    }
    // The sequence is the third byte of a sample. The data word is 24 bits little-endian from
    // bytes 3 to 5, e.g. bytes 0x01, 0x02, 0x03 give 0x030201.
    static uint8_t Sequence(const IntDataCadr& sample) { return sample.Body[2]; }
    static uint32_t Word(const IntDataCadr& sample) {
        return sample.Body[3] | sample.Body[4] << 8 | static_cast<uint32_t>(sample.Body[5]) << 16;
    }
    // A 16-bit little-endian value at offset `at` of a message.
    static uint16_t Little16(const IntDataCadr& m, size_t at) {
        return static_cast<uint16_t>(m.Body[at] | m.Body[at + 1] << 8);
    }
    // This only moves the clock; the tests see what the board made in that time at the next Read.
    void Step(uint64_t micros) { clock.Advance(micros); }

    CaptureConsole console;
    // The start at 7 s is added into the peak test's expected top time.
    ManualClock clock{7 * kSecond};
    SimBus bus{clock};
};

}  // namespace

TEST_F(SimAmplifierBoardTest, VersionThenSourceStatusThenSamples) {
    Board(1, 0);
    ASSERT_EQ(Command({2}), 0);
    Step(kSecond);
    Reply reply = Read();
    ASSERT_EQ(reply.result, 0);
    ASSERT_EQ(reply.messages.size(), 2u);
    const IntDataCadr& version = reply.messages[0];
    EXPECT_EQ(version.Body[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(version.Body + 1), version.Length - 1u),
              "Amplifier FID v2.11.305");
    const IntDataCadr& status = reply.messages[1];
    ASSERT_EQ(status.Body[0], 10);
    ASSERT_EQ(status.Length, 8);
    // Status fields are little-endian 16-bit words at offsets 2 and 6.
    EXPECT_EQ(Little16(status, 2), 43690);  // about 220 V on the flame's collector
    EXPECT_EQ(Little16(status, 6), 22700);
    // Frequency code 1 after power-on: 25 samples a second, the sequence counting from 0.
    ASSERT_EQ(reply.samples.size(), 25u);
    for (size_t i = 0; i < reply.samples.size(); ++i) {
        EXPECT_EQ(Sequence(reply.samples[i]), i);
    }

    // The next status report comes a second after the last.
    Step(kSecond / 2);
    // Half a second after the first status report no new one has come; the full second brings it.
    reply = Read();
    EXPECT_TRUE(reply.messages.empty());
    Step(kSecond / 2);
    reply = Read();
    ASSERT_EQ(reply.messages.size(), 1u);
    EXPECT_EQ(reply.messages[0].Body[0], 10);
}

// For each row the code is set and the pending samples are drained, then ten reads 100 ms apart
// count one second of samples, e.g. 100 for code 3. The unknown code 9 leaves code 1 from the last
// row. The sent-sample record spans all the code changes, so the sequence must step by one modulo
// 128 (127 is followed by 0) and time must strictly rise throughout.
TEST_F(SimAmplifierBoardTest, RateFollowsTheFrequencyCodeAndTheSequenceCountsModulo128) {
    SimAmplifierBoard& board = Board(1, 0);
    const struct {
        uint8_t code;
        size_t perSecond;
    } rows[] = {{0, 10}, {2, 50}, {6, 5}, {3, 100}, {1, 25}};
    for (const auto& row : rows) {
        ASSERT_EQ(Command({15, row.code}), 0);
        Read();
        size_t count = 0;
        for (int i = 0; i < 10; ++i) {
            Step(kSecond / 10);
            count += Read().samples.size();
        }
        EXPECT_EQ(count, row.perSecond) << int(row.code);
        EXPECT_EQ(board.FrequencyCode(), row.code);
    }
    // A code the board does not know leaves its rate alone.
    ASSERT_EQ(Command({15, 9}), 0);
    EXPECT_EQ(board.FrequencyCode(), 1);

    const std::vector<SimSample> sent = board.SentSamples();
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].sequence, (sent[i - 1].sequence + 1) & 0x7F);
        EXPECT_GT(sent[i].time, sent[i - 1].time);
    }
}

// One second at 100 a second yields 100 samples. The front at 40 and back at 99 show that the
// buffer keeps the newest and discards the oldest. SentSamples lists only the samples that reached
// a reply, not the dropped ones.
TEST_F(SimAmplifierBoardTest, SamplesNotReadInTimeAreDroppedOldestFirst) {
    SimAmplifierBoard& board = Board(1, 0);
    ASSERT_EQ(Command({15, 3}), 0);  // 100 a second
    Read();
    Step(kSecond);
    const Reply reply = Read();
    // At most one buffer's worth reaches the reply: the newest, after a gap of the 40 lost.
    ASSERT_EQ(reply.samples.size(), SimAmplifierBoard::kBufferSamples);
    EXPECT_EQ(Sequence(reply.samples.front()), 40);
    EXPECT_EQ(Sequence(reply.samples.back()), 99);
    EXPECT_EQ(board.SentSamples().size(), SimAmplifierBoard::kBufferSamples);
}

// At 25 a second, half a second gives sequences 0 to 11. The lost reply takes 12 to 24 with it:
// that read fails, the retry finds the buffer already emptied, and 100 ms later the next sample is
// 25.
TEST_F(SimAmplifierBoardTest, LostReplyFailsTheReadAndShowsAsASequenceGap) {
    SimAmplifierBoard& board = Board(1, 0);
    Step(kSecond / 2);
    const Reply first = Read();
    ASSERT_EQ(first.samples.size(), 12u);
    board.LoseNextReply();
    Step(kSecond / 2);
    EXPECT_NE(Read().result, 0);
    // The retry finds the buffer empty, the reply after it resumes past the lost samples.
    Reply retry = Read();
    EXPECT_EQ(retry.result, 0);
    EXPECT_TRUE(retry.samples.empty());
    Step(kSecond / 10);
    const Reply next = Read();
    ASSERT_FALSE(next.samples.empty());
    EXPECT_EQ(Sequence(next.samples.front()), 25);
}

// The data word carries the code that the unit's conversion takes back to the simulated value.
TEST_F(SimAmplifierBoardTest, DataWordConvertsBackToTheSignalForEveryKind) {
    // Each row pairs a board kind and subtype with the detector subtype that ConvertDetectorCode
    // is given for it. A fresh clock and bus per row keep the rows apart, and one second gives 25
    // samples.
    const struct {
        uint8_t kind;
        uint8_t subType;
        uint16_t detectorSubtype;
        double baseline;
    } rows[] = {
        {1, 0, 0, 20.0},   {1, 1, 3, 50.0},   {1, 2, 4, 300.0}, {1, 3, 5, 120.0}, {1, 4, 6, 800.0},
        {1, 5, 7, 400.0},  {1, 6, 9, 120.0},  {1, 7, 8, 400.0}, {1, 8, 10, 900.0}, {5, 2, 5, 250.0},
        {6, 0, 9, 250.0},
    };
    for (const auto& row : rows) {
        SimAmplifierOptions options;
        options.baseline = row.baseline;
        ManualClock localClock{kSecond};
        SimBus localBus{localClock};
        SimBoardRecord record{1, "AMP", row.kind, row.subType, 1, "Amplifier"};
        auto& board = static_cast<SimAmplifierBoard&>(
            localBus.AddBoard(std::make_unique<SimAmplifierBoard>(record, kAddress, localClock, options)));
        localClock.Advance(kSecond);
        BusFrame frame;
        frame.bytes[0] = kAddress;
        ASSERT_EQ(localBus.Read(frame), 0);
        const std::vector<SimSample> sent = board.SentSamples();
        ASSERT_EQ(sent.size(), 25u);
        for (const SimSample& sample : sent) {
            // The low four bits, which include the save-mark bit, are cleared before conversion.
            // The tolerance grows with the baseline, e.g. 0.02 + 0.09 = 0.11 at 900, and with no
            // peaks each value stays within 0.2 of the baseline.
            const float value = ConvertDetectorCode(row.detectorSubtype, sample.word & 0x00FFFFF0u, 1, 0, 0);
            EXPECT_NEAR(value, sample.value, 0.02 + 1e-4 * row.baseline) << int(row.kind) << "/" << int(row.subType);
            EXPECT_NEAR(sample.value, row.baseline, 0.2);
        }
    }
}

// With noise and drift at zero the values are exact. One second passes unmarked, command 8 with 1
// sets bit 0 of every word, and command 8 with 0 clears it within 200 ms. The peak is expected to
// top at 120, the default baseline of 20 plus its height of 100. It does so 2 s after the mark
// rose, at the 7 s start plus 1 s plus 2 s.
TEST_F(SimAmplifierBoardTest, SaveMarkIsTheLastAnalysisFlagAndPeaksFollowItsRise) {
    SimAmplifierOptions options;
    options.peaks = {SimPeak{2.0, 100.0, 0.2}};
    options.noise = 0.0;
    options.drift = 0.0;
    SimAmplifierBoard& board = Board(1, 0, options);
    Step(kSecond);
    for (const IntDataCadr& s : Read().samples) {
        EXPECT_EQ(Word(s) & 1u, 0u);
    }
    ASSERT_EQ(Command({8, 1}), 0);
    Step(3 * kSecond);
    const Reply during = Read();
    ASSERT_EQ(during.samples.size(), SimAmplifierBoard::kBufferSamples);
    for (const IntDataCadr& s : during.samples) {
        EXPECT_EQ(Word(s) & 1u, 1u);
    }
    ASSERT_EQ(Command({8, 0}), 0);
    Step(kSecond / 5);
    const Reply after = Read();
    ASSERT_FALSE(after.samples.empty());
    EXPECT_EQ(Word(after.samples.front()) & 1u, 0u);

    // The peak tops at its retention time after the rise, at baseline + height.
    double top = 0.0;
    uint64_t topTime = 0;
    for (const SimSample& s : board.SentSamples()) {
        if (s.value > top) {
            top = s.value;
            topTime = s.time;
        }
    }
    EXPECT_NEAR(top, 120.0, 0.01);
    EXPECT_EQ(topTime, 7 * kSecond + kSecond + 2 * kSecond);
}

// Each run builds its own clock, bus and board, so the seed is the only difference between runs;
// the same seed repeats the values exactly and another seed changes them.
TEST_F(SimAmplifierBoardTest, NoiseIsSeededAndDeterministic) {
    auto run = [](uint32_t seed) {
        ManualClock localClock{kSecond};
        SimBus localBus{localClock};
        SimAmplifierOptions options;
        options.seed = seed;
        auto& board = static_cast<SimAmplifierBoard&>(localBus.AddBoard(std::make_unique<SimAmplifierBoard>(
            SimBoardRecord{1, "AMP", 1, 0, 1, "Amplifier"}, kAddress, localClock, options)));
        localClock.Advance(kSecond);
        BusFrame frame;
        frame.bytes[0] = kAddress;
        localBus.Read(frame);
        std::vector<double> values;
        for (const SimSample& s : board.SentSamples()) {
            values.push_back(s.value);
        }
        return values;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

// The board watches ignition output 1, so output 0 coming on does nothing. With output 1 on, the
// flame is still out after 0.5 s and lit by 1.5 s, and samples read 20 before `on` plus one second
// and 50 from then on. The steps after that check which later changes of the output relight it.
TEST_F(SimAmplifierBoardTest, FlameLightsASecondAfterItsIgnitionOutputAndStaysLitUntilPutOut) {
    FakeIgnition ignition;
    SimAmplifierOptions options;
    options.noise = 0.0;
    options.drift = 0.0;
    SimAmplifierBoard& board = Board(1, 0, options);
    board.ConnectIgnition(&ignition, 1);
    Step(kSecond);
    Read();
    ignition.on[0] = clock.Now();  // another flame's output
    Step(2 * kSecond);
    Read();
    EXPECT_FALSE(board.FlameLit());

    const uint64_t on = clock.Now();
    ignition.on[1] = on;
    Step(kSecond / 2);
    Read();
    EXPECT_FALSE(board.FlameLit());
    Step(kSecond);
    const Reply lit = Read();
    EXPECT_TRUE(board.FlameLit());
    for (const SimSample& s : board.SentSamples()) {
        EXPECT_NEAR(s.value, s.time >= on + kSecond ? 50.0 : 20.0, 1e-9) << s.time - on;
    }

    // The igniter going off leaves the flame burning; the knob puts it out, and only a new ignition lights it.
    ignition.on.erase(1);
    Step(kSecond);
    Read();
    EXPECT_TRUE(board.FlameLit());
    board.PutOutFlame();
    EXPECT_FALSE(board.FlameLit());
    Step(2 * kSecond);
    Read();
    EXPECT_FALSE(board.FlameLit());
    ignition.on[1] = on;  // an output reported on since before the flame went out does not count
    Step(2 * kSecond);
    Read();
    EXPECT_FALSE(board.FlameLit());
    ignition.on[1] = clock.Now();
    Step(2 * kSecond);
    Read();
    EXPECT_TRUE(board.FlameLit());
}

// Kind 1, subtype 2 is not a flame board, so even an ignition output on for 3 s leaves it unlit.
TEST_F(SimAmplifierBoardTest, OnlyFlameBoardsLight) {
    FakeIgnition ignition;
    SimAmplifierBoard& board = Board(1, 2);
    board.ConnectIgnition(&ignition, 0);
    ignition.on[0] = clock.Now();
    Step(3 * kSecond);
    Read();
    EXPECT_FALSE(board.IsFlameBoard());
    EXPECT_FALSE(board.FlameLit());
}

// The status byte reads 0x01 at rest. Unbalanced adds 0x04 and overheat adds 0x20, giving 0x05 and
// then 0x25, and clearing both returns to 0x01.
TEST_F(SimAmplifierBoardTest, BridgeStatusAndSourceKnobs) {
    SimAmplifierBoard& tcd = Board(5, 1);
    EXPECT_TRUE(tcd.IsThermalConductivityBoard());
    EXPECT_EQ(SpecificStatus(), 0x01);  // supplied, balanced, not overheated
    tcd.SetUnbalanced(true);
    EXPECT_EQ(SpecificStatus(), 0x05);
    tcd.SetOverheat(true);
    EXPECT_EQ(SpecificStatus(), 0x25);
    tcd.SetUnbalanced(false);
    tcd.SetOverheat(false);
    EXPECT_EQ(SpecificStatus(), 0x01);
}

// Without a valid source, the status word at offset 6 reads 0 instead of the 22700 seen at
// power-on. Command 9 takes the source state as two or three little-endian bytes, e.g. 0x56, 0x34,
// 0x12 gives 0x123456, and both commands are recorded.
TEST_F(SimAmplifierBoardTest, NoValidSourceKnobAndTheSourceStateForms) {
    SimAmplifierBoard& board = Board(1, 0);
    board.SetNoValidSource(true);
    Step(kSecond);
    const Reply reply = Read();
    ASSERT_EQ(reply.messages.size(), 1u);
    EXPECT_EQ(Little16(reply.messages[0], 6), 0);

    ASSERT_EQ(Command({9, 0x12, 0x34}), 0);
    EXPECT_EQ(board.SourceState(), 0x1234u);
    ASSERT_EQ(Command({9, 0x56, 0x34, 0x12}), 0);
    EXPECT_EQ(board.SourceState(), 0x123456u);
    EXPECT_EQ(board.Commands().size(), 2u);
}
