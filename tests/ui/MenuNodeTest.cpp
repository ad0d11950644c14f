/*
 * Tests CMenu2 nodes and the MenuTree around them. A node keeps its children and choice cases in
 * lists counted in eight bits, picks its current child from top and cursor row, and cuts its texts
 * to twenty characters. MenuClearChildren and RemoveChild take whole subtrees out of the tree, and
 * node-table entries, the tree's saved pointers and links that aimed into those subtrees are
 * cleared. MenuTree::Reseat then walks back down by the titles the shown node had, and
 * MenuElementNodes bounds each element type's numbers.
 */
#include "ui/Menu2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "model/Element.h"
#include "ui/MenuNodeTables.h"
#include "ui/MenuTree.h"

namespace menu_node_test {

// A node with count children titled "child 0", "child 1" and so on. The node owns them, so they
// live as long as the helper does.
struct NodeWithChildren {
    explicit NodeWithChildren(int count) {
        for (int i = 0; i < count; ++i) {
            node.AddChild(std::make_unique<CMenu2>())->SetTitle("child " + std::to_string(i));
        }
    }
    CMenu2 node;
};

// A child titled `title` added under `parent`.
CMenu2* Child(CMenu2* parent, const std::string& title) {
    // parent keeps ownership, so the returned pointer stays valid only until the child is removed
    // or cleared.
    CMenu2* child = parent->AddChild(std::make_unique<CMenu2>());
    child->SetTitle(title);
    child->SetSubmenu(1);
    return child;
}

// A fresh node has its cursor on row 1 with top 0, no parent, an empty title and is not editable.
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

// GetChild past the end writes one error line and returns the parent rather than null. On the
// root, which is its own parent, it therefore returns the root.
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
    // CurrentChild takes index top + row - 1 and subtracts the child count once if that is past
    // the end; an index still past the end gives null. For example, 5 children with top 4 and row
    // 3 give 6-5=1, while one child with top 0 and row 3 gives 2-1=1, which is past the end, so
    // null.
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

// Each of the four texts keeps only the first 20 of its 25 characters.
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

// Only the middle child is marked as a prompt, and the other two keep their order.
TEST(MenuNode, DropPromptsTakesOnlyThePrompts) {
    CMenu2 node;
    CMenu2* first = node.AddChild(std::make_unique<CMenu2>());
    node.AddChild(std::make_unique<CMenu2>())->SetPrompt(1);
    CMenu2* last = node.AddChild(std::make_unique<CMenu2>());
    node.DropPrompts();
    ASSERT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(node.GetChild(0), first);
    EXPECT_EQ(node.GetChild(1), last);
}

// InsertChild at 0 puts b first, and at 2, equal to the count, it puts c last. Each added child
// gets node as its parent. RemoveChild hands the child back and returns null past the end, and the
// count follows every change.
TEST(MenuNode, ListsAndTheirCountsStayEqual) {
    CMenu2 node;
    CMenu2* a = node.AddChild(std::make_unique<CMenu2>());
    CMenu2* b = node.InsertChild(0, std::make_unique<CMenu2>());
    CMenu2* c = node.InsertChild(2, std::make_unique<CMenu2>());
    ASSERT_EQ(node.GetChildCount(), 3);
    EXPECT_EQ(node.GetChild(0), b);
    EXPECT_EQ(node.GetChild(1), a);
    EXPECT_EQ(node.GetChild(2), c);
    EXPECT_EQ(a->GetParent(), &node);
    EXPECT_EQ(node.RemoveChild(1).get(), a);
    EXPECT_EQ(node.RemoveChild(7), nullptr);  // nothing there
    EXPECT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(node.GetChild(1), c);

    node.AddCase("one");
    node.AddCase("two");
    EXPECT_EQ(node.GetCaseCount(), 2);
    // The case value indexes the case list, so 1 picks "two".
    node.SetCaseValue(1);
    EXPECT_EQ(node.GetCurrentCase(), "two");
    // Out of range reads empty.
    EXPECT_EQ(node.GetCase(2), "");
    node.SetCaseValue(9);
    EXPECT_EQ(node.GetCurrentCase(), "");
}

// With eight-bit counts each list holds 255 entries: the 256th AddChild returns null and the 256th
// AddCase returns false. Each refusal writes one console line, two in all.
TEST(MenuNode, EightBitCountsRefuseTheTwoHundredFiftySixthEntry) {
    platform::sim::CaptureConsole console;
    CMenu2 node;
    CMenu2* lastTaken = nullptr;
    for (int i = 0; i < 256; ++i) {
        CMenu2* child = node.AddChild(std::make_unique<CMenu2>());
        EXPECT_EQ(child != nullptr, i < 255) << i;
        lastTaken = child != nullptr ? child : lastTaken;
        EXPECT_EQ(node.AddCase(std::to_string(i)), i < 255) << i;
    }
    EXPECT_EQ(node.GetChildCount(), 255);
    EXPECT_EQ(node.GetCaseCount(), 255);
    EXPECT_EQ(node.GetChild(254), lastTaken);
    EXPECT_EQ(node.GetCase(254), "254");
    EXPECT_EQ(console.Lines().size(), 2u);
}

// SetHasValue also makes the node editable, while ClearEditable drops only the editability and
// keeps the value flag.
TEST(MenuNode, SetHasValueMakesTheValueEditableUntilCleared) {
    CMenu2 node;
    node.SetHasValue(1);
    EXPECT_EQ(node.IsEditable(), 1);
    node.ClearEditable();
    EXPECT_EQ(node.HasValue(), 1);
    EXPECT_EQ(node.IsEditable(), 0);
}

// Clearing root deletes the child and grandchild together. Every table entry, menuConfig and
// channel slot that pointed into them is cleared, and a null node is accepted.
TEST(MenuNode, ClearChildrenDeletesWholeSubtreesAndTheirTableEntries) {
    MenuTree tree;
    CMenu2* root = &tree.Root();
    CMenu2* child = Child(root, "child");
    CMenu2* grandchild = Child(child, "grandchild");
    Child(root, "other");
    ASSERT_TRUE(tree.currMethodElementNodes.Set(TYPE_DET, 3, grandchild));
    ASSERT_TRUE(tree.currMethodElementNodes.Set(TYPE_TAP, 24, child));
    tree.menuConfig = child;
    tree.currMethodChannelNodes[1] = grandchild;
    MenuClearChildren(root);
    EXPECT_EQ(root->GetChildCount(), 0);
    // A later node may take the old address: the tables must not still point there.
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_DET, 3), nullptr);
    EXPECT_EQ(tree.currMethodElementNodes.Get(TYPE_TAP, 24), nullptr);
    EXPECT_EQ(tree.menuConfig, nullptr);
    EXPECT_EQ(tree.currMethodChannelNodes[1], nullptr);
    MenuClearChildren(nullptr);
}

