// The menu tree: its list screens, and the node on display kept valid when nodes above it are rebuilt.
#include "ui/MenuTree.h"

#include <algorithm>

namespace {

// A bound on every walk up a parent chain: no chain is deeper.
constexpr int kMaxDepth = 256;


// The top nodes, which a rebuild of their parent replaces.
CMenu2* MenuTree::*const kTopNodes[] = {
    &MenuTree::menuMethods,        &MenuTree::menuNewMethod,     &MenuTree::menuCurrMethod,
    &MenuTree::menuLoadMethod,     &MenuTree::menuDeleteMethod,  &MenuTree::sectionVaporizers,
    &MenuTree::sectionThermostats, &MenuTree::sectionDetectors,  &MenuTree::sectionTaps,
    &MenuTree::sectionPeripherals, &MenuTree::menuThermOverview, &MenuTree::menuGasOverview,
    &MenuTree::menuSignals,        &MenuTree::menuConfig,        &MenuTree::menuBoards,
    &MenuTree::menuCooling,        &MenuTree::menuSettings,      &MenuTree::menuService,
    &MenuTree::menuInfo,           &MenuTree::menuInfoMore,
};

}  // namespace

// Whether `node` is `ancestor` or lies below it. `ancestor` is only compared: it may be gone.
bool IsUnder(const CMenu2* node, const CMenu2* ancestor) {
    // The walk stops at the root, which the constructor makes its own parent, or at a null parent.
    // Depth counts at most kMaxDepth steps.
    for (int depth = 0; node != nullptr && depth < kMaxDepth; ++depth) {
        if (node == ancestor) {
            return true;
        }
        if (node->GetParent() == node) {
            break;
        }
        node = node->GetParent();
    }
    return false;
}

MenuTree::MenuTree() {
    // Because the root is its own parent, IsUnder knows where a parent chain ends.
    root.SetParent(&root);
    root.SetTree(this);
    menuRoot = &root;
    current = &root;
}

MenuTree::~MenuTree() {
    // current is moved onto the root before the list screens are freed, so it never names a freed
    // screen while the tree is torn down.
    current = &root;
    screens.clear();
    root.ClearChildren();
    root.SetTree(nullptr);
}

// A null screen changes nothing and returns the node already on display.
CMenu2* MenuTree::OpenListScreen(std::unique_ptr<CMenu2> screen) {
    if (screen == nullptr) {
        return current;
    }
    current = screen.get();
    screens.push_back(OpenScreen{std::move(screen), {}});
    return current;
}

bool MenuTree::IsListScreen(const CMenu2* node) const {
    return node != nullptr &&
           std::any_of(screens.begin(), screens.end(), [node](const OpenScreen& s) { return s.screen.get() == node; });
}

void MenuTree::CloseListScreen(const CMenu2* screen) {
    std::erase_if(screens, [screen](const OpenScreen& s) { return s.screen.get() == screen; });
}

void MenuTree::DropListScreensNotShown() {
    // A screen is kept only when current is that screen or lies below it in its parent chain.
    std::erase_if(screens, [this](const OpenScreen& s) { return !IsUnder(current, s.screen.get()); });
}

void MenuTree::DropListScreens() {
    // current has to leave a list screen before clear() frees it; the root takes its place.
    if (IsListScreen(current)) {
        current = &root;
    }
    screens.clear();
}

CMenu2* MenuTree::MoveUp(CMenu2* seat, Lost& lost, const CMenu2& leaving) {
    // Nothing moves for a null seat, for a list screen (which is in no node's children), or for a
    // seat outside the leaving subtree.
    if (seat == nullptr || IsListScreen(seat) || !IsUnder(seat, &leaving)) {
        return seat;
    }
    std::vector<Step> way;
    // This records each node's index in its parent and its title, from the seat up to and
    // including `leaving`. For a seat C under B under A (A leaving), the steps are recorded as C,
    // B, A; after the reverse they read A, B, C, which is the way down from A's parent.
    for (const CMenu2* node = seat;; node = node->GetParent()) {
        way.push_back(Step{node->GetParent()->IndexOf(node), node->GetTitle()});
        if (node == &leaving) {
            break;
        }
    }
    std::reverse(way.begin(), way.end());
    // If the seat is itself where an earlier rebuild parked something, that older way continues
    // from the seat, so it is appended to give the whole way down.
    if (lost.anchor == seat) {
        way.insert(way.end(), lost.way.begin(), lost.way.end());
    }
    CMenu2* parent = leaving.GetParent();
    lost.anchor = parent;
    lost.way = std::move(way);
    return parent;
}

