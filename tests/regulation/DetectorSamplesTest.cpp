/*
 * Tests DetectorSamples, which keeps a raw and a filtered queue of SampleRecord for connections
 * 0-2 and also a separate save queue of floats. Each test builds a fresh object on the heap, fills
 * it through AddSample or AddPoint, and reads it back through PeekRaw, the pop methods and the
 * count getters. The Times and Marks helpers walk one connection's raw queue from oldest to
 * newest. The cases cover queue capacity, straight-line filling of missed points, spreading of
 * times across 16- and 32-bit wraps, TimeCheat marking, run-flag change reporting and
 * ConvertDetectorCode.
 */
#include "regulation/DetectorSamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {

// Sets only the four fields these tests feed in; runFlag and value default to 0 so most calls pass
// just a time and a sequence.
SampleRecord Rec(uint32_t time, uint8_t sequence, uint8_t runFlag = 0, float value = 0.0f) {
    SampleRecord r;
    r.time = time;
    r.sequence = sequence;
    r.RunFlag = runFlag;
    r.value = value;
    return r;
}

std::vector<uint32_t> Times(const DetectorSamples& s, uint8_t c) {
    std::vector<uint32_t> times;
    // The condition declares r, so the loop stops at the first index where PeekRaw returns null
    // and collects every queued record of connection c.
    for (size_t i = 0; const SampleRecord* r = s.PeekRaw(c, i); ++i) {
        times.push_back(r->time);
    }
    return times;
}

std::vector<uint8_t> Marks(const DetectorSamples& s, uint8_t c) {
    std::vector<uint8_t> marks;
    // Same walk as Times, but collects StartMark, the byte that TimeCheat sets.
    for (size_t i = 0; const SampleRecord* r = s.PeekRaw(c, i); ++i) {
        marks.push_back(r->StartMark);
    }
    return marks;
}

// The samples object is large (six queues of 1024 records); keep it off the stack.
std::unique_ptr<DetectorSamples> Make() {
    return std::make_unique<DetectorSamples>();
}

}  // namespace

// Previous value 0.0, new value 30.0 and 2 missed points give 3 records per connection, with the
// step of 30 split into thirds: 10, 20, 30. Each record copies the given record's time, sequence
// and run flag, and the final false keeps the filtered queues empty.
TEST(DetectorSamplesTest, MissedPointsAreFilledInOnAStraightLine) {
    auto s = Make();
    s->AddPoint(Rec(777, 9, 1), 0.0f, 30.0f, 2, false);
    for (uint8_t c = 0; c < 3; ++c) {
        ASSERT_EQ(s->GetRawSampleCount(c), 3u);
        const float expected[] = {10.0f, 20.0f, 30.0f};
        for (size_t i = 0; i < 3; ++i) {
            const SampleRecord* r = s->PeekRaw(c, i);
            EXPECT_FLOAT_EQ(r->value, expected[i]);
            EXPECT_EQ(r->time, 777u);
            EXPECT_EQ(r->sequence, 9);
            EXPECT_EQ(r->RunFlag, 1);
        }
        EXPECT_EQ(s->GetFilteredSampleCount(c), 0u);
    }
}

// 1030 samples go into queues that hold 1024, so the 6 oldest (times 0-5) are dropped and index 0
// and the first pop are time 6 and value 6.0. Connection 3 is outside the three and reports 0 for
// both counts.
TEST(DetectorSamplesTest, FullQueuesKeepTheNewest) {
    auto s = Make();
    for (int i = 0; i < 1030; ++i) {
        s->AddSample(Rec(static_cast<uint32_t>(i), 0, 0, static_cast<float>(i)), i, true);
    }
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(s->GetRawSampleCount(c), 1024u);
        EXPECT_EQ(s->GetFilteredSampleCount(c), 1024u);
        EXPECT_EQ(s->PeekRaw(c, 0)->time, 6u);
        EXPECT_FLOAT_EQ(s->PopRawSample(c), 6.0f);
    }
    EXPECT_EQ(s->GetRawSampleCount(3), 0u);
    EXPECT_EQ(s->GetFilteredSampleCount(3), 0u);
}

// The bool argument decides whether the filtered queue gets a record. The first call with false
// adds none, the second adds one, and that first filtered value equals the steady input of 7.0.
TEST(DetectorSamplesTest, FilterJoinsLateAndStartsOnTheSteadyValue) {
    auto s = Make();
    s->AddSample(Rec(1, 1, 0, 7.0f), 7.0, false);
    EXPECT_EQ(s->GetFilteredSampleCount(0), 0u);
    s->AddSample(Rec(2, 2, 0, 7.0f), 7.0, true);
    EXPECT_EQ(s->GetFilteredSampleCount(0), 1u);
    EXPECT_FLOAT_EQ(s->PopFilteredSample(0), 7.0f);
}

