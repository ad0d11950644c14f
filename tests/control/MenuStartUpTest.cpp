// The front panel at start-up on the whole simulated unit: the menu tree is built from the model, the
// board-list screen is shown when the boards differ from the stored list, and what the keyboard thread draws
// (redraw, then the renderer) reaches the simulated display; the root menu's channel row follows the channel
// through a whole analysis.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "control/MainRoutine.h"
#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "model/Channel.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "platform/sim/SimPlatform.h"
#include "ui/KeyBoard.h"
#include "ui/Menu2.h"
#include "ui/MenuTree.h"

namespace menu_start_up_test {

class MenuStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        unit = std::make_unique<simunit::SimUnitRig>();
        ASSERT_TRUE(unit->Start());
        ASSERT_TRUE(unit->DriveUntil("CKeyBoard: MenuBuilder: MenuBuild Compeleted\n", 120));
    }
    void TearDown() override { unit->Stop(); }

    std::string DisplayRow(int row) {
        const auto state = unit->Platform().SimulatedI2C().Snapshot();
        return std::string(state.rows[row].begin(), state.rows[row].end());
    }

    std::unique_ptr<simunit::SimUnitRig> unit;
};

TEST_F(MenuStartUpTest, NewBoardsAreListedForTwoHundredCyclesThenTheRootMenuShowsTheChannels) {
    UnitRig& parts = unit->Unit();
    CKeyBoard& keyboard = *unit->Routine().GetKeyBoard();
    CMenu2* root = nullptr;
    uint64_t listShownAt = 0;
    int countdownAtFirstLook = 0;
    {
        const auto model = unit->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        root = keyboard.GetMenuRoot();
        ASSERT_EQ(parts.panel.GetMenu(), &keyboard.Menu());
        ASSERT_EQ(root, &keyboard.Menu().Root());
        const uint16_t channels = parts.chrom.GetChannelsCount();
        ASSERT_GE(channels, 1);
        EXPECT_EQ(root->GetChild(static_cast<uint8_t>(2 * channels)), keyboard.Menu().menuMethods);

        // A fresh data directory has no stored board list: every board is new.
        EXPECT_EQ(parts.panel.Status().IsDeviceListChanged(), 1);
        CMenu2* current = keyboard.GetCurrMenu();
        ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
        ASSERT_EQ(current->GetParent(), root);
        ASSERT_GE(current->GetChildCount(), 1);
        EXPECT_EQ(std::string(current->GetChild(0)->GetTitle()).rfind("++", 0), 0u);
        // The keyboard thread counts it down, one a 100 ms cycle, from 200.
        countdownAtFirstLook = keyboard.Menu().listCountdown;
        EXPECT_LE(countdownAtFirstLook, 200);
        EXPECT_GT(countdownAtFirstLook, 190);
        listShownAt = unit->Clock().Now();
    }
    ASSERT_TRUE(unit->RunUntil([&] { return DisplayRow(1).find("++") != std::string::npos; }, 2));
    ASSERT_TRUE(unit->RunUntil([&] { return keyboard.GetCurrMenu() == root; }, 30));
    // Not before its 200 cycles have passed (less the few already counted at the first look).
    EXPECT_GE(unit->Clock().Now() - listShownAt, static_cast<uint64_t>(countdownAtFirstLook - 10) * 100000);
    // The next cycle draws the root menu.
    ASSERT_TRUE(unit->RunUntil([&] { return DisplayRow(0).find(root->GetTitle()) != std::string::npos; }, 2));

    const auto model = unit->TakeModel();
    ASSERT_TRUE(model.owns_lock());
    CMenu2* nameRow = root->GetChild(0);
    EXPECT_EQ(DisplayRow(1).rfind(nameRow->GetTitle(), 0), 0u);
    // The channel's stage, its text fetched from the model by the redraw.
    std::string stage;
    Utf8ToDisplayString(stage, GetLangString(kLangStageNames, parts.chrom.GetChannel(0).GetDisplayStage()).c_str());
    stage.pop_back();
    ASSERT_FALSE(stage.empty());
    EXPECT_EQ(std::string(nameRow->GetValue2Text()), stage);
    EXPECT_NE(DisplayRow(1).find(stage), std::string::npos);
    EXPECT_EQ(DisplayRow(2).rfind(root->GetChild(1)->GetTitle(), 0), 0u);
}

// One look at the unit after a step: the channel's stage, and the root menu's first row when the root was
// shown from its top (else empty).
struct StageRowSample {
    uint8_t stage;
    std::string row;
};

