/*
 * Drives the screens that open over the menu tree and the redraw that later closes them. The
 * screens cover command results, messages, events, board-list changes and unreadable files. The
 * fixture loads a small language table so text numbers show as plain words, and wires one panel to
 * the chromatograph, clock and tree. The screen functions set tree.current (through the `current`
 * alias) and tree.listCountdown. MenuRedraw counts that down over the cycles and restores the node
 * below when it runs out, freeing a list screen that was left. The later tests check that
 * MenuBuilder's Signals and Gas views are filled at redraw time, and that the values shown come
 * from the panel's parameter access.
 */
#include "ui/MenuScreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/Device.h"
#include "files/LanguageFiles.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/Element.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "base/TextUtils.h"
#include "ui/Menu2.h"
#include "ui/MenuCollectRows.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuFactories.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuTree.h"

namespace menu_screens_test {

// 40 characters, cut into lines of 19, 19 and 2.
constexpr const char* kLongText = "Press the START key to begin the run now";

class MenuScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each number=text pair makes a text number show as the word the assertions compare
        // against; kLongText goes in as its own entry so the cutting test can rebuild it exactly.
        std::string texts =
            "[STRINGS]\n4=Ambient\n18=Thermostats\n19=Gases\n50=Signals\n53=Ch\n123=none\n139=Boards changed\n"
            "146=USB programming\n222=CND\n241=Switching off\n242=Please wait\n300=Settings saved\n301=Not saved\n"
            "308=Cooling\n312=Access granted\n324=Lost\n355=kPa\n381=Read error\n420=Gas\n464=degC\n465=Pressure\n470=Failed\n";
        texts.append("432=").append(kLongText).append("\n");
        // The string list 347 names item 34700, the only source of the "Off" that
        // ShownValuesAreFetchedFromThePanel expects.
        texts.append("34700=Off\n[STRING_LISTS]\n347=34700;\n");
        LoadLanguageText(UnitLanguageTable(), texts);
        // The screen and redraw functions reach the model, clock and tree through these wiring
        // pointers, which are set before any test body runs.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &clock;
        panel.Wiring().menu = &tree;
    }

    // Collects the titles of a screen's direct children in order; for list screens these are the
    // displayed lines.
    static std::vector<std::string> Lines(CMenu2* screen) {
        std::vector<std::string> lines;
        for (uint8_t i = 0; i < screen->GetChildCount(); ++i) {
            lines.emplace_back(screen->GetChild(i)->GetTitle());
        }
        return lines;
    }
    // Each MenuRedraw call stands for one display cycle, so a countdown can be stepped exactly.
    void Redraw(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            MenuRedraw(tree, current, chrom, panel);
        }
    }
    // Adds the element to the model, then gives it the number the test looks it up by (adding numbers it).
    template <typename T, typename Add>
    T* Numbered(T* element, uint16_t type, uint32_t unique, const std::string& name, Add add) {
        element->SetType(type);
        element->SetName(name);
        element->SetPanelName(name);
        add(element);
        // Called through CElement so the base class's setter runs even if T has its own; it must
        // follow add(), which gives a number of its own, or the lookup below would fail.
        element->CElement::SetUniqueNumber(unique);
        EXPECT_EQ(chrom.GetElementByUniqueNumber(unique), element);
        return element;
    }

    // Members are built in declaration order; tree comes before root and current, so both
    // references bind to a constructed tree.
    platform::sim::CaptureConsole console;
    ClockThread clock;
    CChromatograph chrom;
    CPanel panel;
    MenuTree tree;
    CMenu2& root = tree.Root();
    // The node on display, which the screens replace.
    CMenu2*& current = tree.current;
};

// Result 1 for class 10, command 10 shows "Settings saved" with a countdown of 10: after nine
// redraws it is still shown, and the tenth returns exactly to the node that was current. Result 0
// picks "Not saved" instead.
TEST_F(MenuScreensTest, SavedSettingsShowTheirResultForTenCyclesThenTheFormerMenu) {
    CMenu2* settings = MakeSubmenu(&root, "node");
    current = settings;
    panel.Status().SetCommandResult(1);
    MenuCommandResult(tree, &chrom, 10, 0, 10, 0, panel);
    ASSERT_NE(current, settings);
    EXPECT_EQ(current->GetKind(), MENU_KIND_LIST);
    EXPECT_EQ(std::string(current->GetTitle()), "Settings saved");
    EXPECT_EQ(tree.listCountdown, 10);
    Redraw(9);
    EXPECT_EQ(current->GetKind(), MENU_KIND_LIST);
    Redraw(1);
    EXPECT_EQ(current, settings);

    panel.Status().SetCommandResult(0);
    MenuCommandResult(tree, &chrom, 10, 0, 10, 0, panel);
    EXPECT_EQ(std::string(current->GetTitle()), "Not saved");
}

