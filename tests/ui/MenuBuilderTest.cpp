/*
 * Tests MenuBuilder, MenuApplyChanges and the node helpers of the menu tree against a panel wired
 * to a chromatograph, clock and tree that the fixture owns. Each test builds through MenuBuilder,
 * then walks the resulting nodes with GetChild and Subtree. It checks titles, bindings (class,
 * number, parameter codes) and the pointers MenuTree keeps to named nodes. Rebuild tests change
 * the channel count or the displayed node between passes, to check that nodes are replaced rather
 * than appended and that the tree's pointers follow. The last two tests drive MenuTopAdjust and
 * MenuCursorToElement on hand-built nodes.
 */
#include "ui/MenuBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "files/LanguageFiles.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "ui/Menu2.h"
#include "ui/MenuRebuild.h"
#include "ui/MenuTree.h"

namespace menu_builder_test {

// SetUp reloads the texts and rewires the panel before every test, so no test depends on what an
// earlier one built.
class MenuBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loads the titles the builder looks up by text number. The entries of string list 347
        // give the text a channel's name row shows for its stage, and only three of its ten
        // entries carry text here.
        LoadLanguageText(UnitLanguageTable(),
            "[STRINGS]\n18=Thermostats\n19=Gases\n23=Load method\n24=Save\n25=Current method\n37=Taps\n"
            "38=Vaporizers\n40=Stage\n45=Elements\n47=Detectors\n49=Periphery\n50=Signals\n77=Configuration\n"
            "78=New method\n86=Cooling\n124=Methods\n146=Boards\n153=Settings\n186=Service\n212=Info\n"
            "224=More info\n34700=Off\n34701=Preparation\n34709=Analysis\n"
            "[STRING_LISTS]\n347=34700;34701;34702;34703;34704;34705;34706;34707;34708;34709;\n");
        // Points the panel at the fixture's model, clock and tree, which the builder and
        // GetParametr in Shown reach through the panel; this runs before each test body, so every
        // build sees this wiring.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &clock;
        panel.Wiring().menu = &tree;
    }

    // What the redraw shows as a row's second value: the panel's answer for the row's binding.
    std::string Shown(CMenu2* row) {
        std::string text;
        GetParametr(panel, static_cast<uint32_t>(row->GetClass()), static_cast<uint32_t>(row->GetNumber()),
                          static_cast<uint32_t>(row->GetParam2()), static_cast<uint32_t>(row->GetSub2()), text, 0);
        return text;
    }

    // Every node under `node`, depth first.
    static void Collect(CMenu2* node, std::vector<CMenu2*>& out) {
        // Pre-order: each child is pushed before its own children, so a parent precedes its
        // subtree in the result. The index is uint8_t to match GetChildCount.
        for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
            CMenu2* child = node->GetChild(i);
            out.push_back(child);
            Collect(child, out);
        }
    }
    // Returns the descendants only; the starting node is not included, so Subtree(&root) counts
    // every node but the root itself.
    static std::vector<CMenu2*> Subtree(CMenu2* node) {
        std::vector<CMenu2*> out;
        Collect(node, out);
        return out;
    }

    // Captures console output so the tests can search what the builder printed.
    platform::sim::CaptureConsole console;
    ClockThread clock;
    CChromatograph chrom;
    CPanel panel;
    MenuTree tree;
    // Bound after `tree` is constructed, because members are initialised in declaration order;
    // moved above `tree`, it would read a tree not yet built.
    CMenu2& root = tree.Root();
};

