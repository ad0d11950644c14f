#include "ui/Menu2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "model/Element.h"
#include "ui/MenuNodeTables.h"

namespace menu_node_test {

// A node that owns its children for the test's lifetime (the tree deletes them through MenuClearChildren).
struct NodeWithChildren {
    explicit NodeWithChildren(int count) {
        for (int i = 0; i < count; ++i) {
            auto* child = new CMenu2;
            child->SetTitle("child " + std::to_string(i));
            child->SetParent(&node);
            node.AddChild(child);
        }
    }
    ~NodeWithChildren() { MenuClearChildren(&node); }
    CMenu2 node;
};

TEST(MenuNode, StartsEmptyWithTheCursorOnRowOne) {
    CMenu2 node;
    EXPECT_EQ(node.GetCursorRow(), 1);
    EXPECT_EQ(node.GetTop(), 0);
    EXPECT_EQ(node.GetChildCount(), 0);
    EXPECT_EQ(node.GetCaseCount(), 0);
    EXPECT_STREQ(node.GetTitle(), "");
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_EQ(node.IsEditable(), 0);
}

TEST(MenuNode, NoChildrenGivesNoCurrentChildAndGetChildAnswersTheParent) {
    platform::sim::CaptureConsole console;
    CMenu2 parent;
    CMenu2 node;
    node.SetParent(&parent);
    EXPECT_EQ(node.CurrentChild(), nullptr);
    EXPECT_EQ(node.GetChild(0), &parent);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{"ERROR: CMenu2::GetChild"});
    // The root is its own parent.
    parent.SetParent(&parent);
    EXPECT_EQ(parent.GetChild(3), &parent);
}

TEST(MenuNode, CurrentChildWrapsPastTheEndOfTheList) {
    struct Case {
        int children;
        uint8_t top;
        uint8_t row;
        int index;
    };
    for (const Case& c : {Case{5, 4, 3, 1}, Case{3, 0, 3, 2}, Case{5, 0, 1, 0}, Case{5, 3, 2, 4}, Case{5, 4, 2, 0},
                          Case{1, 0, 3, 1}}) {
        SCOPED_TRACE(testing::Message() << c.children << " " << int(c.top) << " " << int(c.row));
        NodeWithChildren tree(c.children);
        tree.node.SetTop(c.top);
        tree.node.SetCursorRow(c.row);
        CMenu2* expected = c.index < c.children ? tree.node.GetChild(static_cast<uint8_t>(c.index)) : nullptr;
        EXPECT_EQ(tree.node.CurrentChild(), expected);
    }
}

TEST(MenuNode, TextsAreCutAtTwentyCharacters) {
    CMenu2 node;
    const std::string longText = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25
    node.SetTitle(longText);
    node.SetAltTitle(longText);
    node.SetValueText(longText);
    node.SetValue2Text(longText);
    for (const char* text : {node.GetTitle(), node.GetAltTitle(), node.GetValueText(), node.GetValue2Text()}) {
        EXPECT_EQ(std::string(text), longText.substr(0, 20));
    }
    // A converted text carries its terminating zero along; the copy stops there.
    node.SetTitle(std::string("Temp\0xyz", 8));
    EXPECT_STREQ(node.GetTitle(), "Temp");
}

TEST(MenuNode, DropPromptsUnlinksOnlyThePrompts) {
    CMenu2 node;
    CMenu2 first;
    CMenu2 prompt;
    CMenu2 last;
    prompt.SetPrompt(1);
    for (CMenu2* child : {&first, &prompt, &last}) {
        node.AddChild(child);
    }
    node.DropPrompts();
    ASSERT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(node.GetChild(0), &first);
    EXPECT_EQ(node.GetChild(1), &last);
    EXPECT_STREQ(prompt.GetTitle(), "");  // still there to be read
}

TEST(MenuNode, ListsAndTheirCountsStayEqual) {
    CMenu2 node;
    CMenu2 a, b, c;
    node.AddChild(&a);
    node.InsertChild(0, &b);
    node.InsertChild(2, &c);
    ASSERT_EQ(node.GetChildCount(), 3);
    EXPECT_EQ(node.GetChild(0), &b);
    EXPECT_EQ(node.GetChild(1), &a);
    EXPECT_EQ(node.GetChild(2), &c);
    node.RemoveChild(1);
    node.RemoveChild(7);  // nothing there
    EXPECT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(node.GetChild(1), &c);

    node.AddCase("one");
    node.AddCase("two");
    EXPECT_EQ(node.GetCaseCount(), 2);
    node.SetCaseValue(1);
    EXPECT_EQ(node.GetCurrentCase(), "two");
    // Out of range reads empty.
    EXPECT_EQ(node.GetCase(2), "");
    node.SetCaseValue(9);
    EXPECT_EQ(node.GetCurrentCase(), "");
}