// RemoveChild hands the subtree back whole: the removed node keeps its child, both lose their
// tree, and the settings table entry for the grandchild is cleared.
TEST(MenuNode, ARemovedChildLeavesTheTreeWithItsSubtree) {
    MenuTree tree;
    CMenu2* child = Child(&tree.Root(), "child");
    CMenu2* grandchild = Child(child, "grandchild");
    ASSERT_TRUE(tree.settingsElementNodes.Set(TYPE_VAP, 2, grandchild));
    std::unique_ptr<CMenu2> removed = tree.Root().RemoveChild(0);
    ASSERT_EQ(removed.get(), child);
    EXPECT_EQ(tree.Root().GetChildCount(), 0);
    EXPECT_EQ(removed->GetTree(), nullptr);
    EXPECT_EQ(grandchild->GetTree(), nullptr);
    EXPECT_EQ(tree.settingsElementNodes.Get(TYPE_VAP, 2), nullptr);
    EXPECT_EQ(removed->GetChild(0), grandchild);
}

// Two links are cleared when their target's subtree is deleted: one set on a row already in the
// tree, and one set before its node was added.
TEST(MenuNode, ALinkLosesItsTargetWhenTheTargetLeavesTheTree) {
    MenuTree tree;
    CMenu2* target = Child(Child(&tree.Root(), "methods"), "detector");
    CMenu2* row = Child(Child(&tree.Root(), "detectors"), "link");
    row->SetLink(target);
    row->SetIsLink(1);
    // Linked before it joins the tree, too.
    auto loose = std::make_unique<CMenu2>();
    loose->SetLink(target);
    // Root child 1 is "detectors", so this puts the early-linked node into the tree.
    CMenu2* early = tree.Root().GetChild(1)->AddChild(std::move(loose));
    MenuClearChildren(tree.Root().GetChild(0));
    EXPECT_EQ(row->GetLink(), nullptr);
    EXPECT_EQ(early->GetLink(), nullptr);
}

