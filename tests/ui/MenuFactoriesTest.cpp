/*
 * Tests the node factories and composite menu makers, each of which appends nodes under a parent
 * in the fixture's tree. Single-node makers are checked for the one child they add, the roles and
 * bindings they set, title conversion and truncation, and refusal on a full or null parent.
 * Composite makers are checked by walking the children they build: method command menus,
 * per-channel method menus, the password prompt, version items and channel items. For the channel
 * method menu, the entries recorded in MenuTree are checked too. Choice lists are compared with
 * what GetParamChoice reports for the same binding.
 */
#include "ui/MenuFactories.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/LanguageFiles.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "params/ChoiceLists.h"
#include "platform/sim/CaptureConsole.h"
#include "protocol/KeyStrings.h"
#include "ui/Menu2.h"
#include "ui/MenuTree.h"

namespace menu_factories_test {

class MenuFactoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts the factories fetch by number for their fixed titles, such as the navigation,
        // method and password rows.
        LoadLanguageText(UnitLanguageTable(),
            "[STRINGS]\n24=New method\n29=Back\n35=Next\n42=new\n43=current\n127=Ch#\n136=Analysis\n"
            "137=Waiting\n140=Save\n141=Apply\n143=To root\n144=New alt\n145=Save new\n159=Channel\n227=Password\n"
            "228=Enter password\n343=Blowing\n425=Serial number\n");
    }

    // The channel keeps raw pointers to the elements while the returned vector owns them, so the
    // caller must keep the vector alive as long as the channel or the menu built from it is used.
    std::vector<std::unique_ptr<CElement>> ChannelElements(CChannel& channel,
                                                           const std::vector<std::pair<uint16_t, uint32_t>>& kinds) {
        std::vector<std::unique_ptr<CElement>> elements;
        for (const auto& [type, equal] : kinds) {
            auto element = std::make_unique<CElement>();
            element->SetType(type);
            element->SetEqualNumber(equal);
            // Naming each element "E<type>-<equal>" lets a title show which element a node was
            // made for; a type 74 with equal number 1 reads "E74-1".
            element->SetName("E" + std::to_string(type) + "-" + std::to_string(equal));
            channel.AddElement(element.get());
            elements.push_back(std::move(element));
        }
        return elements;
    }

    platform::sim::CaptureConsole console;
    CPanel panel;
    MenuTree tree;
    CMenu2& root = tree.Root();
};

TEST_F(MenuFactoriesTest, EveryMemberButTheListScreenAddsOneChild) {
    CMenu2 other;
    // Every maker gets the same parent and the title "t"; the remaining arguments only need to be
    // accepted.
    const std::vector<std::pair<const char*, std::function<CMenu2*()>>> members = {
        {"Item", [&] { return MakeMenuItem(&root, "t"); }},
        {"Prompt", [&] { return MakeMenuPrompt(&root, "t", 1); }},
        {"Action", [&] { return MakeMenuAction(&root, "t", 10, 0, 3, 0, 1); }},
        {"ValueSub", [&] { return MakeMenuValueSub(&root, "t", 0, 5, 7, 2, 0, 1, 1, panel); }},
        {"ValueAlt", [&] { return MakeMenuValueAlt(&root, "t", "alt", 0, 5, 7, 0, 1, 0, panel); }},
        {"Submenu", [&] { return MakeSubmenu(&root, "t"); }},
        {"SubmenuAlt", [&] { return MakeSubmenuAlt(&root, "t", "alt"); }},
        {"SubmenuBound", [&] { return MakeSubmenuBound(&root, "t", 13, 2); }},
        {"SubmenuView", [&] { return MakeSubmenuView(&root, 1, "t", "alt", 0, 5, 9, 0); }},
        {"View", [&] { return MakeMenuView(&root, "t", 0, 5, 9); }},
        {"ViewSub", [&] { return MakeMenuViewSub(&root, "t", 0, 5, 9, 4); }},
        {"Value", [&] { return MakeMenuValue(&root, "t", 0, 5, 7, 0); }},
        {"Choice", [&] { return MakeMenuChoice(&root, "t", 0, 5, 7, 0, panel); }},
        {"ChoiceSub", [&] { return MakeMenuChoiceSub(&root, "t", 0, 5, 7, 1, 0, panel); }},
        {"Pair", [&] { return MakeMenuPair(&root, "t", 0, 5, 7, 8); }},
        {"Signed", [&] { return MakeMenuSigned(&root, "t", 0, 5, 7, 0, 1); }},
        {"Link", [&] { return MakeMenuLink(&root, "t", &other); }},
        {"LinkAction", [&] { return MakeMenuLinkAction(&root, 1, "t", 10, 0, 3, 0, &other, 1); }},
    };
    for (const auto& [name, make] : members) {
        SCOPED_TRACE(name);
        const uint8_t before = root.GetChildCount();
        CMenu2* node = make();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(root.GetChildCount(), before + 1);
        EXPECT_EQ(root.GetChild(before), node);
        EXPECT_EQ(node->GetParent(), &root);
        EXPECT_STREQ(node->GetTitle(), "t");
    }
    // MakeListScreen sets the parent but does not append the node. The test therefore owns it
    // through unique_ptr, and the child count stays at the 18 added above.
    std::unique_ptr<CMenu2> list(MakeListScreen(&root, "list"));
    EXPECT_EQ(root.GetChildCount(), members.size());
    EXPECT_EQ(list->GetParent(), &root);
    EXPECT_EQ(list->GetKind(), MENU_KIND_LIST);
}

