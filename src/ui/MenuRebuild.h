// The repairs of the menu's channel-dependent parts after a change in the model.
#pragma once

#include <cstdint>

class CMenu2;
class CPanel;
class MenuTree;

// Repairs of the channel-dependent parts of the menu tree after the channel count or the peripheral mode
// changed, without rebuilding the rest. They run on the keyboard's pass: other threads raise a change.

// Builds what the changes raised since the last pass ask for, then puts what was shown back on the nodes of
// the same titles.
void MenuApplyChanges(MenuTree& tree, CPanel& panel);
// Refills every channel node of the current-method menu.
void RebuildMenuPeriferyMode(MenuTree& tree, CPanel& panel);
// Rebuilds the children of the current-method and new-method menus for the present channels.
void RebuildMenuChannels(MenuTree& tree, CPanel& panel);
// The same for one of the two menus.
void RebuildCurrMethodMenu(MenuTree& tree, CPanel& panel);
void RebuildNewMethodMenu(MenuTree& tree, CPanel& panel);
// Adds or removes the channel row pairs at the head of the root's children.
void RebuildMenuChannelRows(MenuTree& tree, CPanel& panel);
// Pulls the node's top row back after its children were rebuilt from `formerCount` children.
void MenuTopAdjust(CMenu2* node, uint8_t formerCount);
// Puts the child bound to (class, number) - for class 10 to the parameter code - on the cursor row.
void MenuCursorToElement(CMenu2* node, int32_t addrClass, int32_t number, int32_t code);
