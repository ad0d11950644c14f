#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CExtSignals;
class CLedDriver;
class CMenu2;
class CPanel;
struct MessageRecord;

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

    uint8_t ProcessPowerButton() { return PowerButton(); }
    void SetMenu(CMenu2* root) { SetMenuRoot(root); }
    void SetLedDriver(CLedDriver* driver) { ledDriver = driver; }
    void SetExtSignals(CExtSignals* signals) { extSignals = signals; }

    // Start keys 0 and 1: set by the keys, taken by the main loop; another index reads 0 and is ignored.
    uint8_t GetStartRequest(uint8_t key) const { return key < startRequests.size() ? startRequests[key] : 0; }
    void SetStartRequest(uint8_t key, uint8_t value) {
        if (key < startRequests.size()) {
            startRequests[key] = value;
        }
    }

    // Message screens of the queues' records; until the display exists each says what it would show.
    void ShowPanelMessage(const MessageRecord& record);
    void ShowEventMessage(const MessageRecord& record);
    // The screens that show a parameter refresh after it changed.
    void NotifyParamChanged(uint32_t addrClass, uint32_t number, uint32_t param);
    // Lists stored numbers without a board ("--%u") and boards without a stored number ("++%u"); 1 when
    // there was any.
    uint8_t ShowDeviceListChanges(const std::vector<uint32_t>& boards, const std::vector<uint32_t>& stored);

private:
    CPanel* panel = nullptr;
    CLedDriver* ledDriver = nullptr;
    CExtSignals* extSignals = nullptr;
    std::array<uint8_t, 2> startRequests{};
    CMenu2* menuRoot = nullptr;
    CMenu2* currMenu = nullptr;
};
