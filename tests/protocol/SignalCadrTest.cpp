// The detector signal stream: the sample encoding, the TimeCheat window left queued, the per-call budget,
// mark changes, the filtered stream under the number 3 higher and the analysis-start marking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "model/Tap.h"
#include "protocol/SignalCadr.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"

namespace {

using frame_rig::FrameTest;
using frame_rig::Make;

constexpr uint8_t kConnection = 1;  // connection index 1, the second PC

class SignalCadrTest : public FrameTest {
protected:
    // A detector at frequency code 1 (TimeCheat window 37), own number `number`.
    CDetector* AddDetector(uint16_t subType = DET_FID, uint8_t number = 0, uint8_t filter = 0) {
        auto* detector = Make<CDetector>(TYPE_DET, subType);
        detector->SetFrequency(1);
        detector->SetDetectorNumber(number);
        detector->SetUseFilter(filter);
        chrom.AddDetector(detector);
        return detector;
    }
    // Samples valued first, first + 1, ...; `marks` gives the run flag of each (0 beyond its end).
    static void Push(CDetector& detector, int count, float first = 0.0f, const std::vector<uint8_t>& marks = {}) {
        for (int i = 0; i < count; ++i) {
            SampleRecord record;
            record.value = first + static_cast<float>(i);
            record.RunFlag = static_cast<size_t>(i) < marks.size() ? marks[static_cast<size_t>(i)] : 0;
            detector.AddSample(record, record.value);
        }
    }
    // The values of the first entry named `param`.
    std::vector<std::string> ValuesOf(const std::string& param) {
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            const TextCadr& cadr = table.Cadr(i);
            if (cadr.ParamName == param) {
                std::vector<std::string> values;
                for (uint32_t k = 0; k < cadr.ValuesCount; ++k) {
                    values.push_back(cadr.Values[k]);
                }
                return values;
            }
        }
        return {};
    }
};

TEST(FormatFloatBitsTest, EightLowerCaseHexDigitsOfTheBitPattern) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "3f800000"}, {-2.5f, "c0200000"}, {-0.0f, "80000000"}, {0.0f, "00000000"},
        {1e-45f, "00000001"}, {INFINITY, "7f800000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloatBits(c.value), c.text) << c.value;
    }
}

TEST_F(SignalCadrTest, TheNewestWindowStaysQueued) {
    CDetector* detector = AddDetector();
    Push(*detector, 37, 1.0f);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_TRUE(TakeEntries().empty());

    Push(*detector, 1, 100.0f);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"FID/1/S+/i=0", "FID/1/S/F=3f800000"}));
    EXPECT_EQ(detector->GetRawSampleCount(kConnection), 37u);
    EXPECT_EQ(detector->GetRawSampleCount(0), 38u);  // the other connections keep their own queues
}

TEST_F(SignalCadrTest, AtMostAHundredSamplesPerDetectorAndCall) {
    CDetector* detector = AddDetector(DET_FID, 0, 1);
    Push(*detector, 300);
    CollectSignalCadr(panel, table, kConnection);
    std::vector<std::string> values = ValuesOf("S");
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values.front(), FormatFloatBits(0.0f));
    EXPECT_EQ(values.back(), FormatFloatBits(99.0f));
    // The filtered stream still announces itself, but the budget is spent: its "S" stays empty.
    const std::vector<std::string> entries = TakeEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2], "FID/4/Frequency=/i=1");  // the detector's frequency code
    EXPECT_EQ(entries[3], "FID/4/S+/i=0");
    EXPECT_EQ(entries[4], "FID/4/S/F=");
    EXPECT_EQ(detector->GetFilteredSampleCount(kConnection), 300u);

    CollectSignalCadr(panel, table, kConnection);
    values = ValuesOf("S");
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values.front(), FormatFloatBits(100.0f));
    EXPECT_EQ(detector->GetRawSampleCount(kConnection), 100u);
}

TEST_F(SignalCadrTest, AMarkChangeEndsTheBatchAndTheNextCallResumesAfterIt) {
    CDetector* detector = AddDetector();
    std::vector<uint8_t> marks(40, 1);
    marks[0] = marks[1] = marks[2] = marks[3] = 0;
    Push(*detector, 40 + 37, 1.0f, marks);

    CollectSignalCadr(panel, table, kConnection);
    const std::vector<std::string> values = ValuesOf("S");
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values.back(), FormatFloatBits(5.0f));
    EXPECT_EQ(TakeEntries().back(), "FID/1/M/i=1");

    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(ValuesOf("S").front(), FormatFloatBits(6.0f));
    EXPECT_EQ(ValuesOf("M"), std::vector<std::string>{});  // 6th to 40th share the mark: no "M"
}