TEST_F(MenuFactoriesTest, MembersSetTheirRoles) {
    CMenu2* pair = MakeMenuPair(&root, "Temp", 0, 5, 7, 8);
    EXPECT_EQ(pair->HasValue(), 1);
    EXPECT_EQ(pair->HasValue2(), 1);
    EXPECT_EQ(pair->IsEditable(), 0);
    EXPECT_EQ(pair->GetParam(), 7);
    EXPECT_EQ(pair->GetParam2(), 8);

    CMenu2* value = MakeMenuValue(&root, "Temp", 5, 9, 203, MENU_KIND_CHOICE);
    EXPECT_EQ(value->IsEditable(), 1);
    EXPECT_EQ(value->GetKind(), MENU_KIND_CHOICE);
    EXPECT_EQ(value->GetCaseCount(), 0);  // never filled
    EXPECT_EQ(value->GetClass(), 5);
    EXPECT_EQ(value->GetNumber(), 9);

    CMenu2* view = MakeMenuViewSub(&root, "View", 0, 5, 9, 4);
    EXPECT_EQ(view->HasValue(), 0);
    EXPECT_EQ(view->HasValue2(), 1);
    EXPECT_EQ(view->IsEditable(), 0);
    EXPECT_EQ(view->GetSub2(), 4);

    CMenu2* signedValue = MakeMenuSigned(&root, "Shift", 0, 5, 7, 2, 1);
    EXPECT_EQ(signedValue->IsSigned(), 1);
    EXPECT_EQ(signedValue->GetSub(), 2);
    // The last argument decides IsSigned: 1 sets it and 0 leaves it clear.
    EXPECT_EQ(MakeMenuSigned(&root, "Plain", 0, 5, 7, 2, 0)->IsSigned(), 0);

    CMenu2* alt = MakeMenuValueAlt(&root, "Save", "Saving", 10, 0, 4, 0, 1, 1, panel);
    // With these arguments, MakeMenuValueAlt yields a node that is both a command and a submenu,
    // and that uses its alt title.
    EXPECT_EQ(alt->GetUseAltTitle(), 1);
    EXPECT_STREQ(alt->GetAltTitle(), "Saving");
    EXPECT_EQ(alt->IsCommand(), 1);
    EXPECT_EQ(alt->IsSubmenu(), 1);

    CMenu2* link = MakeMenuLinkAction(&root, 1, "Go", 10, 0, 3, 0, alt, 1);
    EXPECT_EQ(link->IsLink(), 1);
    EXPECT_EQ(link->GetLink(), alt);
    EXPECT_EQ(link->IsCommand(), 1);
}