// Sequence 10 at 65530, then sequence 12 at 4. Across the 16-bit wrap the gap is 4 + 65536 - 65530
// = 10 over 2 steps, so the middle record becomes 65530 + 5 = 65535 and the last keeps 4.
TEST(DetectorSamplesTest, SpreadAcrossTheTimeWrap) {
    auto s = Make();
    s->AddSample(Rec(65530, 10), 0, false);
    s->AddSample(Rec(4, 12), 0, false);
    s->AddSample(Rec(4, 12), 0, false);
    s->SpreadSampleTimes(2);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Times(*s, c), (std::vector<uint32_t>{65530, 65535, 4}));
    }
}

// The bus reader's stamp is 32 bits of milliseconds: past 65535 the spread times count on with it, across
// its 16-bit steps and its own wrap, instead of falling 65536 back.
TEST(DetectorSamplesTest, SpreadOnAWideStampCountsOnWithIt) {
    struct Case {
        uint32_t before, after;
        std::vector<uint32_t> times;
    };
    // Second case: 0x12350004 - 0x1234FFFC = 8, and half of that lands on 0x12350000. Third case:
    // 0xFFFFFFFC + 4 wraps the 32-bit stamp to 0.
    const Case cases[] = {
        {65530, 65540, {65530, 65535, 65540}},
        {0x1234FFFC, 0x12350004, {0x1234FFFC, 0x12350000, 0x12350004}},
        {0xFFFFFFFC, 4, {0xFFFFFFFC, 0, 4}},
    };
    for (const Case& c : cases) {
        auto s = Make();
        s->AddSample(Rec(c.before, 10), 0, false);
        s->AddSample(Rec(c.after, 12), 0, false);
        s->AddSample(Rec(c.after, 12), 0, false);
        s->SpreadSampleTimes(2);
        EXPECT_EQ(Times(*s, 0), c.times) << std::hex << c.before;
    }
}

// 124 - 128 is 252 as uint8_t, which is 124 in seven bits and so 4 steps after 120. The 40 gap
// from 1000 to 1040 is spread at 10 per step over the four newest records.
TEST(DetectorSamplesTest, SpreadEvenlyWithinTheReply) {
    auto s = Make();
    s->AddSample(Rec(1000, 120), 0, false);
    for (int i = 0; i < 4; ++i) {
        s->AddSample(Rec(1040, 124 - 128), 0, false);  // sequence wrapped from 127 to 0
    }
    s->SpreadSampleTimes(4);
    EXPECT_EQ(Times(*s, 0), (std::vector<uint32_t>{1000, 1010, 1020, 1030, 1040}));
}

// With three records queued, SpreadSampleTimes(2) moves the middle time. With only two records,
// neither 2 nor 3 changes anything.
TEST(DetectorSamplesTest, SpreadLeavesShortQueuesAlone) {
    auto s = Make();
    s->AddSample(Rec(100, 1), 0, false);
    s->AddSample(Rec(200, 2), 0, false);
    s->SpreadSampleTimes(2);
    s->SpreadSampleTimes(3);
    EXPECT_EQ(Times(*s, 0), (std::vector<uint32_t>{100, 200}));
}

// The board's sequence byte counts modulo 128; a byte that differs by exactly 128 (or equal time stamps) is no
// difference at all and must not divide by zero.
TEST(DetectorSamplesTest, SpreadWithoutSequenceOrTimeDifferenceChangesNothing) {
    struct Case {
        uint8_t seqBefore, seqAfter;
        uint32_t timeBefore, timeAfter;
    };
    // 5 and 133, in either order, differ by 128, which masks to no step; 7 to 7 has no step; the
    // last case has steps but equal times. Every case must leave all three times as they were fed.
    const Case cases[] = {{5, 133, 100, 300}, {133, 5, 100, 300}, {7, 7, 100, 300}, {5, 8, 300, 300}};
    for (const Case& c : cases) {
        auto s = Make();
        s->AddSample(Rec(c.timeBefore, c.seqBefore), 0, false);
        s->AddSample(Rec(c.timeAfter, c.seqAfter), 0, false);
        s->AddSample(Rec(c.timeAfter, c.seqAfter), 0, false);
        s->SpreadSampleTimes(2);
        EXPECT_EQ(Times(*s, 0), (std::vector<uint32_t>{c.timeBefore, c.timeAfter, c.timeAfter}));
    }
}

