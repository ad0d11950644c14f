/*
 * Checks how MenuNotReadyCollect fills a menu node with one row for each element that keeps a
 * switched-on channel from being ready. The fixture loads a language table whose texts read as "T"
 * plus their number. It builds one channel in a chromatograph and adds conditioners and detectors
 * through helpers. Titles() runs the collector on the node, reads the row titles and clears the
 * node, so each call starts empty. The detector helper points each gas index at a shared regulator
 * and marks indexes out of tolerance through a nonzero desired value, so cases must reset those
 * regulators between detectors.
 */
#include "ui/MenuNotReadyCollect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/ModelRig.h"
#include "accessories/Conditioner.h"
#include "files/LanguageFiles.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "ui/Menu2.h"

namespace menu_not_ready_test {

// Each listed id maps to the text "T<id>", so an expected row such as "T269" names the text the
// collector chose; ids 7590 and 7591 fill the two-entry list 358.
std::string NotReadyTestLanguage() {
    std::string content = "[STRINGS]\n";
    for (int id : {4, 68, 69, 70, 71, 235, 269, 354, 391, 427, 475, 481, 488, 554}) {
        content.append(std::to_string(id)).append("=T").append(std::to_string(id)).append("\n");
    }
    content.append("7590=F0\n7591=F1\n[STRING_LISTS]\n358=7590;7591;\n");
    return content;
}

class MenuNotReadyCollectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is loaded before any row is built, since the collector looks up every row
        // title in it.
        LoadLanguageText(UnitLanguageTable(), NotReadyTestLanguage());
        node.SetParent(&node);
        // Tests reach this channel later through GetChannel(0), since it is the only channel the
        // fixture adds.
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(0);  // as the unit numbers its channels
        chrom.AddChannel(channel);
    }
    // Clearing here as well as in Titles() leaves no rows behind when a test calls
    // MenuNotReadyCollect directly and fails before its own clear.
    void TearDown() override { MenuClearChildren(&node); }

    // A channel only takes part once its stage is STAGE_READY: the first test expects an empty
    // list before this call and the conditioner's row after it.
    void SwitchOn() { chrom.GetChannel(0).SetStage(STAGE_READY); }

    // A conditioner that reports itself not ready (its ready bit is clear).
    CConditioner& Conditioner(const std::string& name) {
        auto* device = model_rig::Make<CConditioner>(TYPE_ED, EXT_DEV_CND);
        device->SetPanelName(name);
        device->SetStatus(0);
        chrom.AddExtDev(device);
        return *device;
    }
    // A detector whose gas index k is served by regulators[k]; `notReady` lists the indexes out of tolerance.
    CDetector& Detector(uint16_t subtype, const std::string& name, std::initializer_list<int> notReady) {
        auto* detector = model_rig::Make<CDetector>(TYPE_DET, subtype);
        detector->SetPanelName(name);
        // All three gas indexes are wired, so only the indexes named in notReady differ from the
        // rest.
        for (uint8_t k = 0; k < 3; ++k) {
            detector->SetRegulator(k, &regulators[k]);
        }
        for (int k : notReady) {
            // A desired value of 10 is what puts the regulator out of tolerance here; nothing in
            // this helper sets it back to 0, so callers that reuse the regulators must reset them.
            regulators[k].GetGasChannel(0).SetDesired(10.0f);
        }
        chrom.AddDetector(detector);
        return *detector;
    }

    std::vector<std::string> Titles() {
        // The collector adds rows to node; clearing after reading keeps a second call from seeing
        // the first call's rows.
        MenuNotReadyCollect(&node, chrom, panel);
        std::vector<std::string> titles;
        for (uint8_t i = 0; i < node.GetChildCount(); ++i) {
            titles.emplace_back(node.GetChild(i)->GetTitle());
        }
        MenuClearChildren(&node);
        return titles;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    CChromatograph chrom;
    CPanel panel;
    CMenu2 node;
    // Shared by every detector the helper builds, so all detectors in one test see the same
    // tolerance state.
    CRegulator regulators[3];
};

TEST_F(MenuNotReadyCollectTest, OnlyElementsOfSwitchedOnChannelsAreListed) {
    Conditioner("Cond");
    // Marks a PC as connected, which keeps out the T488 row that the next test expects when no
    // connection is set.
    panel.Connections().SetConnected(1);
    EXPECT_TRUE(Titles().empty());
    SwitchOn();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T269"}));
}

TEST_F(MenuNotReadyCollectTest, WithoutAPcTheFirstRowSaysSoUnlessAChannelIsBlowing) {
    Conditioner("Cond");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T488"}));
    SwitchOn();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T488", "T269"}));
    // A blowing run drops the T488 row but leaves the conditioner's row.
    chrom.GetChannel(0).SetBlowingRun();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T269"}));
}