TEST_F(MenuFactoriesTest, TitlesAreConvertedToTheDisplayCodePageUnlessAskedNotTo) {
    const std::string cyrillic = "\xD0\x9A\xD0\xB0";  // two letters in UTF-8
    // A four-byte UTF-8 title comes out as two display bytes, and a title longer than 20
    // characters is cut to 20.
    EXPECT_STREQ(MakeMenuItem(&root, cyrillic)->GetTitle(), "\x8A\xA0");
    // With a first argument of 0 the title is stored as given, while the alt title is still
    // converted from UTF-8, so both read the same two bytes.
    CMenu2* raw = MakeSubmenuView(&root, 0, "\x8A\xA0", cyrillic, 0, 5, 9, 0);
    EXPECT_STREQ(raw->GetTitle(), "\x8A\xA0");
    EXPECT_STREQ(raw->GetAltTitle(), "\x8A\xA0");
    EXPECT_EQ(raw->IsEditable(), 0);
    EXPECT_EQ(raw->HasValue2(), 1);
    EXPECT_STREQ(MakeMenuItem(&root, std::string(30, 'x'))->GetTitle(), std::string(20, 'x').c_str());
}

TEST_F(MenuFactoriesTest, ChoiceMakersFillTheChoicesThePanelLists) {
    CChromatograph chromatograph;
    panel.Wiring().chrom = &chromatograph;
    // The panel answers the count request with a decimal string, hence stoi; at least two choices
    // are needed for the comparison to test the order.
    const uint32_t count = static_cast<uint32_t>(
        std::stoi(GetParamChoice(panel, TYPE_NULL, 0, 16, kChoiceReqCount, 0, 0, 0)));
    ASSERT_GT(count, 1u);
    CMenu2* filled = MakeMenuChoice(&root, "Add", TYPE_NULL, 0, 16, MENU_KIND_CHOICE, panel);
    ASSERT_EQ(filled->GetCaseCount(), count);
    for (uint32_t i = 0; i < count; ++i) {
        // Case i must equal the text the panel returns for choice i of the same binding.
        EXPECT_EQ(filled->GetCase(static_cast<uint8_t>(i)),
                  GetParamChoice(panel, TYPE_NULL, 0, 16, kChoiceReqText, 0, i, 0));
    }
    // Kind 1 through MakeMenuValue stays empty; another kind never asks.
    EXPECT_EQ(MakeMenuValue(&root, "Add", TYPE_NULL, 0, 16, MENU_KIND_CHOICE)->GetCaseCount(), 0);
    EXPECT_EQ(MakeMenuChoice(&root, "Add", TYPE_NULL, 0, 16, MENU_KIND_NUMBER, panel)->GetCaseCount(), 0);
    // The apply rows of the method menus list their choices too.
    MenuCurrMethodCommands(&root, "alt", panel);
    // Root children 0 to 2 were added above, so child 3 is the method command menu. Its first
    // child is the save value, whose first child is the Apply row holding the choices.
    EXPECT_GT(root.GetChild(3)->GetChild(0)->GetChild(0)->GetCaseCount(), 0);
    // Unwires the local chromatograph before it goes out of scope, since the panel outlives this
    // test body.
    panel.Wiring().chrom = nullptr;
}

TEST_F(MenuFactoriesTest, AFullOrMissingParentMakesNothing) {
    // The child count is 8-bit, so 255 children fill a node and the next maker returns nullptr
    // without adding anything.
    for (int i = 0; i < 255; ++i) {
        ASSERT_NE(MakeMenuItem(&root, "row"), nullptr);
    }
    EXPECT_EQ(MakeSubmenu(&root, "one too many"), nullptr);
    EXPECT_EQ(root.GetChildCount(), 255);
    EXPECT_EQ(MakeMenuItem(nullptr, "orphan"), nullptr);
    // A chain stops at the first refusal.
    MenuNewMethodCommands(nullptr, panel);
    CMenu2* current = nullptr;
    CChromatograph chromatograph;
    MenuPasswordPrompt(current, chromatograph);
    EXPECT_EQ(current, nullptr);
}

TEST_F(MenuFactoriesTest, NavigationRowsCarryTheirCodes) {
    struct Case {
        CMenu2* (*add)(CMenu2*);
        int32_t code;
        const char* title;
    };
    // Each helper adds a plain row of class TYPE_NULL whose param holds its navigation code: 2 and
    // 5 are both titled Back, 1 and 4 both Next.
    for (const Case& c : {Case{AddNavPrev, 2, "Back"}, Case{AddNavBack, 5, "Back"}, Case{AddNavNext, 1, "Next"},
                          Case{AddNavNextOuter, 4, "Next"}}) {
        CMenu2* node = c.add(&root);
        EXPECT_EQ(node->GetClass(), TYPE_NULL);
        EXPECT_EQ(node->GetNumber(), 0);
        EXPECT_EQ(node->GetParam(), c.code);
        EXPECT_EQ(node->IsCommand(), 0);
        EXPECT_STREQ(node->GetTitle(), c.title);
    }
}

