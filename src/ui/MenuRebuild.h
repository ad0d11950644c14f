#pragma once

class CMenu2;
class CPanel;

// Rebuild the channel-dependent parts of the front-panel menu tree after the channel count changed.
void MenuRebuildChannels(CPanel& panel);
void MenuRebuildChannelItems(CMenu2* menuRoot, CPanel& panel);