TEST_F(MenuBuilderTest, ChannelRowsComeFirstAndTheTopNodesFollowInOrder) {
    panel.SetChannelCount(2);
    MenuBuilder(tree, panel);

    // Two channels give two rows each (name, stage), so 4 rows, followed by the 12 top nodes
    // listed in `expected` below.
    ASSERT_EQ(root.GetChildCount(), 4 + 12);
    for (uint16_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        // Channel c's rows sit at 2c and 2c+1: channel 1's name row is child 2 and its stage row
        // child 3.
        CMenu2* name = root.GetChild(static_cast<uint8_t>(2 * c));
        CMenu2* stage = root.GetChild(static_cast<uint8_t>(2 * c + 1));
        const auto number = static_cast<int32_t>(chrom.GetChannel(c).GetUniqueNumber());
        EXPECT_EQ(std::string(name->GetTitle()), chrom.GetChannel(c).GetName());
        // The name row shows the channel's stage as its text.
        chrom.GetChannel(c).SetStage(c == 0 ? STAGE_PREPARATION : STAGE_ANALYSIS);
        EXPECT_EQ(Shown(name), c == 0 ? "Preparation" : "Analysis");
        EXPECT_EQ(std::string(stage->GetTitle()), "Stage");
        EXPECT_EQ(stage->GetParam2(), 202);
        EXPECT_EQ(name->GetNumber(), number);
        EXPECT_EQ(stage->GetNumber(), number);
        EXPECT_EQ(name->IsEditable(), 0);
    }
    EXPECT_EQ(root.GetChild(4), tree.menuMethods);
    // Index 1 is nullptr because the Elements node has no MenuTree pointer; it is checked by its
    // title as child 5 below.
    CMenu2* const expected[] = {tree.menuMethods,  nullptr,     tree.menuThermOverview, tree.menuGasOverview, tree.menuSignals,
                                tree.menuConfig,   tree.menuBoards,  tree.menuCooling,       tree.menuSettings,    tree.menuService,
                                tree.menuInfo,     tree.menuInfoMore};
    for (uint8_t i = 0; i < std::size(expected); ++i) {
        if (expected[i] != nullptr) {
            EXPECT_EQ(root.GetChild(static_cast<uint8_t>(4 + i)), expected[i]) << i;
        }
    }
    CMenu2* elements = root.GetChild(5);
    EXPECT_EQ(std::string(elements->GetTitle()), "Elements");
    ASSERT_EQ(elements->GetChildCount(), 5);
    // Elements holds the five section nodes in exactly this order, each also reachable through its
    // MenuTree pointer.
    CMenu2* const sections[] = {tree.sectionVaporizers, tree.sectionThermostats, tree.sectionDetectors, tree.sectionTaps,
                                tree.sectionPeripherals};
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(elements->GetChild(i), sections[i]) << i;
    }
    EXPECT_EQ(tree.menuRoot, &root);
    EXPECT_EQ(tree.menuMethods->GetChild(0), tree.menuNewMethod);
    EXPECT_EQ(tree.menuMethods->GetChild(1), tree.menuCurrMethod);
    EXPECT_EQ(tree.menuMethods->GetChild(2), tree.menuLoadMethod);
    EXPECT_EQ(tree.menuMethods->GetChild(4), tree.menuDeleteMethod);
    // One method node per channel, then the commands.
    EXPECT_EQ(tree.currMethodChannelNodes[0], tree.menuCurrMethod->GetChild(0));
    EXPECT_EQ(tree.currMethodChannelNodes[1], tree.menuCurrMethod->GetChild(1));
    // The builder announces its start and its end on the console, and the lines must match
    // character for character.
    EXPECT_TRUE(console.Contains("CKeyBoard: MenuBuilder: RUN\n"));
    EXPECT_TRUE(console.Contains("CKeyBoard: MenuBuilder: MenuBuild Compeleted\n"));
}

// With one channel, every settings row that shows a value binds class 0 and the chromatograph's
// number. The test gathers each first binding, each second binding and each class-10 command into
// sets and compares them with fixed codes.
TEST_F(MenuBuilderTest, SettingsAndCoolingBindTheirParameterCodes) {
    panel.SetChannelCount(1);
    MenuBuilder(tree, panel);
    const auto n = static_cast<int32_t>(chrom.GetUniqueNumber());
    struct Bound {
        int32_t param;
        int32_t sub;
        uint8_t kind;
    };
    std::set<std::tuple<int32_t, int32_t, uint8_t>> values;
    std::set<int32_t> views;
    std::set<int32_t> commands;
    for (CMenu2* node : Subtree(tree.menuSettings)) {
        if (node->HasValue() != 0) {
            EXPECT_EQ(node->GetClass(), 0);
            EXPECT_EQ(node->GetNumber(), n);
            // The set key is (param, sub, kind); the four rows with code 75 differ only in sub, so
            // all four stay distinct entries.
            values.emplace(node->GetParam(), node->GetSub(), node->GetKind());
        }
        if (node->HasValue2() != 0) {
            views.insert(node->GetParam2());
        }
        if (node->IsCommand() != 0 && node->GetClass() == 10) {
            commands.insert(node->GetParam());
        }
    }
    const std::vector<Bound> expected = {
        {54, 0, MENU_KIND_CHOICE}, {55, 0, MENU_KIND_NUMBER}, {65, 0, MENU_KIND_CHOICE}, {66, 0, MENU_KIND_NUMBER},
        {56, 0, MENU_KIND_DATE},   {57, 0, MENU_KIND_TIME},   {63, 0, MENU_KIND_CHOICE}, {64, 0, MENU_KIND_CHOICE},
        {77, 0, MENU_KIND_CHOICE}, {75, 0, MENU_KIND_DOTTED}, {75, 1, MENU_KIND_DOTTED}, {75, 2, MENU_KIND_DOTTED},
        {75, 3, MENU_KIND_DOTTED}, {94, 0, MENU_KIND_DOTTED},
    };
    for (const Bound& b : expected) {
        EXPECT_EQ(values.count({b.param, b.sub, b.kind}), 1u) << b.param << "/" << b.sub;
    }
    // Together with the count check on each listed binding, equal sizes mean no bound value exists
    // beyond the fourteen listed.
    EXPECT_EQ(values.size(), expected.size());
    EXPECT_EQ(views, (std::set<int32_t>{61, 101, 76, 78}));
    EXPECT_TRUE(commands.count(10));
    // The start-up and second method choices: "none" with sub 0 at least, linking back to the settings.
    for (CMenu2* node : Subtree(tree.menuSettings)) {
        if (node->GetParam() == 62 || node->GetParam() == 99) {
            EXPECT_EQ(node->GetLink(), tree.menuSettings);
        }
    }
    std::set<int32_t> cooling;
    for (CMenu2* node : Subtree(tree.menuCooling)) {
        cooling.insert(node->GetParam());
    }
    // Across all nodes under the cooling menu, the params form exactly these four values.
    EXPECT_EQ(cooling, (std::set<int32_t>{0, 9, 58, 59}));
}

