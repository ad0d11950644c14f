#pragma once

class CPanel;

// Builds the whole front-panel menu tree.
void MenuBuilder(CPanel& panel);
