#include "ui/MenuBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "files/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/sim/CaptureConsole.h"
#include "ui/Menu2.h"
#include "ui/MenuRebuild.h"

namespace menu_builder_test {

class MenuBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnitLanguageTable().Load(
            "[STRINGS]\n18=Thermostats\n19=Gases\n23=Load method\n24=Save\n25=Current method\n37=Taps\n"
            "38=Vaporizers\n40=Stage\n45=Elements\n47=Detectors\n49=Periphery\n50=Signals\n77=Configuration\n"
            "78=New method\n86=Cooling\n124=Methods\n146=Boards\n153=Settings\n186=Service\n212=Info\n"
            "224=More info\n34700=Off\n34701=Preparation\n34709=Analysis\n"
            "[STRING_LISTS]\n347=34700;34701;34702;34703;34704;34705;34706;34707;34708;34709;\n");
        root.SetParent(&root);
        panel.SetChrom(&chrom);
        panel.SetGlobalTime(&clock);
        panel.SetMenu(&root);
    }
    void TearDown() override { MenuClearChildren(&root); }

    // What the redraw shows as a row's second value: the panel's answer for the row's binding.
    std::string Shown(CMenu2* row) {
        std::string text;
        panel.GetParametr(static_cast<uint32_t>(row->GetClass()), static_cast<uint32_t>(row->GetNumber()),
                          static_cast<uint32_t>(row->GetParam2()), static_cast<uint32_t>(row->GetSub2()), text, 0);
        return text;
    }

    // Every node under `node`, depth first.
    static void Collect(CMenu2* node, std::vector<CMenu2*>& out) {
        for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
            CMenu2* child = node->GetChild(i);
            out.push_back(child);
            Collect(child, out);
        }
    }
    static std::vector<CMenu2*> Subtree(CMenu2* node) {
        std::vector<CMenu2*> out;
        Collect(node, out);
        return out;
    }

    platform::sim::CaptureConsole console;
    ClockThread clock;
    CChromatograph chrom;
    CPanel panel;
    CMenu2 root;
};

TEST_F(MenuBuilderTest, ChannelRowsComeFirstAndTheTopNodesFollowInOrder) {
    panel.SetChannelCount(2);
    MenuBuilder(panel);

    ASSERT_EQ(root.GetChildCount(), 4 + 12);
    for (uint16_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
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
    EXPECT_EQ(root.GetChild(4), menuMethods);
    CMenu2* const expected[] = {menuMethods,  nullptr,     menuThermOverview, menuGasOverview, menuSignals,
                                menuConfig,   menuBoards,  menuCooling,       menuSettings,    menuService,
                                menuInfo,     menuInfoMore};
    for (uint8_t i = 0; i < std::size(expected); ++i) {
        if (expected[i] != nullptr) {
            EXPECT_EQ(root.GetChild(static_cast<uint8_t>(4 + i)), expected[i]) << i;
        }
    }
    CMenu2* elements = root.GetChild(5);
    EXPECT_EQ(std::string(elements->GetTitle()), "Elements");
    ASSERT_EQ(elements->GetChildCount(), 5);
    CMenu2* const sections[] = {sectionVaporizers, sectionThermostats, sectionDetectors, sectionTaps,
                                sectionPeripherals};
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(elements->GetChild(i), sections[i]) << i;
    }
    EXPECT_EQ(menuRoot, &root);
    EXPECT_EQ(menuMethods->GetChild(0), menuNewMethod);
    EXPECT_EQ(menuMethods->GetChild(1), menuCurrMethod);
    EXPECT_EQ(menuMethods->GetChild(2), menuLoadMethod);
    EXPECT_EQ(menuMethods->GetChild(4), menuDeleteMethod);
    // One method node per channel, then the commands.
    EXPECT_EQ(currMethodChannelNodes[0], menuCurrMethod->GetChild(0));
    EXPECT_EQ(currMethodChannelNodes[1], menuCurrMethod->GetChild(1));
    EXPECT_TRUE(console.Contains("CKeyBoard: MenuBuilder: RUN\n"));
    EXPECT_TRUE(console.Contains("CKeyBoard: MenuBuilder: MenuBuild Compeleted\n"));
}