// What is shown stays on live nodes when a rebuild takes the nodes it stood on: up to the rebuilt node, then
// down again along the titles it had, as far as they exist after the rebuild.
TEST(MenuTree, WhatIsShownFollowsARebuildByItsTitles) {
    struct Case {
        const char* what;
        std::vector<std::string> rebuilt;  // the rebuilt node's new children, each with one child "inner"
        std::string shownAt;               // the title the node on display ends on
    };
    // In "moved", second sits at index 0, so the walk must find it by title rather than by
    // position. In "its title gone" only "first" remains, so the walk stops at the rebuilt node.
    const Case cases[] = {
        {"the same titles", {"first", "second"}, "inner"},
        {"moved to another position", {"second", "first"}, "inner"},
        {"its title gone", {"first"}, "rebuilt"},
        {"nothing left", {}, "rebuilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuTree tree;
        CMenu2* rebuilt = Child(&tree.Root(), "rebuilt");
        Child(Child(rebuilt, "first"), "inner");
        CMenu2* shown = Child(Child(rebuilt, "second"), "inner");
        tree.current = shown;
        // A list screen over a node of the same subtree.
        auto screen = std::make_unique<CMenu2>();
        screen->SetKind(MENU_KIND_LIST);
        screen->SetParent(shown);
        // Opening the screen makes it current. current is then set back to shown, so the rebuild
        // hits a shown node that has a list screen parented on it.
        CMenu2* list = tree.OpenListScreen(std::move(screen));
        ASSERT_EQ(tree.current, list);
        tree.current = shown;

        MenuClearChildren(rebuilt);
        // Clearing moves current up to the rebuilt node, and the list screen's parent with it,
        // before any new children exist.
        EXPECT_EQ(tree.current, rebuilt);
        EXPECT_EQ(list->GetParent(), rebuilt);
        for (const std::string& title : c.rebuilt) {
            Child(Child(rebuilt, title), "inner");
        }
        // Reseat walks down again by the saved titles "second" and "inner", as far as they are
        // found.
        tree.Reseat();
        EXPECT_EQ(tree.current->GetTitle(), c.shownAt);
        EXPECT_EQ(list->GetParent(), tree.current);
        if (c.shownAt == "inner") {
            EXPECT_EQ(tree.current->GetParent()->GetTitle(), std::string("second"));
        }
    }
}

// Here the list screen itself is current and stays so. Only its parent is swapped for the new node
// titled "entry" under menu.
TEST(MenuTree, AListScreenOnDisplayStaysWhileTheNodeUnderItIsRebuilt) {
    MenuTree tree;
    CMenu2* menu = Child(&tree.Root(), "menu");
    CMenu2* entry = Child(menu, "entry");
    tree.current = entry;
    auto screen = std::make_unique<CMenu2>();
    screen->SetKind(MENU_KIND_LIST);
    screen->SetParent(entry);
    CMenu2* list = tree.OpenListScreen(std::move(screen));
    MenuClearChildren(menu);
    Child(menu, "entry");
    tree.Reseat();
    EXPECT_EQ(tree.current, list);
    ASSERT_NE(list->GetParent(), nullptr);
    EXPECT_EQ(list->GetParent()->GetParent(), menu);
    EXPECT_STREQ(list->GetParent()->GetTitle(), "entry");
}

// Each element type's table takes numbers below its size of 10, 16 or 25, and a number equal to
// the size is refused, logged and reads null. TYPE_CHAN has no table and is refused too, giving
// 8+1 = 9 console lines.
TEST(MenuNodeTables, AnEqualNumberBeyondItsTableIsRefusedAndSaid) {
    platform::sim::CaptureConsole console;
    MenuElementNodes currMethodElementNodes;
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
        // Setting null within range clears the entry and writes no console line, as the count of 9
        // shows.
        currMethodElementNodes.Set(c.type, c.size - 1, nullptr);
    }
    EXPECT_FALSE(currMethodElementNodes.Set(TYPE_CHAN, 0, &node));
    EXPECT_EQ(console.Lines().size(), 9u);
}

}  // namespace menu_node_test
