/*
 * Drives MenuShow on the simulated four-row, twenty-column panel and checks what reaches the bus
 * and the console. The fixture hooks the bus, loads the empty-node text and titles the node. Show
 * clears earlier transfers before each drawing, so Writes lists only that drawing's writes, each
 * as its address (row × 32 + column) and text. The cases cover sending only the changed tail of a
 * row, title centring, wrapping from the top child, value layout in view, edit and choice forms,
 * the message for an out-of-range choice, and the full redraw after a failed write.
 */
#include "ui/MenuShow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/LanguageFiles.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimI2CBus.h"
#include "ui/I2CPanel.h"
#include "ui/Menu2.h"

namespace menu_show_test {

using platform::sim::SimI2CBus;

// The mark ends the cursor's row, in column 19.
const std::string kMark(1, kMenuCursorMark);

class MenuShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPanelI2CBus(&bus);
        LoadLanguageText(UnitLanguageTable(), "[STRINGS]\n36=No entries\n");
        node.SetTitle("Menu");
    }
    void TearDown() override {
        MenuClearChildren(&node);
        SetPanelI2CBus(nullptr);
    }

    CMenu2* Add(const std::string& title) {
        CMenu2* child = node.AddChild(std::make_unique<CMenu2>());
        child->SetTitle(title);
        return child;
    }
    std::string Row(int row) const {
        const auto snapshot = bus.Snapshot();
        const auto& bytes = snapshot.rows[static_cast<size_t>(row)];
        return {bytes.begin(), bytes.end()};
    }
    // Each write as (display address, text).
    std::vector<std::pair<int, std::string>> Writes() const {
        std::vector<std::pair<int, std::string>> writes;
        for (const SimI2CBus::Transfer& t : bus.Transfers()) {
            if (t.slave == SimI2CBus::kDisplaySlave && t.bytes.size() >= 4) {
                writes.emplace_back(t.bytes[1], std::string(t.bytes.begin() + 2, t.bytes.end() - 2));
            }
        }
        return writes;
    }
    void Show(uint8_t editing = 0, const char* edit = "") {
        bus.ClearTransfers();
        MenuShow(display, &node, editing, edit);
    }

    platform::sim::CaptureConsole console;
    SimI2CBus bus;
    MenuDisplay display;
    CMenu2 node;
};

TEST_F(MenuShowTest, TheSameStateTwiceSendsNothingTheSecondTime) {
    Add("Temp")->SetValueText("120");
    Add("Flow");
    Show();
    // The first drawing writes each of the four rows once; the identical second one sends nothing.
    EXPECT_EQ(Writes().size(), 4u);
    Show();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(MenuShowTest, AChangedLastDigitSendsItsRowFromThatColumn) {
    Add("A")->SetValueText("1");
    CMenu2* value = Add("Temp");
    value->SetHasValue(1);
    value->SetValueText("120");
    Add("C");
    Show();
    value->SetValueText("121");
    Show();
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // Address 2 × 32 + 18 is row 2, column 18. The write starts at the first changed column and
    // runs to the row's end: the new digit and the blank where no cursor mark stands.
    EXPECT_EQ(writes[0].first, 2 * 32 + 18);
    EXPECT_EQ(writes[0].second, "1 ");
    EXPECT_EQ(Row(2), "Temp" + std::string(12, ' ') + "121 ");
}

TEST_F(MenuShowTest, TitlesAreCentred) {
    struct Case {
        std::string title;
        std::string row;
    };
    // "X" leaves 19 spaces, 9 on the left and 10 on the right, so an odd extra space goes right. A
    // 19-character title gets 0 on the left and 1 on the right.
    for (const Case& c : {Case{"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
                          Case{"X", std::string(9, ' ') + "X" + std::string(10, ' ')},
                          Case{"Menu", std::string(8, ' ') + "Menu" + std::string(8, ' ')},
                          Case{"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS "}}) {
        node.SetTitle(c.title);
        Show();
        EXPECT_EQ(Row(0), c.row);
    }
    // With the flag set, the alt title is centred instead: 8 spaces, "Alt", then 9.
    node.SetAltTitle("Alt");
    node.SetUseAltTitle(1);
    Show();
    EXPECT_EQ(Row(0), std::string(8, ' ') + "Alt" + std::string(9, ' '));
}

TEST_F(MenuShowTest, RowsStartAtTopAndWrap) {
    Add("zero");
    Add("one");
    // With top 1, row 1 shows child 1 and row 2 wraps to child 0. Row 3 stays blank because each
    // child is shown only once.
    node.SetTop(1);
    node.SetCursorRow(2);
    Show();
    EXPECT_EQ(Row(1), "one" + std::string(17, ' '));
    EXPECT_EQ(Row(2), "zero" + std::string(15, ' ') + kMark);
    EXPECT_EQ(Row(3), std::string(20, ' '));
}

TEST_F(MenuShowTest, AnEmptyNodeShowsTheEmptyText) {
    // The empty text stands in row 1 without a cursor mark, even though the cursor row is 1.
    node.SetCursorRow(1);
    Show();
    EXPECT_EQ(Row(1), "No entries" + std::string(10, ' '));
    EXPECT_EQ(Row(2), std::string(20, ' '));
    EXPECT_EQ(Row(3), std::string(20, ' '));
}

TEST_F(MenuShowTest, ValuesEndInColumnEighteenInEveryForm) {
    CMenu2* pair = Add("Temp");
    pair->SetHasValue(1);
    pair->SetHasValue2(1);
    pair->SetValueText("120");
    pair->SetValue2Text("118");
    CMenu2* view = Add("View");
    view->SetHasValue2(1);
    view->SetValue2Text("7.5");
    CMenu2* choice = Add("Mode");
    choice->SetKind(MENU_KIND_CHOICE);
    choice->SetHasValue(1);
    for (const char* text : {"off", "on", "auto"}) {
        choice->AddCase(text);
    }
    choice->SetCaseValue(2);

    Show();
    // 4 + 8 + 7 = 19 characters: "120/118" ends in column 18 and the mark takes column 19.
    EXPECT_EQ(Row(1), "Temp" + std::string(8, ' ') + "120/118" + kMark);
    EXPECT_EQ(Row(2), "View" + std::string(12, ' ') + "7.5 ");
    // Case value 2 picks the third case, "auto", counting from zero.
    EXPECT_EQ(Row(3), "Mode" + std::string(11, ' ') + "auto ");

    // Typing into the first value: the second value, a slash, the typed text.
    Show(1, "12");
    // 4 + 9 + "118/12" = 19, so the typed text also ends in column 18.
    EXPECT_EQ(Row(1), "Temp" + std::string(9, ' ') + "118/12" + kMark);

    // Stepping the choice: the edit text's first byte is the choice shown.
    node.SetCursorRow(3);
    // The byte 1 shows case 1, "on", and the cursor on row 3 adds the mark there.
    const char stepped[2] = {1, 0};
    Show(1, stepped);
    EXPECT_EQ(Row(3), "Mode" + std::string(13, ' ') + "on" + kMark);
    EXPECT_TRUE(console.Lines().empty());
}

TEST_F(MenuShowTest, AChoiceOutOfRangeIsSaidAndShowsTheFirstChoice) {
    CMenu2* choice = Add("Mode");
    choice->SetKind(MENU_KIND_CHOICE);
    choice->SetHasValue(1);
    for (const char* text : {"off", "on", "auto"}) {
        choice->AddCase(text);
    }
    // A case value equal to the case count (3 of 3) is out of range; it logs two lines and shows
    // case 0.
    choice->SetCaseValue(3);
    Show();
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"ERROR: CMenu: CaseValue too much", "2 CaseCount = 3 3"}));
    EXPECT_EQ(Row(1), "Mode" + std::string(12, ' ') + "off" + kMark);

    console.Clear();
    // An edit byte past the cases (5 of 3) logs the same pair of lines.
    const char edit[2] = {5, 0};
    Show(1, edit);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"ERROR: CMenu: CaseValue too much", "1 CaseCount = 5 3"}));

    // Without choices there is nothing to show.
    auto* bare = Add("Bare");
    bare->SetKind(MENU_KIND_CHOICE);
    bare->SetHasValue(1);
    Show();
    EXPECT_EQ(Row(2), "Bare" + std::string(16, ' '));
}

