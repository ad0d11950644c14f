// The temporary list screens of the front panel: messages, events, command results and progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/Device.h"

class CChromatograph;
class CMenu2;
class CPanel;
class MenuTree;

// Temporary list screens (kind 61) of the front panel: messages, events, command results and the start-up
// board list. A list screen's parent is the node that was current before it; it is not in that node's
// children, the tree keeps it, and it is freed when it closes. Each works on the tree's node on display
// (MenuTree::current), which it may replace. Callers hold mainMutex.

// The screen of one PanelQueue record; answers the node that is current afterwards.
CMenu2* ShowMessage(MenuTree& tree, CPanel& panel, uint32_t source, uint32_t number, uint32_t code);
// The screen of one EventQueue record; answers the node that is current afterwards.
CMenu2* ShowEventMessage(MenuTree& tree, CChromatograph& chromatograph, uint32_t source, uint32_t number,
                         uint32_t code);
// Lists stored board numbers without a board ("--%u") and boards without a stored number ("++%u") under one
// header; `made` becomes 1 when the screen was made (otherwise it is left as it was).
CMenu2* ShowBoardListChanges(MenuTree& tree, const DeviceList& boards, uint8_t boardCount, const uint32_t* stored,
                             uint8_t storedCount, uint8_t& made);
// The read-error screen of state files found on the card that could not be read (the unit runs on its
// defaults): one line per file, named within the card ("Archs/1.ini"). Nothing for an empty list.
CMenu2* ShowUnreadableFiles(MenuTree& tree, const std::vector<std::string>& unitPaths);
// The success or failure screen after a command, from the panel's command result.
void MenuCommandResult(MenuTree& tree, CChromatograph* chromatograph, uint32_t addrClass, uint32_t number,
                       uint32_t code, uint32_t sub, CPanel& panel);
// Closes the list screen on display: its parent becomes current and the screen is freed.
void MenuCloseList(MenuTree& tree);
// On entering `node`: the front panel's copy of the current method, unless it is being edited.
void RefreashCurrMethod(MenuTree& tree, CMenu2* node, CChromatograph& chromatograph, CPanel& panel);
// On entering any node: the front panel's copy of the new method when the model changed.
void RefreashNewMethod(CMenu2* node, CChromatograph& chromatograph, CPanel& panel);
// The progress screen of a firmware transfer, drawn on the display and said on the console: a title
// (language string), a row (language string) and the value text (empty while the transfer prepares). With
// the keyboard's menu (the panel's), the menu's next drawing starts from what this one left on the display.
void ShowProgressScreen(MenuTree* tree, uint16_t titleString, uint16_t rowString, const char* value);