// A second build replaces the tree's nodes rather than appending to them. The node count stays the
// same, and `current`, set to a node of the first build, is moved to the node in the same place.
TEST_F(MenuBuilderTest, BuildingTwiceKeepsOneCopyOfEveryNode) {
    panel.SetChannelCount(2);
    MenuBuilder(tree, panel);
    const size_t once = Subtree(&root).size();
    // Points `current` at a node the second build deletes, to check that the builder remaps it by
    // position.
    tree.current = tree.currMethodChannelNodes[1];
    MenuBuilder(tree, panel);
    EXPECT_EQ(Subtree(&root).size(), once);
    // The node on display is the new one of the same place.
    EXPECT_EQ(tree.current, tree.currMethodChannelNodes[1]);
    EXPECT_EQ(root.GetChild(4), tree.menuMethods);
    // The old nodes are gone: no top node can point at them.
    size_t settingsNodes = 0;
    for (uint8_t i = 0; i < root.GetChildCount(); ++i) {
        settingsNodes += root.GetChild(i) == tree.menuSettings ? 1 : 0;
    }
    EXPECT_EQ(settingsNodes, 1u);
}

// The keyboard's pass follows the channel count; the write itself (a PC's, on another thread) only raises it.
TEST_F(MenuBuilderTest, ChannelRowsFollowTheChannelCountOnTheKeyboardsPass) {
    panel.SetChannelCount(2);
    MenuBuilder(tree, panel);
    // With two channels, base is 4 channel rows plus 12 top nodes, i.e. 16.
    const uint8_t base = root.GetChildCount();
    CMenu2* const channelNode = tree.currMethodChannelNodes[0];
    root.SetTop(7);
    root.SetCursorRow(3);

    panel.SetChannelCount(3);
    // SetChannelCount alone leaves the tree untouched; the rows change only on MenuApplyChanges.
    EXPECT_EQ(root.GetChildCount(), base);
    EXPECT_EQ(tree.currMethodChannelNodes[0], channelNode);
    MenuApplyChanges(tree, panel);
    // Three channels give 6 rows instead of 4. Channel 2's name and stage rows become children 4
    // and 5, and menuMethods moves from index 4 to 6.
    ASSERT_EQ(root.GetChildCount(), base + 2);
    EXPECT_EQ(root.GetChild(6), tree.menuMethods);
    EXPECT_EQ(root.GetChild(4)->GetNumber(), static_cast<int32_t>(chrom.GetChannel(2).GetUniqueNumber()));
    chrom.GetChannel(2).SetStage(STAGE_ANALYSIS);
    EXPECT_EQ(Shown(root.GetChild(4)), "Analysis");
    EXPECT_EQ(root.GetChild(5)->GetParam2(), 202);
    EXPECT_EQ(root.GetChild(5)->GetParent(), &root);
    // The view was scrolled to top 7 and cursor row 3 before the change; after rows are added both
    // are expected back at 0 and 1.
    EXPECT_EQ(root.GetTop(), 0);
    EXPECT_EQ(root.GetCursorRow(), 1);
    // The method menus follow the channels too.
    EXPECT_NE(tree.currMethodChannelNodes[2], nullptr);
    EXPECT_NE(tree.newMethodChannelNodes[2], nullptr);

    root.SetTop(5);
    root.SetCursorRow(2);
    panel.SetChannelCount(1);
    MenuApplyChanges(tree, panel);
    // One channel leaves 2 rows, so the count is 16 - 2 = 14 and menuMethods becomes child 2.
    ASSERT_EQ(root.GetChildCount(), base - 2);
    EXPECT_EQ(root.GetChild(0)->GetNumber(), static_cast<int32_t>(chrom.GetChannel(0).GetUniqueNumber()));
    EXPECT_EQ(root.GetChild(1)->GetParam2(), 202);
    EXPECT_EQ(root.GetChild(2), tree.menuMethods);
    EXPECT_EQ(root.GetTop(), 0);
    EXPECT_EQ(root.GetCursorRow(), 1);
    // The per-channel node pointers of channels that no longer exist are cleared to nullptr.
    EXPECT_EQ(tree.currMethodChannelNodes[1], nullptr);

    // The count it has already rebuilds nothing.
    CMenu2* const methods = tree.menuCurrMethod->GetChild(0);
    panel.SetChannelCount(1);
    MenuApplyChanges(tree, panel);
    // The same child pointer shows that the method menus were not rebuilt when the count did not
    // change.
    EXPECT_EQ(tree.menuCurrMethod->GetChild(0), methods);
}

