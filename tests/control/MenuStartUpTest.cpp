// The front panel at start-up on the whole simulated unit: the menu tree is built from the model, the
// board-list screen is shown when the boards differ from the stored list, and what a keyboard cycle draws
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
#include "ui/MenuBuilder.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuScreens.h"
#include "ui/MenuShow.h"

namespace menu_start_up_test {

class MenuStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        unit = std::make_unique<simunit::SimUnitRig>();
        ASSERT_TRUE(unit->Start());
        ASSERT_TRUE(unit->DriveUntil("CKeyBoard: MenuBuilder: MenuBuild Compeleted\n", 120));
    }
    void TearDown() override { unit->Stop(); }

    // One keyboard cycle's drawing, with the model held as the keyboard thread holds it.
    static void Cycle(CKeyBoard& keyboard, CMenu2*& current, UnitRig& parts) {
        MenuRedraw(keyboard.GetMenuRoot(), current, current, parts.chrom, parts.panel);
        MenuShow(current, 0, "");
    }
    std::string DisplayRow(int row) {
        const auto state = unit->Platform().SimulatedI2C().Snapshot();
        return std::string(state.rows[row].begin(), state.rows[row].end());
    }

    std::unique_ptr<simunit::SimUnitRig> unit;
};

TEST_F(MenuStartUpTest, NewBoardsAreListedForTwoHundredCyclesThenTheRootMenuShowsTheChannels) {
    const auto model = unit->TakeModel();
    ASSERT_TRUE(model.owns_lock());
    UnitRig& parts = unit->Unit();
    CKeyBoard& keyboard = *unit->Routine().GetKeyBoard();
    CMenu2* root = keyboard.GetMenuRoot();
    ASSERT_EQ(root, parts.panel.GetMenu());
    const uint16_t channels = parts.chrom.GetChannelsCount();
    ASSERT_GE(channels, 1);
    EXPECT_EQ(root->GetChild(static_cast<uint8_t>(2 * channels)), menuMethods);

    // A fresh data directory has no stored board list: every board is new.
    EXPECT_EQ(parts.panel.IsDeviceListChanged(), 1);
    CMenu2* current = keyboard.GetCurrMenu();
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    ASSERT_EQ(current->GetParent(), root);
    ASSERT_GE(current->GetChildCount(), 1);
    EXPECT_EQ(std::string(current->GetChild(0)->GetTitle()).rfind("++", 0), 0u);
    EXPECT_EQ(listCountdown, 200);

    for (int cycle = 0; cycle < 199; ++cycle) {
        Cycle(keyboard, current, parts);
    }
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    EXPECT_NE(DisplayRow(1).find("++"), std::string::npos);
    Cycle(keyboard, current, parts);
    ASSERT_EQ(current, root);

    EXPECT_NE(DisplayRow(0).find(root->GetTitle()), std::string::npos);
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