TEST_F(MenuFactoriesTest, MethodCommandMenus) {
    MenuCurrMethodCommands(&root, "Curr alt", panel);
    MenuNewMethodCommands(&root, panel);
    ASSERT_EQ(root.GetChildCount(), 2);
    struct Expected {
        const char* title;
        const char* alt;
        const char* valueTitle;
        int32_t saveCode;
        uint8_t saveKind;
        int32_t applyCode;
    };
    // Both menus share one shape: a submenu holding a save value with an Apply row and a code-3
    // row, followed by a To root row. The table lists only the parts that differ.
    const Expected expected[] = {{"Next", "Curr alt", "Save", 4, MENU_KIND_CHOICE, 5},
                                 {"New method", "New alt", "Save new", 7, MENU_KIND_NUMBER, 6}};
    for (uint8_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CMenu2* a = root.GetChild(i);
        EXPECT_STREQ(a->GetTitle(), expected[i].title);
        EXPECT_STREQ(a->GetAltTitle(), expected[i].alt);
        EXPECT_EQ(a->IsSubmenu(), 1);
        ASSERT_EQ(a->GetChildCount(), 2);
        CMenu2* b = a->GetChild(0);
        EXPECT_STREQ(b->GetTitle(), expected[i].valueTitle);
        EXPECT_STREQ(b->GetAltTitle(), expected[i].alt);
        EXPECT_EQ(b->GetParam(), expected[i].saveCode);
        EXPECT_EQ(b->GetKind(), expected[i].saveKind);
        EXPECT_EQ(b->IsCommand(), 1);
        EXPECT_EQ(b->IsSubmenu(), 1);
        ASSERT_EQ(b->GetChildCount(), 2);
        EXPECT_STREQ(b->GetChild(0)->GetTitle(), "Apply");
        EXPECT_EQ(b->GetChild(0)->GetParam(), expected[i].applyCode);
        EXPECT_EQ(b->GetChild(0)->GetKind(), MENU_KIND_CHOICE);
        EXPECT_EQ(b->GetChild(0)->IsSubmenu(), 0);
        EXPECT_EQ(b->GetChild(1)->GetParam(), 3);
        EXPECT_EQ(a->GetChild(1)->GetParam(), 3);
        EXPECT_STREQ(a->GetChild(1)->GetTitle(), "To root");
    }
}

TEST_F(MenuFactoriesTest, ChannelMethodMakesOneSubmenuPerElementKindByKind) {
    CChannel channel(nullptr);
    channel.SetUniqueNumber(900);
    // The elements are added as a tap, then two detectors. They come out by type (the detectors,
    // 74, before the tap, 77), while the two detectors keep the order they were added in.
    const auto elements = ChannelElements(channel, {{TYPE_TAP, 4}, {TYPE_DET, 1}, {TYPE_DET, 0}});
    MenuChannelMethod(tree, &root, channel, panel);
    ASSERT_EQ(root.GetChildCount(), 7);
    const std::vector<std::string> titles = {"Analysis", "Waiting", "Blowing", "E74-1", "E74-0", "E77-4", "Back"};
    for (uint8_t i = 0; i < 7; ++i) {
        EXPECT_EQ(std::string(root.GetChild(i)->GetTitle()), titles[i]);
    }
    // The three method rows bind slot METHOD_SLOT_CURR and the channel's number 900, with codes
    // 203, 204 and 210; the last row is Back, code 2.
    EXPECT_EQ(root.GetChild(0)->GetClass(), METHOD_SLOT_CURR);
    EXPECT_EQ(root.GetChild(0)->GetNumber(), 900);
    EXPECT_EQ(root.GetChild(0)->GetParam(), 203);
    EXPECT_EQ(root.GetChild(1)->GetParam(), 204);
    EXPECT_EQ(root.GetChild(2)->GetParam(), 210);
    EXPECT_EQ(root.GetChild(2)->GetKind(), MENU_KIND_CHOICE);
    EXPECT_EQ(root.GetChild(3)->IsSubmenu(), 1);
    // The tree records each element submenu under its type and equal number.
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_DET, 1), root.GetChild(3));
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_DET, 0), root.GetChild(4));
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_TAP, 4), root.GetChild(5));
    EXPECT_EQ(root.GetChild(6)->GetParam(), 2);
}