TEST_F(SignalCadrTest, AMarkChangeRefusedByAFullTableIsToldLater) {
    CDetector* detector = AddDetector();
    Push(*detector, 1 + 37, 1.0f);
    CollectSignalCadr(panel, table, kConnection);  // sample 1 goes; 2-38 stay as the window
    ClearTextCadr(table);
    Push(*detector, 38, 100.0f, std::vector<uint8_t>(38, 1));
    FillTable(kTextCadrCapacity - 2);
    // "S+" and "S" (samples 2-38 and the first marked one) fill the table; "M" is refused.
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).ValuesCount, 38u);
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).Values[37], FormatFloatBits(100.0f));
    EXPECT_NE(detector->GetRawFlagChange(kConnection), 0);

    // No sample goes before the mark is told.
    ClearTextCadr(table);
    Push(*detector, 5, 200.0f, std::vector<uint8_t>(5, 1));
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"FID/1/S+/i=0", "FID/1/S/F=", "FID/1/M/i=1"}));
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(ValuesOf("S").front(), FormatFloatBits(101.0f));
}

TEST_F(SignalCadrTest, TheLastPlaceTakesOnlyThePointCounter) {
    CDetector* detector = AddDetector();
    Push(*detector, 40);
    FillTable(kTextCadrCapacity - 1);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(frame_rig::Describe(table.Cadr(kTextCadrCapacity - 1)), "FID/1/S+/i=0");
    EXPECT_EQ(detector->GetRawSampleCount(kConnection), 40u);
}

TEST_F(SignalCadrTest, ADetectorStreamsUnderItsOwnNumberPlusOneAndFiltersUnderPlusFour) {
    CDetector* detector = AddDetector(DET_TCD, 1, 1);
    Push(*detector, 38, 2.0f);
    CollectSignalCadr(panel, table, kConnection);
    const std::vector<std::string> entries = TakeEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], "TCD/2/S+/i=0");
    EXPECT_EQ(entries[1], "TCD/2/S/F=40000000");
    EXPECT_EQ(entries[2], "TCD/5/Frequency=/i=1");
    EXPECT_EQ(entries[3], "TCD/5/S+/i=0");
    EXPECT_EQ(entries[4].rfind("TCD/5/S/F=", 0), 0u);
    EXPECT_EQ(detector->GetFilteredSampleCount(kConnection), 0u);  // the filtered stream keeps no window
}

// The start tap decides only for its own channel: a start tap elsewhere must not hold back the start mark.
TEST_F(SignalCadrTest, OnlyTheChannelsOwnTapsHoldBackTheStartMark) {
    AddChannels(2);
    CDetector* detector = AddDetector();
    auto* startTap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(startTap);
    startTap->AddSwitching(0, Switching());
    Switching* first = startTap->FindSwitching(0, 0);
    ASSERT_NE(first, nullptr);
    first->SetEnabled(1);
    CChannel& own = chrom.GetChannel(0);
    CChannel& other = chrom.GetChannel(1);
    own.RemoveElement(startTap);
    other.AddElement(startTap);
    auto* plainTap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(plainTap);  // stays in the detector's channel, switching nothing at 0
    own.SetStage(STAGE_ANALYSIS);

    CollectSignalCadr(panel, table, kConnection);
    EXPECT_NE(console.Text().find("tempChannel->GetStage() != tempDetector->GetPrevStage(t_CompNum)"),
              std::string::npos);
    EXPECT_NE(console.Text().find("RUN: CDetector: TimeCheat"), std::string::npos);

    // Its own start tap waits for the taps' start time.
    console.Clear();
    detector->SetPrevStage(kConnection, 1);
    other.RemoveElement(startTap);
    own.AddElement(startTap);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(console.Text().find("RUN: CDetector: TimeCheat"), std::string::npos);
    own.SetTapStartTimeFlag(1);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_NE(console.Text().find("RUN: CDetector: TimeCheat"), std::string::npos);
}

TEST_F(SignalCadrTest, TheStartIsMarkedOncePerAnalysis) {
    AddChannels(1);
    CDetector* detector = AddDetector();
    CChannel& channel = chrom.GetChannel(0);
    std::vector<uint8_t> running(40, 1);
    Push(*detector, 40, 0.0f, running);
    channel.SetStage(STAGE_ANALYSIS);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(detector->GetPrevStage(kConnection), STAGE_ANALYSIS);
    console.Clear();
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(console.Text().find("TimeCheat"), std::string::npos);

    channel.SetStage(STAGE_READY);
    CollectSignalCadr(panel, table, kConnection);
    EXPECT_EQ(detector->GetPrevStage(kConnection), 1);
    EXPECT_EQ(detector->GetPrevStage(0), 0);  // untouched for the connections not served
}

}  // namespace
