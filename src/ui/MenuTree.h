// The front panel's menu: its tree, the node on display and the model changes its structure follows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Menu2.h"
#include "ui/MenuNodeTables.h"
#include "ui/MenuShow.h"

// What changed in the model that the menu's structure follows. Any thread raises it with mainMutex held; only
// the keyboard pass rebuilds (MenuApplyChanges), so no node is freed under the keys by another thread.
enum MenuChange : uint8_t {
    // The channel count: the channel rows of the root and both method menus.
    MENU_CHANGE_CHANNELS = 1,
};

// Whether `node` is `ancestor` or lies below it. `ancestor` is only compared: it may be gone.
bool IsUnder(const CMenu2* node, const CMenu2* ancestor);

// The front panel's menu: the tree under its root, the node on display, the nodes the keys and screens jump
// to, the tables of the nodes that rebuilt subtrees make, the list screens open over the tree, the redraw's
// counters and what the display shows. The keyboard owns the one object; the ui reaches it through the
// keyboard (the firmware transfers' progress screen through the panel), always with mainMutex held.
//
// What is shown stays on live nodes: when a subtree leaves the tree (a rebuild), the node on display and the
// parent of every open list screen that lay in it move up to the subtree's parent, and after the rebuild
// (Reseat) down again along the titles they had, as far as those still exist.
class MenuTree {
public:
    MenuTree();
    ~MenuTree();
    MenuTree(const MenuTree&) = delete;
    MenuTree& operator=(const MenuTree&) = delete;

    CMenu2& Root() { return root; }

    // The node on display: a node of the tree or an open list screen.
    CMenu2* current = nullptr;

    // The nodes the keys and screens jump to, null until MenuBuilder has run; menuRoot is the root.
    CMenu2* menuRoot = nullptr;
    CMenu2* menuMethods = nullptr;
    CMenu2* menuNewMethod = nullptr;
    CMenu2* menuCurrMethod = nullptr;
    CMenu2* menuLoadMethod = nullptr;
    CMenu2* menuDeleteMethod = nullptr;
    CMenu2* sectionVaporizers = nullptr;
    CMenu2* sectionThermostats = nullptr;
    CMenu2* sectionDetectors = nullptr;
    CMenu2* sectionTaps = nullptr;
    CMenu2* sectionPeripherals = nullptr;
    CMenu2* menuThermOverview = nullptr;
    CMenu2* menuGasOverview = nullptr;
    CMenu2* menuSignals = nullptr;
    CMenu2* menuConfig = nullptr;
    CMenu2* menuBoards = nullptr;
    CMenu2* menuCooling = nullptr;
    CMenu2* menuSettings = nullptr;
    CMenu2* menuService = nullptr;
    CMenu2* menuInfo = nullptr;
    CMenu2* menuInfoMore = nullptr;

    // The channel nodes of the current-method and new-method menus.
    MenuChannelNodes currMethodChannelNodes{};
    MenuChannelNodes newMethodChannelNodes{};
    // The node of each element in the current-method menu (made by its channel's node), in the new-method
    // menu and in the configuration view.
    MenuElementNodes currMethodElementNodes;
    MenuElementNodes newMethodElementNodes;
    MenuElementNodes settingsElementNodes;
    // The USB programming node of each board, by its device-list position (made by the board programming view).
    MenuBoardNodes usbProgrammingNodes;
    // The view node of each detector on an amplifier board, by the detector's EqualNumber (made by the service
    // view).
    MenuBoardNodes detectorViewNodes;
    std::array<MenuSectionNodes, kMenuSections> sectionNodes{};

    // Redraw cycles left before the list screen on display closes.
    uint8_t listCountdown = 0;
    // 1 while the current-method menu is being edited, so entering it again does not copy the working method.
    uint8_t fl_modifyMethodCommon = 0;
    // The method index's generation the load and delete lists were last built from.
    uint64_t methodListGeneration[2] = {};
    MenuDisplay display;

    // List screens (kind 61): a screen's parent is the node it is shown over, but the screen is in no node's
    // children and in no table; the tree keeps it until it closes or is no longer shown. Opening makes it
    // current.
    CMenu2* OpenListScreen(std::unique_ptr<CMenu2> screen);
    bool IsListScreen(const CMenu2* node) const;
    // Frees an open list screen; whoever closes the current one moves off it first.
    void CloseListScreen(const CMenu2* screen);
    // Frees every list screen that is neither current nor under it: one left with BACK or a section key is
    // never shown again.
    void DropListScreensNotShown();
    void DropListScreens();

    // The changes the structure is to follow (MenuChange bits), until the keyboard pass takes them.
    void Raise(uint8_t changes) { pending = static_cast<uint8_t>(pending | changes); }
    uint8_t TakeChanges() {
        const uint8_t changes = pending;
        pending = 0;
        return changes;
    }

    // After a rebuild: what a rebuild moved up goes down again along its titles as far as they exist now.
    void Reseat();

    // The nodes' side. `node` and its subtree are about to leave the tree: what is shown there moves to its
    // parent.
    void Detaching(const CMenu2& node);
    // `node` leaves the tree: no table, top node or link keeps it.
    void Forget(const CMenu2& node);
    // `row` links to another node, which may leave the tree before the row does.
    void WatchLink(CMenu2& row);

private:
    // One step down: the child's position and its title.
    struct Step {
        int position;
        std::string title;
    };
    // Where a rebuild moved a shown node to, and the way down it had from there.
    struct Lost {
        const CMenu2* anchor = nullptr;
        std::vector<Step> way;
    };
    struct OpenScreen {
        std::unique_ptr<CMenu2> screen;
        Lost lost;
    };

    // Moves `seat` to the parent of `leaving` when it is `leaving` or lies under it; answers the new seat.
    CMenu2* MoveUp(CMenu2* seat, Lost& lost, const CMenu2& leaving);
    static CMenu2* WayDown(CMenu2* from, Lost& lost);

    CMenu2 root;
    std::vector<OpenScreen> screens;
    std::vector<CMenu2*> linkRows;
    Lost currentLost;
    uint8_t pending = 0;
};