// For command 24 a success changes nothing; only result 0 shows a screen. It is titled by the
// command, holds one "Failed" line and has a longer countdown of 20.
TEST_F(MenuScreensTest, UsbProgrammingShowsOnlyItsFailure) {
    panel.Status().SetCommandResult(1);
    MenuCommandResult(tree, &chrom, 10, 0, 24, 0, panel);
    EXPECT_EQ(current, &root);

    panel.Status().SetCommandResult(0);
    MenuCommandResult(tree, &chrom, 10, 0, 24, 0, panel);
    ASSERT_NE(current, &root);
    EXPECT_EQ(std::string(current->GetTitle()), "USB programming");
    EXPECT_EQ(Lines(current), std::vector<std::string>{"Failed"});
    EXPECT_EQ(tree.listCountdown, 20);
    // A command without a result screen, and a class the table does not know, change nothing.
    CMenu2* shown = current;
    MenuCommandResult(tree, &chrom, 10, 0, 3, 0, panel);
    MenuCommandResult(tree, &chrom, 7, 0, 10, 0, panel);
    EXPECT_EQ(current, shown);
}

// With class 0 the second number is looked up among the chromatograph's elements: the
// chromatograph's own number finds it, while 5000 matches none and leaves root shown.
// MenuCloseList first returns from the earlier screen.
TEST_F(MenuScreensTest, ChromatographResultsNeedAKnownElement) {
    panel.SetChannelCount(1);
    panel.Status().SetCommandResult(1);
    MenuCommandResult(tree, &chrom, 0, chrom.GetUniqueNumber(), 1402, 0, panel);
    EXPECT_EQ(std::string(current->GetTitle()), "Access granted");
    MenuCloseList(tree);
    // A number beyond the model shows nothing.
    MenuCommandResult(tree, &chrom, 0, 5000, 1402, 0, panel);
    EXPECT_EQ(current, &root);
}

// A message screen is put up first; event 1429 for clapan 40 then adds no screen, yet current goes
// back to root and the countdown is set to 20.
TEST_F(MenuScreensTest, ClapanCountEventMakesNoScreenButClosesTheShownOne) {
    Numbered(new CClapan(), TYPE_CLAPAN, 40, "V1", [&](CClapan* c) { chrom.AddClapan(c); });
    current = ShowMessage(tree, panel, 10, 0, 14);
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    EXPECT_EQ(Lines(current), std::vector<std::string>{"Please wait"});

    current = ShowEventMessage(tree, chrom, 0, 40, 1429);
    EXPECT_EQ(current, &root);
    EXPECT_EQ(tree.listCountdown, 20);
}

TEST_F(MenuScreensTest, AVaporizerEventMakesNoScreenButSetsTheCountdown) {
    Numbered(new CVaporizer(), TYPE_VAP, 41, "Inj1", [&](CVaporizer* v) { chrom.AddVaporizer(v); });
    tree.listCountdown = 3;
    current = ShowEventMessage(tree, chrom, 0, 41, 1520);
    EXPECT_EQ(current, &root);
    EXPECT_EQ(tree.listCountdown, 20);
}

// The channel's name becomes the title and the text is cut every 19 characters: 40 = 19 + 19 + 2,
// giving "Press the START key", " to begin the run n" and "ow". The screen hangs under the node
// that was current (root) and counts down from 10.
TEST_F(MenuScreensTest, ChannelMessageCutsItsTextIntoLinesOfNineteen) {
    panel.SetChannelCount(1);
    CChannel& channel = chrom.GetChannel(0);
    current = ShowMessage(tree, panel, 0, channel.GetUniqueNumber(), 1405);
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    EXPECT_EQ(std::string(current->GetTitle()), channel.GetName());
    const std::vector<std::string> lines = Lines(current);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 19u);
    EXPECT_EQ(lines[1].size(), 19u);
    EXPECT_EQ(lines[2], "ow");
    EXPECT_EQ(lines[0] + lines[1] + lines[2], kLongText);
    EXPECT_EQ(current->GetParent(), &root);
    EXPECT_EQ(tree.listCountdown, 10);
}