TEST_F(MenuBuilderTest, TopAdjustPullsTheTopBackAfterARebuild) {
    struct Case {
        uint8_t former;
        uint8_t top;
        uint8_t now;
        uint8_t expected;
    };
    // MenuTopAdjust maps a top index from a list of `former` rows onto `now` rows. A top on the
    // last row, or the one before it, keeps that distance from the end (9 of 10 becomes 5 of 6). A
    // top still inside the new list stays. A top past the new list, such as 7 with 6 rows, returns
    // to 0.
    const Case cases[] = {
        {10, 9, 6, 5},  // the last row was on top: the new last row is
        {10, 8, 6, 4},  // the one before the last
        {10, 3, 6, 3},  // a row in the middle stays
        {10, 7, 6, 0},  // beyond the new list: back to the start
        {0, 255, 3, 2}, // 8-bit arithmetic: former count 0 reads its last row as 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.former} << "/" << int{c.top} << "/" << int{c.now});
        // A fresh node on the stack per case; MenuClearChildren frees its children before the next
        // case builds another.
        CMenu2 node;
        for (uint8_t i = 0; i < c.now; ++i) {
            node.AddChild(std::make_unique<CMenu2>());
        }
        node.SetTop(c.top);
        MenuTopAdjust(&node, c.former);
        EXPECT_EQ(node.GetTop(), c.expected);
        MenuClearChildren(&node);
    }
}

TEST_F(MenuBuilderTest, CursorToElementPutsTheBoundChildOnTheCursorRow) {
    CMenu2 node;
    // The children carry numbers 7, 3, 4, 5 and 6 in class 0, except child 4, which becomes class
    // 10 with param 37.
    const int32_t numbers[] = {7, 3, 4, 5, 6};
    for (int32_t number : numbers) {
        CMenu2* child = node.AddChild(std::make_unique<CMenu2>());
        child->SetClass(0);
        child->SetNumber(number);
    }
    node.GetChild(4)->SetClass(10);
    node.GetChild(4)->SetParam(37);
    node.SetCursorRow(3);
    node.SetTop(1);

    // Asks for class 0, number 7, param 0, which only child 0 matches. With the cursor on row 3,
    // the top must move so that this row lands on child 0, wrapping past the fifth child.
    MenuCursorToElement(&node, 0, 7, 0);
    EXPECT_EQ(node.GetTop(), 3);  // rows 1-3 show children 3, 4 and 0
    EXPECT_EQ(node.CurrentChild(), node.GetChild(0));

    // Child 4 still carries number 6, yet a query with number 0 finds it, so for class 10 the
    // match here rests on the param.
    MenuCursorToElement(&node, 10, 0, 37);
    EXPECT_EQ(node.CurrentChild(), node.GetChild(4));
    // Already there, or a class without elements: nothing moves.
    MenuCursorToElement(&node, 10, 0, 37);
    EXPECT_EQ(node.CurrentChild(), node.GetChild(4));
    // Child 1 has number 3 but class 0, so class 7 matches no child and the cursor stays on child
    // 4.
    MenuCursorToElement(&node, 7, 3, 0);
    EXPECT_EQ(node.CurrentChild(), node.GetChild(4));
    MenuClearChildren(&node);
}

}  // namespace menu_builder_test