// The channel's first row as the renderer composes it: its name at the left, the stage's text ending in the
// column before the cursor mark.
std::string ChannelRow(const std::string& title, uint8_t stage) {
    std::string text;
    Utf8ToDisplayString(text, GetLangString(kLangStageNames, stage).c_str());
    text.pop_back();
    std::string row(19, ' ');
    row.replace(0, title.size(), title);
    row.replace(row.size() - text.size(), text.size(), text);
    return row;
}

TEST_F(MenuStartUpTest, TheChannelRowShowsEachStageThroughAWholeAnalysis) {
    UnitRig& parts = unit->Unit();
    CKeyBoard& keyboard = *unit->Routine().GetKeyBoard();
    CChromatograph& chrom = parts.chrom;
    CChannel& channel = chrom.GetChannel(0);
    CDetector* fid = nullptr;
    CThermostat* column = nullptr;
    std::string title;
    {
        const auto model = unit->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_EQ(test_method::WriteTestMethod(chrom, parts.panel), "");
        fid = chrom.GetDetectorByBoardUniqueNumber(test_method::kFid);
        column = chrom.GetColumnSingleTherm()->GetThermostat();
        ASSERT_NE(fid, nullptr);
        title = keyboard.GetMenuRoot()->GetChild(0)->GetTitle();
    }
    // Every step of the run.
    std::vector<StageRowSample> samples;
    unit->SetStepHook([&] {
        const auto model = unit->TakeModel();
        if (!model.owns_lock()) {
            return;
        }
        CMenu2* root = keyboard.GetMenuRoot();
        const bool shown = keyboard.GetCurrMenu() == root && root->GetTop() == 0;
        samples.push_back({channel.GetDisplayStage(), shown ? DisplayRow(1).substr(0, 19) : std::string()});
    });
    // The run as a PC runs it: heated, the flame lit, started twice (the first start prelaunches), analysed.
    ASSERT_TRUE(unit->ChannelCommandFromFirstPc(test_method::kRunMethod));
    ASSERT_TRUE(unit->RunUntil([&] { return fid->GetCurrentValue() > 0.0f; }, 10));
    {
        const auto model = unit->TakeModel();
        ASSERT_TRUE(model.owns_lock());
        fid->SaveSignalLevel();
    }
    ASSERT_TRUE(unit->RunUntil(
        [&] { return fid->GetThermostat()->GetTemperature() >= 249.0f && column->GetTemperature() >= 59.0f; }, 600));
    ASSERT_TRUE(unit->RunUntil([&] { return static_cast<CPID*>(fid)->IsFlameOn(); }, 1200));
    ASSERT_TRUE(unit->RunUntil([&] { return channel.GetStage() == STAGE_WAIT_START; }, 120));
    ASSERT_TRUE(unit->ChannelCommandFromFirstPc(test_method::kStart));
    ASSERT_TRUE(unit->RunUntil([&] { return channel.GetStage() == STAGE_READY; }, 120));
    ASSERT_TRUE(unit->ChannelCommandFromFirstPc(test_method::kStart));
    ASSERT_TRUE(unit->RunUntil([&] { return channel.GetStage() == STAGE_ANALYSIS; }, 1));
    ASSERT_TRUE(unit->RunUntil([&] { return channel.GetStage() != STAGE_ANALYSIS; }, 90));
    // And on into the stage after the analysis.
    unit->Step(3000000);
    unit->SetStepHook({});

    std::set<uint8_t> stages;
    for (const StageRowSample& sample : samples) {
        if (!sample.row.empty()) {
            stages.insert(sample.stage);
        }
    }
    // Waiting for the start shows the channel's own message screen instead of the root menu.
    for (const uint8_t stage : {STAGE_PREPARATION, STAGE_BURNING, STAGE_READY, STAGE_ANALYSIS, STAGE_BLOWING}) {
        EXPECT_EQ(stages.count(stage), 1u) << "stage " << int{stage} << " never shown";
    }
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].row.empty()) {
            continue;
        }
        // A stage changed since the keyboard's last pass shows at its next, a step later.
        const std::string now = ChannelRow(title, samples[i].stage);
        const std::string before = ChannelRow(title, samples[i - 1].stage);
        if (samples[i].row != now && samples[i].row != before) {
            ADD_FAILURE() << "step " << i << " in stage " << int{samples[i].stage} << " shows '"
                          << DisplayToUtf8(samples[i].row) << "', not '" << DisplayToUtf8(now) << "'";
            break;
        }
    }
}

}  // namespace menu_start_up_test