TEST_F(MenuNotReadyCollectTest, DetectorGasRowsFollowTheSubtypeTable) {
    panel.Connections().SetConnected(1);
    SwitchOn();
    // For a TCD only index 0 gives a row, so the first case, with index 1 alone out of tolerance,
    // expects none.
    const struct {
        uint16_t subtype;
        std::initializer_list<int> notReady;
        std::vector<std::string> rows;
    } cases[] = {
        {DET_TCD, {1}, {}},
        {DET_TCD, {0}, {"T71 TCD"}},
        {DET_ECD, {0, 1, 2}, {"T70 TCD"}},
        // No gas rows for this kind; its source (not reported here) is listed.
        {DET_HID, {0, 1, 2}, {"T235 T554 TCD"}},
        // A flame detector also lists its supply voltage, which no detector here reports.
        {DET_FID, {1, 2}, {"T68 TCD", "T69 TCD", "T235 T391 TCD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        // Every case starts with all regulators back in tolerance, since the previous case's
        // Detector call left its indexes at 10.
        for (CRegulator& regulator : regulators) {
            regulator.GetGasChannel(0).SetDesired(0.0f);
        }
        CDetector& detector = Detector(c.subtype, "TCD", c.notReady);
        EXPECT_EQ(Titles(), c.rows);
        // Removing the detector keeps the next case from listing this one's rows as well.
        chrom.RemoveDetector(&detector);
    }
}

// The rows a detector's own kind answers for: its lamp's start on a low supply, its photomultiplier supply, its
// flame, its filament. A bare detector of the same subtype has none of them.
TEST_F(MenuNotReadyCollectTest, KindRowsComeFromTheDetectorsOwnKind) {
    panel.Connections().SetConnected(1);
    SwitchOn();
    const auto pid = [](uint16_t subtype) -> CDetector* { return model_rig::Make<CPID>(TYPE_DET, subtype); };
    const auto pidLampOn = [](uint16_t subtype) -> CDetector* {
        auto* detector = model_rig::Make<CPID>(TYPE_DET, subtype);
        detector->SetStartPosition(1);
        return detector;
    };
    const auto tcd = [](uint16_t subtype) -> CDetector* {
        auto* detector = model_rig::Make<CDTP>(TYPE_DET, subtype);
        detector->SetSpiral(1);
        return detector;
    };
    // The unary plus on each lambda below turns it into a plain function pointer, the type the
    // make field holds; only captureless lambdas convert this way.
    const struct {
        uint16_t subtype;
        CDetector* (*make)(uint16_t);
        uint8_t flameControl;
        const char* row;
    } cases[] = {
        {DET_PID, +pidLampOn, 1, "T235 T391 D"},  // no supply voltage reported here
        {DET_FPD, +pid, 0, "T481 D"},             // the photomultiplier supply is off
        {DET_FID, +pid, 1, "T427 D"},             // neither lit nor being lit
        {DET_TCD, +tcd, 0, "T475 D"},             // the filament is set but its state is not reported on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        for (const bool ownKind : {true, false}) {
            // The same subtype is built once as its own kind and once as a bare CDetector; the row
            // must appear once for the first and not at all for the second.
            CDetector* detector = ownKind ? c.make(c.subtype) : model_rig::Make<CDetector>(TYPE_DET, c.subtype);
            detector->SetPanelName("D");
            detector->SetFlameControl(c.flameControl);
            chrom.AddDetector(detector);
            const std::vector<std::string> titles = Titles();
            // Counting rather than comparing the whole list lets other rows for the same detector
            // appear without failing the case.
            EXPECT_EQ(std::count(titles.begin(), titles.end(), c.row), ownKind ? 1 : 0) << "own kind " << ownKind;
            chrom.RemoveDetector(detector);
        }
    }
}

TEST_F(MenuNotReadyCollectTest, RowsAreCutToTheDisplayWidth) {
    panel.Connections().SetConnected(1);
    SwitchOn();
    Detector(DET_TCD, "Thermal conductivity 1", {0});
    // Rows are cut at 20 characters: "T71 " takes 4 and leaves 16 for the name, so "Thermal
    // conductivity 1" ends at "conducti".
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T71 Thermal conducti"}));
}

TEST_F(MenuNotReadyCollectTest, ANotReadyConditionerAddsItsTemperatureValue) {
    panel.Connections().SetConnected(1);
    SwitchOn();
    CConditioner& conditioner = Conditioner("Cond");
    // Called directly rather than through Titles() so the row's other fields can be read before
    // the node is cleared.
    MenuNotReadyCollect(&node, chrom, panel);
    ASSERT_EQ(node.GetChildCount(), 1);
    CMenu2* row = node.GetChild(0);
    EXPECT_STREQ(row->GetTitle(), "T269");
    EXPECT_EQ(row->GetClass(), 0);
    EXPECT_EQ(row->GetNumber(), static_cast<int32_t>(conditioner.GetUniqueNumber()));
    // Besides its title, the row carries the conditioner's unique number and parameter 1032 as an
    // editable number value.
    EXPECT_EQ(row->GetParam(), 1032);
    EXPECT_EQ(row->HasValue(), 1);
    EXPECT_EQ(row->IsEditable(), 1);
    EXPECT_EQ(row->GetKind(), MENU_KIND_NUMBER);
    MenuClearChildren(&node);

    // With status 0x10 the conditioner no longer counts as not ready, and the list is empty.
    conditioner.SetStatus(0x10);
    EXPECT_TRUE(Titles().empty());
}

}  // namespace menu_not_ready_test
