// A menu node's texts, choices and children.
#include "ui/Menu2.h"

#include <algorithm>

#include "platform/Console.h"
#include "ui/MenuTree.h"

// Nodes taken out through RemoveChild or LeaveTree already have a null tree here, so Forget runs
// at most once for any node.
CMenu2::~CMenu2() {
    // Only a node its tree frees itself (the tree's root, a list screen) goes while still in the tree.
    if (i_tree != nullptr) {
        i_tree->Forget(*this);
    }
}

void CMenu2::CopyText(Text& buffer, std::string_view text) {
    // find answers npos when the view holds no NUL, so the min falls back to the view's size;
    // "ABC\0DE" keeps 3 bytes, and a 25-byte text is cut to 20 on the next line.
    const size_t end = std::min(text.find('\0'), text.size());
    const size_t length = std::min(end, kTextLength);
    std::copy_n(text.data(), length, buffer.data());
    buffer[length] = '\0';
    buffer[kTextLength] = '\0';
}

bool CMenu2::AddCase(std::string_view text) {
    // The limit keeps the count inside uint8_t: at 255 choices the next one is refused and
    // i_caseCount stays 255.
    if (i_cases.size() >= kMaxEntries) {
        platform::Con().Print("ERROR: CMenu2::AddCase: too many choices\n");
        return false;
    }
    i_cases.emplace_back(text);
    // i_caseCount is reset from the vector's size after every add, so the count and GetCase always
    // agree.
    i_caseCount = static_cast<uint8_t>(i_cases.size());
    return true;
}

// Answers a copy; an n at or past the count gives an empty string.
std::string CMenu2::GetCase(uint8_t n) const { return n < i_cases.size() ? i_cases[n] : std::string(); }

// i_childCount always equals the vector's size, so inserting there appends.
CMenu2* CMenu2::AddChild(std::unique_ptr<CMenu2> child) { return InsertChild(i_childCount, std::move(child)); }

CMenu2* CMenu2::InsertChild(uint8_t n, std::unique_ptr<CMenu2> child) {
    // A null child is turned away without a console line.
    if (child == nullptr) {
        return nullptr;
    }
    if (i_children.size() >= kMaxEntries) {
        platform::Con().Print("ERROR: CMenu2::AddChild: too many children\n");
        // Returning here destroys `child`, freeing the refused node with its subtree.
        return nullptr;
    }
    CMenu2* added = child.get();
    added->i_parent = this;
    // An index past the end is clamped: InsertChild(200, x) on a node with 3 children puts x at
    // position 3.
    const size_t at = std::min<size_t>(n, i_children.size());
    i_children.insert(i_children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    i_childCount = static_cast<uint8_t>(i_children.size());
    // The child's whole subtree takes this node's tree, and any link set before adding is
    // registered with the tree here through SetTree.
    if (i_tree != nullptr) {
        added->SetTree(i_tree);
    }
    return added;
}

std::unique_ptr<CMenu2> CMenu2::RemoveChild(uint8_t n) {
    if (n >= i_children.size()) {
        return nullptr;
    }
    CMenu2& child = *i_children[n];
    // The tree hears of the detach first, while the child is still one of its nodes; LeaveTree
    // then drops the subtree from its tables and clears i_tree, so the child's destructor calls no
    // second Forget.
    if (i_tree != nullptr) {
        i_tree->Detaching(child);
    }
    child.LeaveTree();
    // Moving the pointer out before erase gives the answer ownership; erase shifts the later
    // children down by one.
    std::unique_ptr<CMenu2> removed = std::move(i_children[n]);
    i_children.erase(i_children.begin() + n);
    i_childCount = static_cast<uint8_t>(i_children.size());
    return removed;
}

void CMenu2::ClearChildren() {
    // Taking the last child each time means no remaining child is shifted.
    while (!i_children.empty()) {
        RemoveChild(static_cast<uint8_t>(i_children.size() - 1));
    }
}

CMenu2* CMenu2::GetChild(uint8_t n) {
    // An out-of-range n answers the parent, which is null for a node without one.
    if (n >= i_childCount) {
        platform::Con().Print("ERROR: CMenu2::GetChild\n");
        return i_parent;
    }
    return i_children[n].get();
}

int CMenu2::IndexOf(const CMenu2* child) const {
    for (size_t i = 0; i < i_children.size(); ++i) {
        if (i_children[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CMenu2* CMenu2::CurrentChild() {
    const unsigned s = static_cast<unsigned>(i_top) + i_cursorRow;
    // Positions past the count wrap around: with 3 children, top 2 and cursor row 3 give s = 5 and
    // index 5 - 3 - 1 = 1; top 0 and row 1 give index 0. An s of 0 wraps the unsigned subtraction,
    // so the range check answers null.
    const unsigned index = s > i_childCount ? s - i_childCount - 1 : s - 1;
    return index < i_children.size() ? i_children[index].get() : nullptr;
}

void CMenu2::DropPrompts() {
    // i is decremented before use, so the walk starts at the last index; going downward,
    // RemoveChild only shifts children already visited.
    for (size_t i = i_children.size(); i-- > 0;) {
        // Only a prompt flag of exactly 1 counts; other nonzero values stay.
        if (i_children[i]->IsPrompt() == 1) {
            RemoveChild(static_cast<uint8_t>(i));
        }
    }
}

void CMenu2::SetTree(MenuTree* tree) {
    i_tree = tree;
    // Only a node with a link is watched, so the tree can clear that link when its target leaves.
    if (tree != nullptr && i_link != nullptr) {
        tree->WatchLink(*this);
    }
    for (const std::unique_ptr<CMenu2>& child : i_children) {
        child->SetTree(tree);
    }
}

void CMenu2::LeaveTree() {
    // A node outside any tree has nothing to forget, and its children are not visited.
    if (i_tree == nullptr) {
        return;
    }
    i_tree->Forget(*this);
    i_tree = nullptr;
    for (const std::unique_ptr<CMenu2>& child : i_children) {
        child->LeaveTree();
    }
}

void CMenu2::SetLink(CMenu2* node) {
    i_link = node;
    if (i_tree != nullptr && node != nullptr) {
        i_tree->WatchLink(*this);
    }
}

void MenuClearChildren(CMenu2* node) {
    // Null is accepted, so a failed factory's answer can be passed straight in.
    if (node != nullptr) {
        node->ClearChildren();
    }
}
