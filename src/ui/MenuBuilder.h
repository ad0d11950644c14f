#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CMenu2;
class CPanel;

// The top nodes and section roots of the menu tree, which keys and other screens jump to. Null until
// MenuBuilder has run; they point into the tree the root owns and are replaced by the next MenuBuilder.
extern CMenu2* menuRoot;
extern CMenu2* menuMethods;
extern CMenu2* menuNewMethod;
extern CMenu2* menuCurrMethod;
extern CMenu2* menuLoadMethod;
extern CMenu2* menuDeleteMethod;
extern CMenu2* sectionVaporizers;
extern CMenu2* sectionThermostats;
extern CMenu2* sectionDetectors;
extern CMenu2* sectionTaps;
extern CMenu2* sectionPeripherals;
extern CMenu2* menuThermOverview;
extern CMenu2* menuGasOverview;
extern CMenu2* menuSignals;
extern CMenu2* menuConfig;
extern CMenu2* menuBoards;
extern CMenu2* menuCooling;
extern CMenu2* menuSettings;
extern CMenu2* menuService;
extern CMenu2* menuInfo;
extern CMenu2* menuInfoMore;

// The channel nodes of the current-method and new-method menus, by the channel's EqualNumber. An entry is
// cleared when its node is deleted.
constexpr size_t kMenuChannelNodes = 16;
extern std::array<CMenu2*, kMenuChannelNodes> currMethodChannelNodes;
extern std::array<CMenu2*, kMenuChannelNodes> newMethodChannelNodes;

// Builds the whole tree under the panel's menu root (CPanel::GetMenu), deleting the old one first.
void MenuBuilder(CPanel& panel);
// The methods menu and the settings menu under `parent`; each answers its top node.
CMenu2* MenuMethods(CMenu2* parent, CPanel& panel);
CMenu2* MenuSettings(CMenu2* parent, CPanel& panel);

// Stores a channel node in one of the channel node tables; an EqualNumber beyond the table stores nothing
// and says so.
void SetMenuChannelNode(std::array<CMenu2*, kMenuChannelNodes>& table, uint32_t equalNumber, CMenu2* node);
// Clears every top node and channel node entry that points to `node` (called as a node is deleted).
void ForgetMenuBuilderNode(const CMenu2* node);
