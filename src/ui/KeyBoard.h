#pragma once

#include <array>
#include <cstdint>

#include "bus/Device.h"

class CChromatograph;
class CExtSignals;
class CLedDriver;
class CMenu2;
class CPanel;

namespace platform {
class Mutex;
}

// The front panel's controller: the menu on display, the panel it serves, the LED and beeper driver, the
// signals board whose start inputs it reads and the start requests the main loop takes. The main routine
// owns the one object; every operation runs with mainMutex held.
class CKeyBoard {
public:
    // The service-mode sequences typed after the service code: tap, clapan, configuration reading.
    static constexpr const char* kServiceTapSequence = "570";
    static constexpr const char* kServiceClapanSequence = "202";
    static constexpr const char* kServiceConfigSequence = "101";

    explicit CKeyBoard(platform::Mutex* mainMutex = nullptr) : i_mainMutex(mainMutex) {}
    CKeyBoard(const CKeyBoard&) = delete;
    CKeyBoard& operator=(const CKeyBoard&) = delete;

    // The root becomes the menu on display too.
    void SetMenuRoot(CMenu2* root) { i_menuRoot = i_currMenu = root; }
    CMenu2* GetMenuRoot() const { return i_menuRoot; }
    CMenu2* GetCurrMenu() const { return i_currMenu; }
    void SetPanel(CPanel* owner) { i_panel = owner; }
    CPanel* GetPanel() const { return i_panel; }
    void SetLedDriver(CLedDriver* driver) { i_ledDriver = driver; }
    CLedDriver* GetLedDriver() const { return i_ledDriver; }
    void SetExtSignals(CExtSignals* signals) { i_extSignals = signals; }
    CExtSignals* GetExtSignals() const { return i_extSignals; }
    platform::Mutex* GetMainMutex() const { return i_mainMutex; }
    uint8_t IsEditing() const { return i_editing; }

    // Start lines 0 and 1: set by the keyboard thread, taken by the main loop; another line reads 0 and is
    // ignored.
    uint8_t GetStartRequest(uint8_t line) const { return line < i_startRequests.size() ? i_startRequests[line] : 0; }
    void SetStartRequest(uint8_t line, uint8_t value) {
        if (line < i_startRequests.size()) {
            i_startRequests[line] = value;
        }
    }

    // The main loop's operations. The power button, once per pass: its screens may replace the menu.
    uint8_t PowerButton();
    // The screen of a PanelQueue record.
    void ShowPanelMessage(uint32_t source, uint32_t number, uint32_t code);
    // The screen of an EventQueue record.
    void ShowEvent(uint32_t source, uint32_t number, uint32_t code);
    // The start-up screen of boards missing ("--%u") or new ("++%u") against the stored list; 1 when it was
    // made.
    uint8_t ShowBoardList(const DeviceList& boards, uint8_t boardCount, const uint32_t* stored, uint8_t storedCount);
    // The method-loaded result screen after the start-up method load.
    void ShowMethodLoaded();

private:
    CMenu2* i_menuRoot = nullptr;
    CMenu2* i_currMenu = nullptr;
    // 1 while an edit is in progress.
    uint8_t i_editing = 0;
    CPanel* i_panel = nullptr;
    CLedDriver* i_ledDriver = nullptr;
    CExtSignals* i_extSignals = nullptr;
    std::array<uint8_t, 2> i_startRequests{};
    platform::Mutex* i_mainMutex = nullptr;
};
