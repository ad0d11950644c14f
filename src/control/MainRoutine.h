// The start-up, the main loop and the orderly end of the unit, over a platform and its objects.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/CycleStats.h"
#include "bus/Device.h"
#include "platform/Mutex.h"
#include "platform/Platform.h"

class CAdapter;
class CBusSheduler;
class CChromatograph;
class CExtPanel;
class CExtSignals;
class CKeyBoard;
class CLedDriver;
class CLog;
class CLogSaver;
class CMainLoop;
class ClockThread;
class CPanel;
class NameDictionary;
class ParamDictionary;
class EventQueue;
class PanelQueue;
class RemoveList;
struct BusShedulerHooks;
struct UnitLocks;

// The objects the main routine wires and runs: the globals on the instrument, a test's own ones otherwise.
struct UnitObjects {
    ClockThread& clock;
    CChromatograph& chrom;
    CPanel& panel;
    CAdapter& hub;
    CLedDriver& leds;
    CLog& log;
    CLogSaver& saver;
    CExtPanel& link;
    EventQueue& events;
    PanelQueue& panelQueue;
    DeviceList& devices;
    RemoveList& removeList;
    // The device short names and the parameter names of the PC protocol, filled first of all at start-up.
    NameDictionary& devNames;
    ParamDictionary& paramNames;
};

// What the bus thread asks of the instrument, answered by the panel (the power cycle it asked for, a lost
// board's name from its name dictionary, the lost entry and cooling).
BusShedulerHooks PanelShedulerHooks(CPanel& panel);

// The start-up, the main loop and the one orderly end of the unit over the given platform and objects.
// Run returns when a stop is requested (the platform's stop signals, a test, or a fatal failure through
// Exit) and only after every thread it started is joined, the files are closed and the console flushed,
// so the caller may then destroy the platform. On the instrument it never returns.
class MainRoutine {
public:
    static constexpr uint64_t kPassMicros = 250000;
    static constexpr int kSearchWaits = 4;
    static constexpr uint64_t kSearchWaitMicros = 5000000;
    static constexpr int kConfigPolls = 101;
    static constexpr uint64_t kConfigPollMicros = 100000;
    static constexpr uint32_t kClockBase = 2000;  // the instrument's clock begins at 20 s
    static constexpr uint8_t kBusWaitingAddress = 63;

    MainRoutine(platform::Platform& platform, const UnitObjects& unit, UnitLocks& locks);
    ~MainRoutine();

    int Run();
    // On a card that start-up finds empty, lays down the factory state (FactoryState) once the boards are
    // known, before the numbering, the menus and the start-up method. Set before Run.
    void SetLayFactoryState(bool lay) { layFactoryState_ = lay; }
    // Ends Run from any thread; Run returns 0. The bus's pauses end too, so a start-up amid its bus
    // exchanges ends at once.
    void RequestStop() {
        platform_.GetBus().RequestStop();
        platform_.GetClock().RequestStop(stop_);
    }
    // A fatal failure: ends Run from any thread through the same orderly end; Run returns `code`.
    void Exit(int code);

    // Every thread of the unit ends its waits when this is set (its descriptor wakes poll and read).
    const platform::StopToken& StopRequest() const { return stop_; }
    UnitLocks& Locks() { return locks_; }

    // What the start-up found, for the tests.
    uint8_t GetCountIntDev() const { return countIntDev_.load(); }
    bool IsStartedUp() const { return startedUp_.load(); }
    // Whether the start-up has started the threads that serve the instrument (the PCs' link, the keys): from
    // then on no thread may touch the card while it holds mainMutex.
    bool IsServing() const { return serving_.load(); }
    CKeyBoard* GetKeyBoard() const { return keyboard_.get(); }
    CExtSignals* GetExtSignals() const { return extSignals_.get(); }
    // Timing of the main loop's passes against their 250 ms plan (a pass's duration includes its wait for
    // mainMutex), and the bus scheduler (null before the start-up made it; read it once IsStartedUp), for
    // tests and measurements.
    const CycleStats& GetLoopStats() const { return loopStats_; }
    CycleStats& GetLoopStats() { return loopStats_; }
    CBusSheduler* GetSheduler() const { return sheduler_.get(); }

private:
    // The start-up, its steps in the unit's fixed order; false when the start-up failed (or a stop came during
    // its waits).
    bool StartUp();
    // The dictionaries, the core size, the banner and the front panel's I2C device.
    void AnnounceStart();
    // The card mounted (a failure only said) and its stale temporary files removed.
    void MountCard();
    bool StartSignalsClockAndSaver();
    // The panel given the model, queues, files and settings.
    void WirePanel();
    bool OpenBus();
    // The signals board's alarm as its wake-up mode asks.
    void ApplyWakeUpMode();
    // The adapter given the model and the device list; a model without a channel gets its first.
    void WireAdapter();
    bool FindBoards();
    void StartBoards();
    void StartBusSheduler();
    // Under mainMutex: the panel given the boards, locks and firmware paths, the configuration written; the
    // clock set from the real-time clock; the keyboard and its menu made.
    void HandBoardsToPanel();
    void SetTimeFromRtc();
    void MakeKeyBoardAndMenu();
    bool WaitForConfiguration();
    void ReadFilesAndNumber();
    // The main loop made and the start-up method run, with the power-on beep when the model asks for it.
    void StartMainLoop();
    void RunStartupMethod();
    // The link's threads started with mainMutex released; the beep ends once they run.
    void StartLink(std::unique_lock<platform::Mutex>& guard);
    void StartKeyBoard();
    // Settings from a USB stick, saved when it holds them.
    void ReadUsbSettings();
    void InstallFaultHandler();
    void MarkBoardsAndTaps();
    void ShutDown();
    void RunMethodEverywhere();

    platform::Platform& platform_;
    UnitObjects unit_;
    UnitLocks& locks_;
    platform::StopToken stop_;
    std::atomic<int> exitCode_{0};
    std::atomic<uint8_t> countIntDev_{0};
    std::atomic<bool> startedUp_{false};
    std::atomic<bool> serving_{false};
    std::vector<uint32_t> storedDevices_;
    std::unique_ptr<CExtSignals> extSignals_;
    std::unique_ptr<CKeyBoard> keyboard_;
    std::unique_ptr<CBusSheduler> sheduler_;
    std::unique_ptr<CMainLoop> loop_;
    bool linkStarted_ = false;
    bool layFactoryState_ = false;
    CycleStats loopStats_{kPassMicros};
};
