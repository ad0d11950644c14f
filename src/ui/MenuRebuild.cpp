#include "ui/MenuRebuild.h"

// No menu tree is built yet, so there is no channel menu to rebuild; the menus fill these in.
void MenuRebuildChannels(CPanel&) {}
void MenuRebuildChannelItems(CMenu2*, CPanel&) {}
