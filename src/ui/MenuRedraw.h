// What happens to the menu once per keyboard cycle before the screen is drawn.
#pragma once

class CChromatograph;
class CMenu2;
class CPanel;
class MenuTree;

// Once per keyboard cycle, before the screen is drawn: closes a list screen whose time is up, leaves nodes of
// removed elements, rebuilds the overview nodes and fetches every shown value. The tree's node on display may
// change; `previous` is the node that was on display before this cycle's key.
void MenuRedraw(MenuTree& tree, CMenu2* previous, CChromatograph& chromatograph, CPanel& panel);
// Rebuilds the node on display when it is one of the nodes filled from the live model (the board, service,
// configuration, information and method-file views).
void MenuRefreshCurrent(MenuTree& tree, CMenu2* previous, CChromatograph& chromatograph, CPanel& panel);