// Titles are kept in the display's code page; the console gets them as UTF-8, as every console line.
TEST_F(MenuScreensTest, ConsoleLinesNameMenusInUtf8) {
    std::string title;
    // Utf8ToDisplayString fills `title`, and its result is what SetTitle stores, so root keeps a
    // display-encoded title while the console lines checked below show it in UTF-8.
    root.SetTitle(Utf8ToDisplayString(title, "Хроматограф"));
    panel.SetChannelCount(1);
    chrom.GetChannel(0).SetName("Канал 1");
    current = ShowMessage(tree, panel, 0, chrom.GetChannel(0).GetUniqueNumber(), 1405);
    EXPECT_TRUE(console.Contains("ShowMessage i_currMenu->GetTitle()Канал 1\n"));
    // Ten redraws run out the 10-cycle countdown; each redraw logs the current title, so the log
    // holds the message screen's title and then root's.
    Redraw(10);
    ASSERT_EQ(current, &root);
    EXPECT_TRUE(console.Contains("RPM i_currMenu->GetTitle()Канал 1\nRPM i_currMenu->GetTitle()Хроматограф\n"));

    CMenu2* full = MakeSubmenu(&root, "Детекторы");
    // Filling the submenu to kMaxEntries leaves the sink no room, and it logs the menu's title,
    // again in UTF-8.
    while (full->GetChildCount() < CMenu2::kMaxEntries) {
        MakeMenuItem(full, "row");
    }
    MenuRowSink sink(full, panel, 0);
    EXPECT_FALSE(sink.Room());
    EXPECT_TRUE(console.Contains("Menu: 'Детекторы' is full, rows left out\n"));
}

TEST_F(MenuScreensTest, LostAccessoryIsTitledByItsKindAndPort) {
    // (2u << 16) | 3u = 131075: the high part 2 gives the kind, shown as "CND", and the low part 3
    // gives the port, so the title is "CND 3"; the console log prints the packed value.
    current = ShowMessage(tree, panel, 16, (2u << 16) | 3u, 1401);
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    EXPECT_EQ(std::string(current->GetTitle()), "CND 3");
    EXPECT_EQ(Lines(current), std::vector<std::string>{"Lost"});
    EXPECT_TRUE(console.Contains("SubNumber == 131075\n"));
    // An unknown kind still shows a screen, untitled.
    current = ShowMessage(tree, panel, 16, (1u << 16) | 9u, 7);
    EXPECT_EQ(std::string(current->GetTitle()), "");
    EXPECT_EQ(current->GetParent(), &root);
}

// Present boards 11, 12, 30, 31 against stored 11, 20, 12, 21: the stored-only 20 and 21 are
// listed with "--" before the new 30 and 31 with "++", all under one header. One screen is counted
// in `made`, and it stays for 200 cycles.
TEST_F(MenuScreensTest, SwappedBoardsAreListedUnderOneHeader) {
    DeviceList boards;
    for (uint32_t number : {11u, 12u, 30u, 31u}) {
        boards.push_back(std::make_unique<CDevice>());
        boards.back()->SetBoardUniqueNumber(number);
    }
    const uint32_t stored[] = {11, 20, 12, 21};
    uint8_t made = 0;
    current = ShowBoardListChanges(tree, boards, 4, stored, 4, made);
    EXPECT_EQ(made, 1);
    ASSERT_NE(current, &root);
    EXPECT_EQ(std::string(current->GetTitle()), "Boards changed");
    EXPECT_EQ(Lines(current), (std::vector<std::string>{"--20", "--21", "++30", "++31"}));
    EXPECT_EQ(tree.listCountdown, 200);

    MenuCloseList(tree);
    made = 7;
    // The same four numbers in another order count as no change: there is no screen and `made`
    // keeps its 7.
    const uint32_t same[] = {31, 30, 12, 11};
    current = ShowBoardListChanges(tree, boards, 4, same, 4, made);
    EXPECT_EQ(current, &root);
    EXPECT_EQ(made, 7);
}

// An empty list shows nothing; otherwise each path is listed with the leading /mnt/mmc/ dropped,
// for example "Archs/1.ini".
TEST_F(MenuScreensTest, StateFilesThatCouldNotBeReadAreListedUnderTheReadError) {
    current = ShowUnreadableFiles(tree, {});
    EXPECT_EQ(current, &root);
    current = ShowUnreadableFiles(tree, {"/mnt/mmc/Archs/1.ini", "/mnt/mmc/CONFIGS/1.ini"});
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    EXPECT_EQ(std::string(current->GetTitle()), "Read error");
    EXPECT_EQ(Lines(current), (std::vector<std::string>{"Archs/1.ini", "CONFIGS/1.ini"}));
    EXPECT_EQ(tree.listCountdown, 200);
}