TEST_F(MenuBuilderTest, SettingsAndCoolingBindTheirParameterCodes) {
    panel.SetChannelCount(1);
    MenuBuilder(panel);
    const auto n = static_cast<int32_t>(chrom.GetUniqueNumber());
    struct Bound {
        int32_t param;
        int32_t sub;
        uint8_t kind;
    };
    std::set<std::tuple<int32_t, int32_t, uint8_t>> values;
    std::set<int32_t> views;
    std::set<int32_t> commands;
    for (CMenu2* node : Subtree(menuSettings)) {
        if (node->HasValue() != 0) {
            EXPECT_EQ(node->GetClass(), 0);
            EXPECT_EQ(node->GetNumber(), n);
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
    EXPECT_EQ(values.size(), expected.size());
    EXPECT_EQ(views, (std::set<int32_t>{61, 101, 76, 78}));
    EXPECT_TRUE(commands.count(10));
    // The start-up and second method choices: "none" with sub 0 at least, linking back to the settings.
    for (CMenu2* node : Subtree(menuSettings)) {
        if (node->GetParam() == 62 || node->GetParam() == 99) {
            EXPECT_EQ(node->GetLink(), menuSettings);
        }
    }
    std::set<int32_t> cooling;
    for (CMenu2* node : Subtree(menuCooling)) {
        cooling.insert(node->GetParam());
    }
    EXPECT_EQ(cooling, (std::set<int32_t>{0, 9, 58, 59}));
}

TEST_F(MenuBuilderTest, BuildingTwiceKeepsOneCopyOfEveryNode) {
    panel.SetChannelCount(2);
    MenuBuilder(panel);
    const size_t once = Subtree(&root).size();
    MenuBuilder(panel);
    EXPECT_EQ(Subtree(&root).size(), once);
    EXPECT_EQ(root.GetChild(4), menuMethods);
    // The old nodes are gone: no top node can point at them.
    size_t settingsNodes = 0;
    for (uint8_t i = 0; i < root.GetChildCount(); ++i) {
        settingsNodes += root.GetChild(i) == menuSettings ? 1 : 0;
    }
    EXPECT_EQ(settingsNodes, 1u);
}

TEST_F(MenuBuilderTest, ChannelRowsFollowTheChannelCount) {
    panel.SetChannelCount(2);
    MenuBuilder(panel);
    const uint8_t base = root.GetChildCount();
    root.SetTop(7);
    root.SetCursorRow(3);

    panel.SetChannelCount(3);
    ASSERT_EQ(root.GetChildCount(), base + 2);
    EXPECT_EQ(root.GetChild(6), menuMethods);
    EXPECT_EQ(root.GetChild(4)->GetNumber(), static_cast<int32_t>(chrom.GetChannel(2).GetUniqueNumber()));
    chrom.GetChannel(2).SetStage(STAGE_ANALYSIS);
    EXPECT_EQ(Shown(root.GetChild(4)), "Analysis");
    EXPECT_EQ(root.GetChild(5)->GetParam2(), 202);
    EXPECT_EQ(root.GetChild(5)->GetParent(), &root);
    EXPECT_EQ(root.GetTop(), 0);
    EXPECT_EQ(root.GetCursorRow(), 1);
    // The method menus follow the channels too.
    EXPECT_NE(currMethodChannelNodes[2], nullptr);
    EXPECT_NE(newMethodChannelNodes[2], nullptr);

    root.SetTop(5);
    root.SetCursorRow(2);
    panel.SetChannelCount(1);
    ASSERT_EQ(root.GetChildCount(), base - 2);
    EXPECT_EQ(root.GetChild(0)->GetNumber(), static_cast<int32_t>(chrom.GetChannel(0).GetUniqueNumber()));
    EXPECT_EQ(root.GetChild(1)->GetParam2(), 202);
    EXPECT_EQ(root.GetChild(2), menuMethods);
    EXPECT_EQ(root.GetTop(), 0);
    EXPECT_EQ(root.GetCursorRow(), 1);
    EXPECT_EQ(currMethodChannelNodes[1], nullptr);
}

TEST_F(MenuBuilderTest, TopAdjustPullsTheTopBackAfterARebuild) {
    struct Case {
        uint8_t former;
        uint8_t top;
        uint8_t now;
        uint8_t expected;
    };
    const Case cases[] = {
        {10, 9, 6, 5},  // the last row was on top: the new last row is
        {10, 8, 6, 4},  // the one before the last
        {10, 3, 6, 3},  // a row in the middle stays
        {10, 7, 6, 0},  // beyond the new list: back to the start
        {0, 255, 3, 2}, // 8-bit arithmetic: former count 0 reads its last row as 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.former} << "/" << int{c.top} << "/" << int{c.now});
        CMenu2 node;
        for (uint8_t i = 0; i < c.now; ++i) {
            node.AddChild(new CMenu2());
        }
        node.SetTop(c.top);
        MenuTopAdjust(&node, c.former);
        EXPECT_EQ(node.GetTop(), c.expected);
        MenuClearChildren(&node);
    }
}

TEST_F(MenuBuilderTest, CursorToElementPutsTheBoundChildOnTheCursorRow) {
    CMenu2 node;
    const int32_t numbers[] = {7, 3, 4, 5, 6};
    for (int32_t number : numbers) {
        CMenu2* child = new CMenu2();
        child->SetClass(0);
        child->SetNumber(number);
        node.AddChild(child);
    }
    node.GetChild(4)->SetClass(10);
    node.GetChild(4)->SetParam(37);
    node.SetCursorRow(3);
    node.SetTop(1);

    MenuCursorToElement(&node, 0, 7, 0);
    EXPECT_EQ(node.GetTop(), 3);  // rows 1-3 show children 3, 4 and 0
    EXPECT_EQ(node.CurrentChild(), node.GetChild(0));

    MenuCursorToElement(&node, 10, 0, 37);
    EXPECT_EQ(node.CurrentChild(), node.GetChild(4));
    // Already there, or a class without elements: nothing moves.
    MenuCursorToElement(&node, 10, 0, 37);
    EXPECT_EQ(node.CurrentChild(), node.GetChild(4));
    MenuCursorToElement(&node, 7, 3, 0);
    EXPECT_EQ(node.CurrentChild(), node.GetChild(4));
    MenuClearChildren(&node);
}

}  // namespace menu_builder_test
