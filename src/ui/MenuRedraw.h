#pragma once

class CChromatograph;
class CMenu2;
class CPanel;

// Once per keyboard cycle, before the screen is drawn: closes a list screen whose time is up, leaves nodes of
// removed elements, rebuilds the overview nodes and fetches every shown value. `current` may change.
void MenuRedraw(CMenu2* root, CMenu2*& current, CMenu2* previous, CChromatograph& chromatograph, CPanel& panel);
// Rebuilds the current node when it is one of the nodes filled from the live model (the board, service,
// configuration, information and method-file views).
void MenuRefreshCurrent(CMenu2* root, CMenu2*& current, CMenu2* previous, CChromatograph& chromatograph,
                        CPanel& panel);
