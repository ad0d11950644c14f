#pragma once

#include <cstdint>

class CMenu2;
class CPanel;

// The front-panel keyboard object: the menu on display and the panel it serves. The keys, the display
// and the keyboard thread join here with the menus.
class CKeyBoard {
public:
    void SetPanel(CPanel* owner) { panel = owner; }
    CPanel* GetPanel() const { return panel; }
    // The root becomes the menu on display too.
    void SetMenuRoot(CMenu2* root) { menuRoot = currMenu = root; }
    CMenu2* GetCurrMenu() const { return currMenu; }
    // The power button, once per main-loop pass; the message screens may replace the menu on display.
    uint8_t PowerButton();

private:
    CPanel* panel = nullptr;
    CMenu2* menuRoot = nullptr;
    CMenu2* currMenu = nullptr;
};
