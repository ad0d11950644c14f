/*
 * Checks the helpers that title and build element rows: gas titles picked by a channel's kind and
 * per-slot mode, the read-only view row MenuGasViewRow adds under a parent, and which unique
 * number MenuElementNumber reads from a detector. SetUp loads the texts these helpers look up, and
 * TearDown frees the rows added under root.
 */
#include "ui/MenuElementRows.h"

#include <gtest/gtest.h>

#include <string>

#include "files/LanguageFiles.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "ui/Menu2.h"

namespace menu_element_rows_test {

class MenuElementRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // List 358 holds the flow-mode titles in mode order, so mode 1 reads entry 1, "Flow
        // speed".
        LoadLanguageText(UnitLanguageTable(),
            "[STRINGS]\n354=Pressure\n7301=Flow fixed\n7302=Flow speed\n7303=Flow split\n"
            "[STRING_LISTS]\n358=7301;7302;7303;\n");
        root.SetParent(&root);
    }
    void TearDown() override { MenuClearChildren(&root); }

    CMenu2 root;
};

TEST_F(MenuElementRowsTest, GasTitleFollowsTheModeOfTheAskedSlot) {
    CRegulator regulator;
    regulator.SetChannelCount(1);
    CGasChannel& channel = regulator.GetGasChannel(0);
    channel.SetKind(1);  // flow-controlling
    // Modes are kept per slot: slot 0 gets mode 1 and slot 5 mode 2, and each title follows only
    // its own slot.
    channel.SetMode(0, 1);
    channel.SetMode(5, 2);
    EXPECT_EQ(MenuGasRowTitle(channel, 0), "Flow speed");
    EXPECT_EQ(MenuGasRowTitle(channel, 5), "Flow split");
    // With one channel, the regulator-level call returns the same title as that channel's slot.
    EXPECT_EQ(MenuRegulatorGasTitle(regulator, 5), "Flow split");

    channel.SetKind(0);  // pressure: the mode does not matter
    EXPECT_EQ(MenuGasRowTitle(channel, 5), "Pressure");
    EXPECT_EQ(MenuRegulatorGasTitle(regulator, 0), "Pressure");
}

TEST_F(MenuElementRowsTest, GasViewRowIsAReadOnlyPairOnTheChannel) {
    CRegulator regulator;
    CGasChannel& channel = regulator.GetGasChannel(0);
    channel.SetUniqueNumber(41);
    // The row binds the channel's number 41, with codes 692 and 691 as its two shown values, and
    // cannot be edited.
    CMenu2* row = MenuGasViewRow(&root, "Gas", channel);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(row->GetClass(), 0);
    EXPECT_EQ(row->GetNumber(), 41);
    EXPECT_EQ(row->GetParam(), 692);
    EXPECT_EQ(row->GetParam2(), 691);
    EXPECT_EQ(row->HasValue(), 1);
    EXPECT_EQ(row->HasValue2(), 1);
    EXPECT_EQ(row->IsEditable(), 0);
    EXPECT_STREQ(row->GetTitle(), "Gas");
}

TEST_F(MenuElementRowsTest, RowsBindTheElementsOwnNumberNotTheBoards) {
    CDetector detector;
    // The cast sets the number held by the CElement base; the detector's own setter stores
    // another, and MenuElementNumber returns the base's 12.
    static_cast<CElement&>(detector).SetUniqueNumber(12);
    detector.SetUniqueNumber(900);  // the carrying board's number
    EXPECT_EQ(MenuElementNumber(detector), 12);
}

}  // namespace menu_element_rows_test
