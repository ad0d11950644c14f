// The front panel at start-up on the whole simulated unit: the menu tree is built from the model, the
// board-list screen is shown when the boards differ from the stored list, and what the keyboard thread draws
// (redraw, then the renderer) reaches the simulated display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/MainRoutine.h"
#include "control/SimUnitRig.h"
#include "model/Channel.h"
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
        EXPECT_EQ(parts.panel.IsDeviceListChanged(), 1);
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
    // The channel's stage, fetched from the model by the redraw.
    std::string stage;
    parts.panel.GetParametr(0, parts.chrom.GetChannel(0).GetUniqueNumber(), 570, 0, stage, 0);
    EXPECT_EQ(std::string(nameRow->GetValue2Text()), stage.substr(0, 20));
    EXPECT_NE(DisplayRow(1).find(nameRow->GetValue2Text()), std::string::npos);
    EXPECT_EQ(DisplayRow(2).rfind(root->GetChild(1)->GetTitle(), 0), 0u);
}

}  // namespace menu_start_up_test
