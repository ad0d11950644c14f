// The makers of menu nodes, each bound to the parameter it shows or the command it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CChannel;
class CChromatograph;
class CElement;
class CMenu2;
class CPanel;
class MenuTree;

// The makers of menu nodes. Each makes a node on the heap, converts its UTF-8 title to the display code
// page (cut at 20), sets the fields that give the node its role, links it under `parent` and returns it.
// A null parent, or a parent that already holds 255 children, makes nothing and answers null, so a chain
// of makers stops there instead of leaving an unlinked node. The bound address is (class, number, param,
// sub); `panel` gives the choices of a choice value.

CMenu2* MakeMenuItem(CMenu2* parent, const std::string& title);
CMenu2* MakeMenuPrompt(CMenu2* parent, const std::string& title, uint8_t prompt);
// A temporary list screen: its parent is set but it is not in the parent's list; the tree keeps it while it
// is shown (MenuTree::OpenListScreen).
std::unique_ptr<CMenu2> MakeListScreen(CMenu2* parent, const std::string& title);
CMenu2* MakeMenuAction(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                       int32_t sub, uint8_t command);
CMenu2* MakeMenuValueSub(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                         int32_t sub, uint8_t kind, uint8_t command, uint8_t submenu, CPanel& panel);
CMenu2* MakeMenuValueAlt(CMenu2* parent, const std::string& title, const std::string& altTitle, int32_t addrClass,
                         int32_t number, int32_t param, uint8_t kind, uint8_t command, uint8_t submenu,
                         CPanel& panel);
CMenu2* MakeSubmenu(CMenu2* parent, const std::string& title);
CMenu2* MakeSubmenuAlt(CMenu2* parent, const std::string& title, const std::string& altTitle);
CMenu2* MakeSubmenuBound(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number);
// `convert` 0 stores the title bytes as they are (already display text); the alternative title is converted.
CMenu2* MakeSubmenuView(CMenu2* parent, uint8_t convert, const std::string& title, const std::string& altTitle,
                        int32_t addrClass, int32_t number, int32_t param2, uint8_t kind);
// A read-only second value.
CMenu2* MakeMenuView(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param2);
CMenu2* MakeMenuViewSub(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number,
                        int32_t param2, int32_t sub2);
// An editable value; its choices are not filled.
CMenu2* MakeMenuValue(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                      uint8_t kind);
// As MakeMenuValue, with the choices filled for kind 1.
CMenu2* MakeMenuChoice(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                       uint8_t kind, CPanel& panel);
CMenu2* MakeMenuChoiceSub(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number,
                          int32_t param, int32_t sub, uint8_t kind, CPanel& panel);
// Two read-only values shown as first/second.
CMenu2* MakeMenuPair(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                     int32_t param2);
CMenu2* MakeMenuSigned(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                       int32_t sub, uint8_t sign);
CMenu2* MakeMenuLink(CMenu2* parent, const std::string& title, CMenu2* link);
CMenu2* MakeMenuLinkAction(CMenu2* parent, uint8_t convert, const std::string& title, int32_t addrClass,
                           int32_t number, int32_t param, int32_t sub, CMenu2* link, uint8_t command);

// The choices of a choice node (kind 1) from the panel: their count, then each text. Other kinds: nothing.
void FillChoices(CMenu2& node, CPanel& panel);

// The navigation rows (class-10 codes the Enter key acts on).
CMenu2* AddNavPrev(CMenu2* parent);
CMenu2* AddNavBack(CMenu2* parent);
CMenu2* AddNavNext(CMenu2* parent);
CMenu2* AddNavNextOuter(CMenu2* parent);

// The command sub-menus of the current method (save, apply) and of the new method (apply, save).
void MenuCurrMethodCommands(CMenu2* parent, const std::string& altTitle, CPanel& panel);
void MenuNewMethodCommands(CMenu2* parent, CPanel& panel);
// The current-method node of a channel: its times, blowing, one sub-menu per element (kept in the tree's
// currMethodElementNodes) and the way back.
void MenuChannelMethod(MenuTree& tree, CMenu2* node, CChannel& channel, CPanel& panel);
// The password prompt over the current menu, which becomes the prompt.
void MenuPasswordPrompt(CMenu2*& current, CChromatograph& chromatograph);
// The software version, the build stamp and the element's serial number.
void MakeVersionItems(CMenu2* parent, CElement& element);

// The channel's sub-menu of the current-method and of the new-method menu.
CMenu2* MenuCurrMethodChannelItem(CMenu2* parent, CChannel& channel);
CMenu2* MenuNewMethodChannelItem(CMenu2* parent, CChannel& channel);