// 200 & 127 is 72, so 74 is 2 steps on. The 200 gap over 2 steps puts the middle record at 100 +
// 100 = 200, which only comes out this way because of the mask.
TEST(DetectorSamplesTest, SpreadMasksTheSequenceToSevenBits) {
    auto s = Make();
    s->AddSample(Rec(100, 200), 0, false);  // 200 is 72 on the board's 7-bit counter
    s->AddSample(Rec(300, 74), 0, false);
    s->AddSample(Rec(300, 74), 0, false);
    s->SpreadSampleTimes(2);
    EXPECT_EQ(Times(*s, 0), (std::vector<uint32_t>{100, 200, 300}));
}

// With nothing queued TimeCheat returns false and logs one line whose fields after "0 50" are all
// 0. Connection 3, outside the range, also returns false.
TEST(DetectorSamplesTest, TimeCheatOnAnEmptyQueue) {
    platform::sim::CaptureConsole console;
    auto s = Make();
    EXPECT_FALSE(s->TimeCheat(0, 50, 37));
    EXPECT_EQ(console.Text(), "RUN: CDetector: TimeCheat 0 50 0 0 0\n");
    EXPECT_FALSE(s->TimeCheat(3, 50, 37));
}

// Every connection holds times 100-140. TimeCheat on connection 1 at 115 sets StartMark from the
// record at 120 onward, leaves connection 0 unmarked and returns true.
TEST(DetectorSamplesTest, TimeCheatMarksFromTheStartOn) {
    platform::sim::CaptureConsole console;
    auto s = Make();
    for (uint32_t t : {100, 110, 120, 130, 140}) {
        s->AddSample(Rec(t, 0, t == 140 ? 1 : 0), 0, false);
    }
    EXPECT_TRUE(s->TimeCheat(1, 115, 4));
    EXPECT_EQ(Marks(*s, 1), (std::vector<uint8_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(Marks(*s, 0), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(console.Text(), "RUN: CDetector: TimeCheat 1 115 4 1 1\n");
}

// 65000 and 65500 are larger numbers than 15 but lie before the wrap, so they stay unmarked.
// Marking starts at 20, the first post-wrap time past 15, and this call returns false.
TEST(DetectorSamplesTest, TimeCheatAfterTheClockWrapped) {
    platform::sim::CaptureConsole console;
    auto s = Make();
    for (uint32_t t : {65000, 65500, 10, 20, 30}) {
        s->AddSample(Rec(t, 0), 0, false);
    }
    EXPECT_FALSE(s->TimeCheat(2, 15, 50));
    EXPECT_EQ(Marks(*s, 2), (std::vector<uint8_t>{0, 0, 0, 1, 1}));
}

// Run flags 0, 0, 1, 1 go to every connection's raw and filtered queues. Popping the two zeros
// reports no change, and popping the first 1 reports change 2 with flag 1.
TEST(DetectorSamplesTest, PoppedRunFlagsReportTheirChanges) {
    auto s = Make();
    for (uint8_t flag : {0, 0, 1, 1}) {
        s->AddSample(Rec(0, 0, flag, flag), 0, true);
    }
    s->PopRawSample(0);
    s->PopRawSample(0);
    EXPECT_EQ(s->GetRawFlagChange(0), 0);
    s->PopRawSample(0);
    EXPECT_EQ(s->GetRawFlagChange(0), 2);
    EXPECT_EQ(s->GetRawFlag(0), 1);
    s->PopRawSample(0);
    EXPECT_EQ(s->GetRawFlagChange(0), 2);  // still pending until the stream builder takes it
    s->ClearRawFlagChange(0);
    EXPECT_EQ(s->GetRawFlagChange(0), 0);

    // An empty queue answers 0.0 and leaves the flag bytes as they are.
    EXPECT_FLOAT_EQ(s->PopRawSample(0), 0.0f);
    EXPECT_EQ(s->GetRawFlag(0), 1);
    EXPECT_EQ(s->GetRawFlagChange(0), 0);

    // The other connections and the filtered stream keep their own bytes.
    EXPECT_EQ(s->GetRawFlag(1), 0);
    // Three filtered pops on connection 1 reach the first flag 1 and report 2 there, while
    // connection 1's raw change stays 0. Raw and filtered flag bytes are therefore kept apart.
    for (int i = 0; i < 3; ++i) {
        s->PopFilteredSample(1);
    }
    EXPECT_EQ(s->GetFilteredFlagChange(1), 2);
    EXPECT_EQ(s->GetFilteredFlag(1), 1);
    EXPECT_EQ(s->GetRawFlagChange(1), 0);
    // Connection 7 is out of range: the pop gives 0.0 and the flag reads 0.
    EXPECT_FLOAT_EQ(s->PopRawSample(7), 0.0f);
    EXPECT_EQ(s->GetRawFlag(7), 0);
}

// Both samples carry run flag 0, and TimeCheat at 15 marks only the record at 20. Raw pops then
// report change 2 because StartMark counts as a run flag there, while the filtered pops report 0.
TEST(DetectorSamplesTest, StartMarkCountsAsRunFlagOnlyInTheRawStream) {
    platform::sim::CaptureConsole console;
    auto s = Make();
    s->AddSample(Rec(10, 0), 0, true);
    s->AddSample(Rec(20, 0), 0, true);
    ASSERT_FALSE(s->TimeCheat(0, 15, 50));
    s->PopRawSample(0);
    s->PopRawSample(0);
    EXPECT_EQ(s->GetRawFlagChange(0), 2);
    s->PopFilteredSample(0);
    s->PopFilteredSample(0);
    EXPECT_EQ(s->GetFilteredFlagChange(0), 0);
}

// Only connection 1's raw and filtered queues are emptied. Connection 5 is out of range and the
// call does nothing, so connections 0 and 2 keep their record.
TEST(DetectorSamplesTest, ClearSamplesEmptiesOneConnection) {
    auto s = Make();
    s->AddSample(Rec(10, 0), 0, true);
    s->ClearSamples(1);
    s->ClearSamples(5);
    EXPECT_EQ(s->GetRawSampleCount(1), 0u);
    EXPECT_EQ(s->GetFilteredSampleCount(1), 0u);
    EXPECT_EQ(s->GetRawSampleCount(0), 1u);
    EXPECT_EQ(s->GetFilteredSampleCount(2), 1u);
}

// The save queue holds 1024. The 1025th push returns false and counts one drop, and the existing
// contents stay.
TEST(DetectorSamplesTest, SaveQueueRefusesTheNewValueWhenFull) {
    auto s = Make();
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(s->PushSaveValue(static_cast<float>(i)));
    }
    EXPECT_FALSE(s->PushSaveValue(5000.0f));
    EXPECT_EQ(s->GetSaveQueueSize(), 1024u);
    EXPECT_EQ(s->GetSaveDropCount(), 1u);
    // Pops are first-in first-out, so 0.0 and 1.0 come first. After room is made, 6000.0 goes to
    // the back, and a pop on the empty queue yields 0.0.
    EXPECT_FLOAT_EQ(s->PopSaveValue(), 0.0f);
    EXPECT_FLOAT_EQ(s->PopSaveValue(), 1.0f);
    EXPECT_TRUE(s->PushSaveValue(6000.0f));
    while (s->GetSaveQueueSize() > 1) {
        s->PopSaveValue();
    }
    EXPECT_FLOAT_EQ(s->PopSaveValue(), 6000.0f);
    EXPECT_FLOAT_EQ(s->PopSaveValue(), 0.0f);
}

TEST(DetectorSamplesTest, ConvertCode) {
    constexpr uint32_t kFull = 16777200;
    struct Case {
        uint16_t subtype;
        uint32_t code;
        uint16_t version;
        uint8_t polarity, range;
        float value;
    };
    // Subtypes 0 and 1 reach 975000 at full scale and 3 reaches 1000000. Subtype 4 gives 10000 on
    // version 1 and 20000 on version 2. Subtype 6 with polarity 1 maps 0 to -5000 and full scale
    // to +5000. Range 1 on subtype 10 gives one eighth, and subtype 11 or code 0 give 0.0.
    const Case cases[] = {
        {0, kFull, 0, 0, 0, 975000.0f},  {1, kFull, 0, 0, 0, 975000.0f},   {2, kFull / 2, 0, 0, 0, 243750.0f},
        {3, kFull, 0, 0, 0, 1000000.0f}, {4, kFull, 1, 0, 0, 10000.0f},    {4, kFull, 2, 0, 0, 20000.0f},
        {5, kFull, 0, 0, 0, 100000.0f},  {9, kFull / 5, 0, 0, 0, 4000.0f}, {6, kFull, 0, 0, 0, 5000.0f},
        {6, 0, 0, 1, 0, -5000.0f},       {6, kFull, 0, 1, 0, 5000.0f},     {7, kFull, 0, 0, 0, 10000.0f},
        {8, kFull / 2, 0, 0, 0, 5000.0f}, {10, kFull, 0, 0, 0, 10000.0f},  {10, kFull, 0, 0, 1, 1250.0f},
        {11, kFull, 0, 0, 0, 0.0f},      {0, 0, 0, 0, 0, 0.0f},            {6, 0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ConvertDetectorCode(c.subtype, c.code, c.version, c.polarity, c.range), c.value)
            << "subtype " << c.subtype << " code " << c.code;
    }
}