TEST_F(MenuShowTest, AfterAFailedWriteTheNextDrawingSendsAllFourRows) {
    Add("Temp")->SetValueText("1");
    Show();
    bus.SetMissing(true);
    node.GetChild(0)->SetTitle("Tamp");
    Show();
    EXPECT_EQ(display.forceRedraw, 1);
    bus.SetMissing(false);
    Show();
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 4u);
    // The recovery drawing sends all four rows from column 0, 20 bytes each, though only row 1
    // changed. The drawing after that sends nothing again.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(writes[static_cast<size_t>(r)].first, 32 * r);
        EXPECT_EQ(writes[static_cast<size_t>(r)].second.size(), 20u);
    }
    EXPECT_EQ(display.forceRedraw, 0);
    EXPECT_EQ(Row(1).substr(0, 4), "Tamp");
    Show();
    EXPECT_TRUE(Writes().empty());
}

// A list screen whose drawing failed must also set the flag, so its rows are sent in full on the
// next drawing.
TEST_F(MenuShowTest, AFailedListScreenStillForcesTheNextDrawing) {
    node.SetKind(MENU_KIND_LIST);
    Add("first");
    Add("second");
    bus.SetMissing(true);
    Show();
    bus.SetMissing(false);
    EXPECT_EQ(display.forceRedraw, 1);
    Show();
    EXPECT_EQ(Writes().size(), 4u);
    EXPECT_EQ(Row(1), "first" + std::string(15, ' '));
    EXPECT_EQ(Row(2), "second" + std::string(14, ' '));
    EXPECT_EQ(Row(3), std::string(20, ' '));
    EXPECT_EQ(display.forceRedraw, 0);
}

TEST_F(MenuShowTest, TwoFullValuesShowTheLastNineteenCharactersOfTheJoinedText) {
    CMenu2* pair = Add("Pair");
    pair->SetHasValue(1);
    pair->SetHasValue2(1);
    pair->SetValueText("ABCDEFGHIJKLMNOPQRST");
    pair->SetValue2Text("abcdefghijklmnopqrst");
    node.SetCursorRow(2);
    Show();
    // The joined text is longer than a row, so only its last 19 characters are shown and the title
    // is pushed out entirely. There is no mark, since the cursor is on row 2.
    EXPECT_EQ(Row(1), std::string("bcdefghijklmnopqrst") + " ");
    EXPECT_EQ(bus.Snapshot().layoutFaults, 0u);
}

TEST_F(MenuShowTest, AnUnchangedTitleStillLetsTheRowsBelowChange) {
    CMenu2* child = Add("Temp");
    Show();
    child->SetTitle("Pres");
    Show();
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // Only row 1 (address 32) is sent; the title in row 0 was not re-sent.
    EXPECT_EQ(writes[0].first, 32);
}

}  // namespace menu_show_test
