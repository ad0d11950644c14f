// Random trees, cursor positions and edits drawn over and over: whatever is drawn, the display ends up as
// the renderer believes it is, and no write leaves its row.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "files/LanguageFiles.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimI2CBus.h"
#include "ui/I2CPanel.h"
#include "ui/Menu2.h"
#include "ui/MenuShow.h"

namespace menu_show_property_test {

using platform::sim::SimI2CBus;

// The fixed seed draws the same trees on every run, so the "tree N" in a failure message names the
// same case each time.
constexpr uint32_t kSeed = 20261213;
constexpr int kTrees = 300;
// 300 trees of 12 drawings each gives 3600 drawings; the final check needs more than 1800 of them
// compared.
constexpr int kDrawsPerTree = 12;

// Every value comes from the one generator held by reference, so the order of calls to Fill,
// Change, Move and the test's own Pick fixes the whole sequence.
class RandomMenu {
public:
    explicit RandomMenu(std::mt19937& random) : random_(random) {}

    // Both bounds are inclusive, so Pick(0, 3) == 0 holds about one time in four.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Display bytes: printable ASCII and the upper half of the code page (never the NUL that ends a text).
    std::string Text(int maxLength) {
        // The length runs from 0 to maxLength inclusive, so empty texts are drawn too.
        std::string text(static_cast<size_t>(Pick(0, maxLength)), ' ');
        for (char& c : text) {
            c = static_cast<char>(Pick(0, 3) == 0 ? Pick(0x80, 0xFF) : Pick(0x20, 0x7E));
        }
        return text;
    }

    // The node's own kind is a list about one time in ten; it gets up to seven children, each
    // titled and changed, then a random top and cursor.
    void Fill(CMenu2& node) {
        node.SetTitle(Text(25));
        node.SetAltTitle(Text(25));
        node.SetUseAltTitle(static_cast<uint8_t>(Pick(0, 3) == 0));
        node.SetKind(Pick(0, 9) == 0 ? MENU_KIND_LIST : MENU_KIND_NUMBER);
        const int children = Pick(0, 7);
        for (int i = 0; i < children; ++i) {
            CMenu2* child = node.AddChild(std::make_unique<CMenu2>());
            child->SetTitle(Text(25));
            Change(*child);
        }
        Move(node);
    }

    // New values, flags and choices of one child.
    void Change(CMenu2& child) {
        child.SetValueText(Text(25));
        child.SetValue2Text(Text(25));
        child.SetHasValue(static_cast<uint8_t>(Pick(0, 1)));
        child.SetHasValue2(static_cast<uint8_t>(Pick(0, 1)));
        child.SetKind(Pick(0, 2) == 0 ? MENU_KIND_CHOICE : MENU_KIND_NUMBER);
        // Cases are added only to a child that has none, so a child made a choice again by a later
        // Change keeps its earlier cases instead of piling up more. Zero cases can be drawn.
        if (child.GetKind() == MENU_KIND_CHOICE && child.GetCaseCount() == 0) {
            const int cases = Pick(0, 4);
            for (int i = 0; i < cases; ++i) {
                child.AddCase(Text(22));
            }
        }
        // A case value of 0..5 can pass the at most four cases, so out-of-range choices are drawn
        // as well.
        child.SetCaseValue(static_cast<uint8_t>(Pick(0, 5)));
    }

    void Move(CMenu2& node) {
        // Top takes any byte, whatever the child count; the cursor row is one of rows 1..3 below
        // the title.
        node.SetTop(static_cast<uint8_t>(Pick(0, 255)));
        node.SetCursorRow(static_cast<uint8_t>(Pick(1, 3)));
    }

private:
    std::mt19937& random_;
};

TEST(MenuShowProperty, TheDisplayAlwaysMatchesTheShadowAndWritesStayInTheirRows) {
    platform::sim::CaptureConsole console;
    // Text 36 is what the renderer shows on a node without children.
    LoadLanguageText(UnitLanguageTable(), "[STRINGS]\n36=Nothing here\n");
    SimI2CBus bus;
    SetPanelI2CBus(&bus);
    // One display serves all trees, so each drawing is compared against a shadow left by earlier,
    // unrelated trees.
    MenuDisplay display;
    std::mt19937 random(kSeed);
    RandomMenu make(random);
    int checked = 0;
    for (int tree = 0; tree < kTrees; ++tree) {
        CMenu2 node;
        make.Fill(node);
        for (int draw = 0; draw < kDrawsPerTree; ++draw) {
            // One draw in four moves the cursor and one changes a random child. The other half
            // leave the tree unchanged, so identical states are redrawn.
            switch (make.Pick(0, 3)) {
                case 0: make.Move(node); break;
                case 1:
                    if (node.GetChildCount() > 0) {
                        make.Change(*node.GetChild(static_cast<uint8_t>(make.Pick(0, node.GetChildCount() - 1))));
                    }
                    break;
                default: break;
            }
            const bool failing = make.Pick(0, 11) == 0;
            bus.SetMissing(failing);
            // About one drawing in three is in edit mode.
            const uint8_t editing = static_cast<uint8_t>(make.Pick(0, 2) == 0);
            std::string edit = make.Text(25);
            if (!edit.empty() && make.Pick(0, 1) == 0) {
                // The stepped byte runs 1..6, never 0, so the text never becomes empty, and it can
                // pass the child's case count.
                edit[0] = static_cast<char>(make.Pick(1, 6));  // a stepped choice number
            }
            bus.ClearTransfers();
            console.Take();
            MenuShow(display, &node, editing, edit.c_str());
            for (const SimI2CBus::Transfer& t : bus.Transfers()) {
                ASSERT_GE(t.bytes.size(), 4u);
                // Byte 1 is the address, row × 32 + column, and 4 bytes frame the text. Address 82
                // with a 2-byte text is row 2, column 18, ending at column 20.
                const size_t column = t.bytes[1] % 32;
                const size_t length = t.bytes.size() - 4;
                ASSERT_LT(t.bytes[1] / 32, 4) << "tree " << tree;
                ASSERT_LE(column + length, 20u) << "tree " << tree;
            }
            if (failing) {
                // A drawing that had something to send met the missing display and forces the next one.
                EXPECT_EQ(display.forceRedraw, console.Contains("ShowDisplay: Error opening") ? 1 : 0);
                continue;
            }
            ASSERT_EQ(display.forceRedraw, 0);
            const SimI2CBus::State state = bus.Snapshot();
            // Each simulated row must equal its 20-byte slice of the shadow, starting at 20 × r.
            for (int r = 0; r < 4; ++r) {
                const std::string shown(state.rows[static_cast<size_t>(r)].begin(),
                                        state.rows[static_cast<size_t>(r)].end());
                ASSERT_EQ(shown, std::string(display.shadow.data() + 20 * r, 20)) << "tree " << tree << " row " << r;
            }
            ++checked;
        }
        MenuClearChildren(&node);
    }
    // Layout faults are counted over every drawing and every tree.
    EXPECT_EQ(bus.Snapshot().layoutFaults, 0u);
    // With one drawing in twelve failing, about 3300 are expected to be compared.
    EXPECT_GT(checked, kTrees * kDrawsPerTree / 2);
    SetPanelI2CBus(nullptr);
}

}  // namespace menu_show_property_test