TEST(MenuNode, EightBitCountsRefuseTheTwoHundredFiftySixthEntry) {
    platform::sim::CaptureConsole console;
    CMenu2 node;
    std::vector<std::unique_ptr<CMenu2>> children;
    for (int i = 0; i < 256; ++i) {
        children.push_back(std::make_unique<CMenu2>());
        EXPECT_EQ(node.AddChild(children.back().get()), i < 255) << i;
        EXPECT_EQ(node.AddCase(std::to_string(i)), i < 255) << i;
    }
    EXPECT_EQ(node.GetChildCount(), 255);
    EXPECT_EQ(node.GetCaseCount(), 255);
    EXPECT_EQ(node.GetChild(254), children[254].get());
    EXPECT_EQ(node.GetCase(254), "254");
    EXPECT_EQ(console.Lines().size(), 2u);
}

TEST(MenuNode, SetHasValueMakesTheValueEditableUntilCleared) {
    CMenu2 node;
    node.SetHasValue(1);
    EXPECT_EQ(node.IsEditable(), 1);
    node.ClearEditable();
    EXPECT_EQ(node.HasValue(), 1);
    EXPECT_EQ(node.IsEditable(), 0);
}

TEST(MenuNode, ClearChildrenDeletesWholeSubtreesAndTheirTableEntries) {
    auto root = std::make_unique<CMenu2>();
    auto* child = new CMenu2;
    auto* grandchild = new CMenu2;
    root->AddChild(child);
    child->AddChild(grandchild);
    root->AddChild(new CMenu2);
    ASSERT_TRUE(currMethodElementNodes.Set(TYPE_DET, 3, grandchild));
    ASSERT_TRUE(currMethodElementNodes.Set(TYPE_TAP, 24, child));
    MenuClearChildren(root.get());
    EXPECT_EQ(root->GetChildCount(), 0);
    // A later node may take the old address: the tables must not still point there.
    EXPECT_EQ(currMethodElementNodes.Get(TYPE_DET, 3), nullptr);
    EXPECT_EQ(currMethodElementNodes.Get(TYPE_TAP, 24), nullptr);
    MenuClearChildren(nullptr);
    MenuDeleteTree(nullptr);
}

TEST(MenuNode, DeleteTreeLeavesTheListForTheNodeDeletedNext) {
    auto* node = new CMenu2;
    auto* child = new CMenu2;
    node->AddChild(child);
    child->AddChild(new CMenu2);
    MenuDeleteTree(node);
    EXPECT_EQ(node->GetChildCount(), 1);
    delete node;
}

TEST(MenuNodeTables, AnEqualNumberBeyondItsTableIsRefusedAndSaid) {
    platform::sim::CaptureConsole console;
    CMenu2 node;
    struct Case {
        uint16_t type;
        uint32_t size;
    };
    for (const Case& c : {Case{TYPE_VAP, 10}, Case{TYPE_DET, 10}, Case{TYPE_ST, 16}, Case{TYPE_CLAPAN, 10},
                          Case{TYPE_TAP, 25}, Case{TYPE_INJ, 10}, Case{TYPE_ED, 25}, Case{TYPE_GI, 16}}) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(currMethodElementNodes.Set(c.type, c.size - 1, &node));
        EXPECT_EQ(currMethodElementNodes.Get(c.type, c.size - 1), &node);
        EXPECT_FALSE(currMethodElementNodes.Set(c.type, c.size, &node));
        EXPECT_EQ(currMethodElementNodes.Get(c.type, c.size), nullptr);
        currMethodElementNodes.Set(c.type, c.size - 1, nullptr);
    }
    EXPECT_FALSE(currMethodElementNodes.Set(TYPE_CHAN, 0, &node));
    EXPECT_EQ(console.Lines().size(), 9u);
}

}  // namespace menu_node_test
