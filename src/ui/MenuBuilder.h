#pragma once

class CPanel;

// Opens the I2C display; a failure is only said.
void OpenDisplayDevice();
// Builds the whole front-panel menu tree.
void MenuBuilder(CPanel& panel);
