#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Stop.h"
#include "platform/Threads.h"
#include "ui/KeyDispatch.h"

namespace platform {
class Clock;
class Mutex;
}  // namespace platform
class CChromatograph;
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

    // Keys and the keyboard thread.
    CKeyBoard() = default;
    ~CKeyBoard() { Stop(); }
    CKeyBoard(const CKeyBoard&) = delete;
    CKeyBoard& operator=(const CKeyBoard&) = delete;
    // Wiring before Start: the clock the passes run on, the threads it is started with, mainMutex.
    void SetPlatform(platform::Clock& clock, platform::Threads& threads, platform::Mutex& mutex);
    // Starts "KeyBoardProc" at FIFO priority 1; a failed start is said and the unit goes on without it.
    void Start();
    // Ends the thread's wait and joins it (tests and the program's orderly end).
    void Stop();
    // One pass of the thread: takes mainMutex, works the start inputs, sounds, LEDs and one key.
    void KeyBoardPass();
    // Reads and handles one key while the panel's work is enabled (no key while firmware is programmed).
    void ReadKeys();
    const KeyEditState& GetKeyState() const { return keys; }

private:
    CPanel* panel = nullptr;
    CLedDriver* ledDriver = nullptr;
    CExtSignals* extSignals = nullptr;
    std::array<uint8_t, 2> startRequests{};
    CMenu2* menuRoot = nullptr;
    CMenu2* currMenu = nullptr;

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
    platform::Mutex* mainMutex = nullptr;
    platform::StopToken stop;
    platform::Thread thread;
};
