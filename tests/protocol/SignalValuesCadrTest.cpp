/*
 * Checks which signal-value entries CollectSignalValuesCadr adds to the text table for each
 * detector. The fixture adds detectors made by CreateDetector, and Collect runs the collector for
 * one connection number and reads the whole table back as DevName/ParamName pairs. Because Collect
 * reads every entry, each test clears the table between collections. The cases cover the
 * source-code bands, a bridge detector's balance entries, and the one-shot possible signal,
 * including when a full table refuses it.
 */
#include "protocol/SignalValuesCadr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameRig.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"

namespace {

using Names = std::vector<std::string>;

// Source codes inside the bands of source types 1 and 3, and one outside every band.
constexpr uint16_t kSourceTypeOne = 7000;
constexpr uint16_t kSourceTypeThree = 16000;
constexpr uint16_t kNoSourceType = 100;

class SignalValuesCadrTest : public frame_rig::FrameTest {
protected:
    CDetector& AddDetector(uint16_t subtype) {
        CDetector* detector = CreateDetector(subtype).release();
        // Numbers follow the order of adding, so the first detector gets 0.
        detector->SetDetectorNumber(static_cast<uint8_t>(chrom.GetDetectorsCount()));
        chrom.AddDetector(detector);
        return *detector;
    }
    Names Collect(uint16_t number = 1) {
        CollectSignalValuesCadr(panel, table, number);
        Names names;
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            names.push_back(table.Cadr(i).DevName + "/" + table.Cadr(i).ParamName);
        }
        return names;
    }
};

TEST_F(SignalValuesCadrTest, EntriesFollowTheSourceType) {
    struct Case {
        uint16_t sourceCode;
        Names expected;
    };
    const Case cases[] = {
        {kNoSourceType, {"FID/Source"}},
        {kSourceTypeOne, {"FID/MSV", "FID/SSV", "FID/Source"}},
        {kSourceTypeThree, {"FID/SSV", "FID/Source"}},
    };
    CDetector& flame = AddDetector(DET_FID);
    for (const Case& c : cases) {
        flame.SetSourceCode(c.sourceCode);
        EXPECT_EQ(Collect(), c.expected) << c.sourceCode;
        // Without this the next case would also read this case's entries.
        ClearTextCadr(table);
    }
    flame.SetSourceCode(kNoSourceType);
    Collect();
    EXPECT_EQ(frame_rig::Describe(table.Cadr(0)), "FID/1/Source/i=0");
}

TEST_F(SignalValuesCadrTest, ABridgeDetectorReportsItsStateAndUnbalanceUnderBalanceControl) {
    // A reference dynamic_cast throws std::bad_cast if CreateDetector made no CDTP for this
    // subtype.
    auto& bridge = dynamic_cast<CDTP&>(AddDetector(DET_TCD));
    bridge.SetBalanceControl(1);
    bridge.SetStatusCS(0);
    // CS! appears only while balance control is on and the status is 0; turning off either one
    // leaves only CS, BLS and Source.
    EXPECT_EQ(Collect(), (Names{"TCD/CS", "TCD/CS!", "TCD/BLS", "TCD/Source"}));
    EXPECT_EQ(frame_rig::Describe(table.Cadr(1)), "TCD/1/CS!/i=0");
    ClearTextCadr(table);

    bridge.SetStatusCS(1);
    EXPECT_EQ(Collect(), (Names{"TCD/CS", "TCD/BLS", "TCD/Source"}));
    ClearTextCadr(table);

    bridge.SetStatusCS(0);
    bridge.SetBalanceControl(0);
    EXPECT_EQ(Collect(), (Names{"TCD/CS", "TCD/BLS", "TCD/Source"}));
}

TEST_F(SignalValuesCadrTest, ThePossibleSignalGoesOutOnceToTheFirstConnectionThatBuildsAFrame) {
    CDetector& flame = AddDetector(DET_FID);
    flame.SetPossSignal();
    // Connection 2 collects first and takes the signal; after that neither connection sees it
    // again.
    EXPECT_EQ(Collect(2), (Names{"FID/PossSignal", "FID/Source"}));
    ClearTextCadr(table);
    EXPECT_EQ(Collect(1), (Names{"FID/Source"}));
    ClearTextCadr(table);
    EXPECT_EQ(Collect(2), (Names{"FID/Source"}));
}

TEST_F(SignalValuesCadrTest, AFullTableKeepsThePossibleSignalForTheNextFrame) {
    CDetector& flame = AddDetector(DET_FID);
    flame.SetPossSignal();
    // With no free place left, Collect adds nothing, so the flag stays set for the next frame.
    FillTable(kTextCadrCapacity);
    Collect();
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_NE(flame.GetPossSignal(), 0);
    ClearTextCadr(table);
    EXPECT_EQ(Collect(), (Names{"FID/PossSignal", "FID/Source"}));
    EXPECT_EQ(flame.GetPossSignal(), 0);
}

}  // namespace