TEST_F(MenuScreensTest, ListScreenLeftForAnotherNodeIsDeleted) {
    CMenu2* other = MakeSubmenu(&root, "node");
    current = ShowMessage(tree, panel, 10, 0, 13);
    ASSERT_EQ(current->GetKind(), MENU_KIND_LIST);
    // BACK leaves it: the next redraw frees it (the sanitizer build would report a leak otherwise).
    current = other;
    Redraw(1);
    EXPECT_EQ(current, other);
    // A result screen over a message screen keeps the message below it.
    current = ShowMessage(tree, panel, 10, 0, 13);
    CMenu2* message = current;
    panel.Status().SetCommandResult(1);
    // Class 10, command 9 with result 1 puts a result screen on top; one redraw shows its parent
    // is the message, and nine more return to the message rather than root.
    MenuCommandResult(tree, &chrom, 10, 0, 9, 1, panel);
    Redraw(1);
    EXPECT_EQ(current->GetParent(), message);
    Redraw(9);
    EXPECT_EQ(current, message);
}

// The detector's name is followed by "none" in its row, and the row is bound by the detector's
// number 50 and param2 121.
TEST_F(MenuScreensTest, SignalsRowsNameTheDetectorAndItsChannel) {
    Numbered(new CDetector(), TYPE_DET, 50, "FID", [&](CDetector* d) { chrom.AddDetector(d); });
    MenuBuilder(tree, panel);
    current = tree.menuSignals;
    Redraw(1);
    ASSERT_EQ(current, tree.menuSignals);
    ASSERT_EQ(current->GetChildCount(), 1);
    EXPECT_EQ(std::string(current->GetChild(0)->GetTitle()), "FID none");
    EXPECT_EQ(current->GetChild(0)->GetParam2(), 121);
    EXPECT_EQ(current->GetChild(0)->GetNumber(), 50);
}

TEST_F(MenuScreensTest, GasOverviewNumbersTheChannelsOfARegulator) {
    auto* regulator = new CRegulator();
    regulator->SetType(TYPE_REG);
    regulator->SetChannelCount(2);
    chrom.AddRegulator(regulator);
    // The panel name is set after AddRegulator and the rows still read "7", because the view is
    // filled at redraw time.
    regulator->SetPanelName("7");
    MenuBuilder(tree, panel);
    current = tree.menuGasOverview;
    Redraw(1);
    ASSERT_EQ(current->GetChildCount(), 2);
    EXPECT_EQ(std::string(current->GetChild(0)->GetTitle()), "Gas 7:0");
    EXPECT_EQ(std::string(current->GetChild(1)->GetTitle()), "Gas 7:1");
    EXPECT_EQ(current->GetChild(1)->GetNumber(),
              static_cast<int32_t>(regulator->GetGasChannel(1).GetUniqueNumber()));
    // Rebuilt from scratch on every cycle: the rows never pile up.
    Redraw(3);
    EXPECT_EQ(current->GetChildCount(), 2);
}

// section has no number, while element and inner both carry 60. While vaporizer 60 exists the node
// stays; once it is removed, the redraw climbs past both numbered nodes to section.
TEST_F(MenuScreensTest, NodeOfARemovedElementMovesUpToABoundAncestor) {
    auto* vaporizer =
        Numbered(new CVaporizer(), TYPE_VAP, 60, "Inj1", [&](CVaporizer* v) { chrom.AddVaporizer(v); });
    CMenu2* section = MakeSubmenu(&root, "node");
    CMenu2* element = MakeSubmenu(section, "node");
    element->SetNumber(60);
    CMenu2* inner = MakeSubmenu(element, "node");
    inner->SetNumber(60);
    current = inner;
    Redraw(1);
    EXPECT_EQ(current, inner);

    chrom.RemoveVaporizer(vaporizer);
    Redraw(1);
    EXPECT_EQ(current, section);
}

TEST_F(MenuScreensTest, ShownValuesAreFetchedFromThePanel) {
    panel.SetChannelCount(1);
    MenuBuilder(tree, panel);
    current = &root;
    // "stale" is planted so the check proves the redraw overwrote it.
    root.GetChild(0)->SetValue2Text("stale");
    Redraw(1);
    std::string expected;
    // The channel's "Stage", as the panel reads it for itself.
    GetParametr(panel, 0, chrom.GetChannel(0).GetUniqueNumber(), 201, 0, expected, 0);
    EXPECT_EQ(expected, "Off");
    // The shown text is the panel's value cut to at most 20 characters.
    EXPECT_EQ(std::string(root.GetChild(0)->GetValue2Text()), expected.substr(0, 20));
}

// With the refresh flag clear the call leaves it clear; once the flag is set, the call clears it
// again and logs its finish line.
TEST_F(MenuScreensTest, NewMethodRefreshCopiesOnlyAfterAChange) {
    panel.SetChannelCount(1);
    panel.Methods().ClearRefreshNewMethod();
    RefreashNewMethod(&root, chrom, panel);
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 0);
    panel.Methods().SetRefreshNewMethod();
    RefreashNewMethod(&root, chrom, panel);
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 0);
    EXPECT_TRUE(console.Contains("FINISHED: RefreashNewMethod\n"));
}

}  // namespace menu_screens_test