void MenuTree::Detaching(const CMenu2& node) {
    current = MoveUp(current, currentLost, node);
    for (OpenScreen& s : screens) {
        s.screen->SetParent(MoveUp(s.screen->GetParent(), s.lost, node));
    }
}

// The stored way is followed only when the node has not moved since MoveUp. At each step the
// recorded position is tried first, if its title still matches; otherwise the first child with
// that title is taken. At the first step with no match, the node reached so far is kept.
CMenu2* MenuTree::WayDown(CMenu2* from, Lost& lost) {
    CMenu2* node = from;
    if (from != nullptr && from == lost.anchor) {
        for (const Step& step : lost.way) {
            CMenu2* next = nullptr;
            const uint8_t count = node->GetChildCount();
            if (step.position >= 0 && step.position < count &&
                step.title == node->GetChild(static_cast<uint8_t>(step.position))->GetTitle()) {
                next = node->GetChild(static_cast<uint8_t>(step.position));
            }
            for (uint8_t i = 0; next == nullptr && i < count; ++i) {
                if (step.title == node->GetChild(i)->GetTitle()) {
                    next = node->GetChild(i);
                }
            }
            if (next == nullptr) {
                break;
            }
            node = next;
        }
    }
    // Lost is reset in every case, so a way is never replayed by a later Reseat.
    lost = Lost{};
    return node;
}

void MenuTree::Reseat() {
    current = WayDown(current, currentLost);
    for (OpenScreen& s : screens) {
        s.screen->SetParent(WayDown(s.screen->GetParent(), s.lost));
    }
}

void MenuTree::Forget(const CMenu2& node) {
    // const_cast is needed because the pointer is compared with and replaced in tables of
    // non-const pointers.
    CMenu2* gone = const_cast<CMenu2*>(&node);
    for (CMenu2* MenuTree::*top : kTopNodes) {
        if (this->*top == gone) {
            this->*top = nullptr;
        }
    }
    for (MenuChannelNodes* table : {&currMethodChannelNodes, &newMethodChannelNodes}) {
        std::replace(table->begin(), table->end(), gone, static_cast<CMenu2*>(nullptr));
    }
    for (MenuElementNodes* table : {&currMethodElementNodes, &newMethodElementNodes, &settingsElementNodes}) {
        table->Forget(gone);
    }
    usbProgrammingNodes.Forget(gone);
    detectorViewNodes.Forget(gone);
    for (MenuSectionNodes& section : sectionNodes) {
        section.Forget(gone);
    }
    // The leaving row itself is dropped from the watch list first. Then every other row that links
    // to it is unlinked.
    std::erase(linkRows, gone);
    for (CMenu2* row : linkRows) {
        if (row->GetLink() == gone) {
            row->SetLink(nullptr);
        }
    }
    // Only the tree's own end frees what is shown; then the root stands in.
    if (current == gone) {
        current = &root;
    }
    // A list screen shown over the leaving node is moved over the root.
    for (OpenScreen& s : screens) {
        if (s.screen != nullptr && s.screen->GetParent() == gone) {
            s.screen->SetParent(&root);
        }
    }
}

void MenuTree::WatchLink(CMenu2& row) {
    // A row watched twice is stored once.
    if (std::find(linkRows.begin(), linkRows.end(), &row) == linkRows.end()) {
        linkRows.push_back(&row);
    }
}
