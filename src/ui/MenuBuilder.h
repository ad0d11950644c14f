// Building the whole front-panel menu tree from the model, and its top menus.
#pragma once

#include <string>
#include <vector>

class CMenu2;
class CPanel;
class MenuTree;

// Builds the whole tree under the tree's root from the model, deleting the old one first, and sets the top
// nodes; what was shown goes back to the nodes of the same titles. Any change raised before is then built.
void MenuBuilder(MenuTree& tree, CPanel& panel);
// The methods menu and the settings menu under `parent`; each answers its top node.
CMenu2* MenuMethods(MenuTree& tree, CMenu2* parent, CPanel& panel);
CMenu2* MenuSettings(CMenu2* parent, CPanel& panel);

// The names of the method files in the order of their positions, from the panel's method index (no file call),
// with the index's generation they belong to: the one place the menus read the list of methods from (the load
// and delete lists, the start-up and second method choices).
std::vector<std::string> MenuMethodNames(CPanel& panel, uint64_t* generation = nullptr);