TEST_F(MenuFactoriesTest, AnElementBeyondItsTableGetsItsNodeButNoEntry) {
    CChannel channel(nullptr);
    // Equal number 30 falls outside the tap table, so the tap still gets its node (child 4) but no
    // entry, and the builder reports it on the console exactly once.
    const auto elements = ChannelElements(channel, {{TYPE_TAP, 30}, {TYPE_CLAPAN, 2}});
    MenuChannelMethod(tree, &root, channel, panel);
    ASSERT_EQ(root.GetChildCount(), 6);
    EXPECT_STREQ(root.GetChild(3)->GetTitle(), "E71-2");
    EXPECT_STREQ(root.GetChild(4)->GetTitle(), "E77-30");
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_CLAPAN, 2), root.GetChild(3));
    int said = 0;
    for (const std::string& line : console.Lines()) {
        said += line.find("EqualNumber 30") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(said, 1);
    // A rebuild deletes the nodes, and their entries with them.
    MenuClearChildren(&root);
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_CLAPAN, 2), nullptr);
}

TEST_F(MenuFactoriesTest, PasswordPromptBecomesTheCurrentMenu) {
    CChromatograph chromatograph;
    chromatograph.SetUniqueNumber(77);
    // `current` is passed by reference; the call replaces it with the new prompt node, which it
    // makes a child of root.
    CMenu2* current = &root;
    MenuPasswordPrompt(current, chromatograph);
    ASSERT_NE(current, &root);
    EXPECT_EQ(current->GetParent(), &root);
    EXPECT_EQ(current->IsPrompt(), 1);
    EXPECT_STREQ(current->GetTitle(), "Enter password");
    ASSERT_EQ(current->GetChildCount(), 1);
    CMenu2* value = current->GetChild(0);
    EXPECT_STREQ(value->GetTitle(), "Password");
    EXPECT_EQ(value->GetClass(), 0);
    // The password row binds class 0 and the chromatograph's number 77 with code 67, and it is
    // editable.
    EXPECT_EQ(value->GetNumber(), 77);
    EXPECT_EQ(value->GetParam(), 67);
    EXPECT_EQ(value->IsEditable(), 1);
    // DropPrompts removes the prompt from root, leaving root empty again.
    root.DropPrompts();
    EXPECT_EQ(root.GetChildCount(), 0);
}

TEST_F(MenuFactoriesTest, VersionItemsComeFromTheProtocolTexts) {
    CElement element;
    element.SetUniqueNumber(12);
    // Three rows: two titled from the KeyStrings texts, then a read-only serial number row bound
    // to the element's number 12 with second code 72.
    MakeVersionItems(&root, element);
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(std::string(root.GetChild(0)->GetTitle()), KeyStrings::kVersionText);
    EXPECT_EQ(std::string(root.GetChild(1)->GetTitle()), KeyStrings::kBuildDate);
    EXPECT_STREQ(root.GetChild(2)->GetTitle(), "Serial number");
    EXPECT_EQ(root.GetChild(2)->GetNumber(), 12);
    EXPECT_EQ(root.GetChild(2)->GetParam2(), 72);
    EXPECT_EQ(root.GetChild(2)->IsEditable(), 0);
}

TEST_F(MenuFactoriesTest, ChannelItemsOfBothMethodMenus) {
    CChannel channel(nullptr);
    channel.SetEqualNumber(1);
    // Both items title the channel by its equal number plus one, so 1 gives "Channel 2". The alt
    // title joins text 127, the same number and text 43 or 42, e.g. "Ch#2.current".
    CMenu2* current = MenuCurrMethodChannelItem(&root, channel);
    CMenu2* fresh = MenuNewMethodChannelItem(&root, channel);
    for (CMenu2* item : {current, fresh}) {
        EXPECT_STREQ(item->GetTitle(), "Channel 2");
        EXPECT_EQ(item->IsSubmenu(), 1);
        EXPECT_EQ(item->GetUseAltTitle(), 1);
    }
    EXPECT_STREQ(current->GetAltTitle(), "Ch#2.current");
    EXPECT_STREQ(fresh->GetAltTitle(), "Ch#2.new");
}

}  // namespace menu_factories_test
