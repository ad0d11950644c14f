// The front panel's controller: the menu, the instrument it serves, the LEDs and the keyboard thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bus/Device.h"
#include "platform/Stop.h"
#include "platform/Threads.h"
#include "ui/KeyDispatch.h"
#include "ui/MenuTree.h"

class CChromatograph;
class CExtSignals;
class CLedDriver;
class CMenu2;
class CPanel;

namespace platform {
class Clock;
class Mutex;
}  // namespace platform

// The front panel's controller: the menu (its tree and the node on display), the panel it serves, the LED and
// beeper driver, the signals board whose start inputs it reads and the start requests the main loop takes.
// The main routine owns the one object; every operation runs with mainMutex held. The tree changes its
// structure only on the keyboard's pass (and in the main routine's build at start-up): other threads raise a
// change on it (MenuTree::Raise) and the pass builds it between two keys.
class CKeyBoard {
public:
    // The service-mode sequences typed after the service code: tap, clapan, configuration reading.
    static constexpr const char* kServiceTapSequence = "570";
    static constexpr const char* kServiceClapanSequence = "202";
    static constexpr const char* kServiceConfigSequence = "101";

    explicit CKeyBoard(platform::Mutex* mainMutex = nullptr) : i_mainMutex(mainMutex) {}
    CKeyBoard(const CKeyBoard&) = delete;
    CKeyBoard& operator=(const CKeyBoard&) = delete;

    MenuTree& Menu() { return i_menu; }
    CMenu2* GetMenuRoot() const { return i_menuRoot; }
    CMenu2* GetCurrMenu() const { return i_currMenu; }
    // Builds the whole menu from the model (start-up).
    void BuildMenu();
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
    // The read-error screen of state files that could not be read (nothing for none), opened by the keyboard's
    // next pass.
    void ShowUnreadableFiles(const std::vector<std::string>& unitPaths);
    // The method-loaded result screen after the start-up method load.
    void ShowMethodLoaded();

    // Keys and the keyboard thread.
    ~CKeyBoard() { Stop(); }
    // Wiring before Start: the clock the passes run on and the threads it is started with.
    void SetPlatform(platform::Clock& clock, platform::Threads& threads);
    // Starts "KeyBoardProc" at FIFO priority 1; a failed start is said and the unit goes on without it.
    void Start();
    // Ends the thread's wait and joins it (tests and the program's orderly end).
    void Stop();
    // One pass of the thread: takes mainMutex, works the start inputs, sounds, LEDs and one key.
    void KeyBoardPass();
    // Reads and handles one key while the panel's work is enabled (no key while firmware is programmed).
    void ReadKeys();
    const KeyEditState& GetKeyState() const { return keys; }
    // A result screen asked for by another thread under mainMutex (a save that landed on the card's worker):
    // the keyboard's next pass opens it, since only the pass changes the menu tree. Within the pass it opens
    // at once.
    void ShowScreen(std::function<void()> show);

private:
    MenuTree i_menu;
    CMenu2* const i_menuRoot = &i_menu.Root();
    // The node on display, which the tree keeps on a live node.
    CMenu2*& i_currMenu = i_menu.current;
    // 1 while an edit is in progress.
    uint8_t i_editing = 0;
    // True while ReadKeys runs; the screens other threads asked for, opened by the next pass.
    bool i_inPass = false;
    std::vector<std::function<void()>> i_screensAskedFor;
    CPanel* i_panel = nullptr;
    CLedDriver* i_ledDriver = nullptr;
    CExtSignals* i_extSignals = nullptr;
    std::array<uint8_t, 2> i_startRequests{};
    platform::Mutex* i_mainMutex = nullptr;

    // Keys and the keyboard thread.
    void KeyBoardProc();
    void PassLocked();
    void Sounds(CChromatograph& chrom);
    CMenu2* ProcessKey();
    void KeyDigit(uint8_t digit);
    void ServiceSequences();
    void KeyDot();
    void KeyBackspace();
    void KeyOnOff();
    void KeyEnter();
    void Navigate(int32_t code);
    void RunChildCommand(CMenu2& child, bool afterEdit);
    void MenuCursorUp(CMenu2* menu);
    void MenuCursorDown(CMenu2* menu);
    void MenuBack();
    void MenuGoTo(CMenu2* node);
    bool AccessGranted() const;
    // The child under the cursor when it shows an editable value; null otherwise.
    CMenu2* EditableChild();
    // True when the current menu is a password prompt or access is granted; otherwise the prompt opens.
    bool PassLock();
    // Whether the command row may run: with access granted, or going to cooling (a safe action) always.
    bool CommandOpen(const CMenu2& child) const;

    KeyEditState keys;
    KeyPassState passState;
    platform::Clock* platformClock = nullptr;
    platform::Threads* platformThreads = nullptr;
    platform::StopToken stop;
    platform::Thread thread;
};
