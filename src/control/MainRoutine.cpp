// The unit's start-up step by step (bus, boards, files, numbering, start-up method), its run and its end.
#include "control/MainRoutine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/TextUtils.h"
#include "bus/Adapter.h"
#include "bus/Addressing.h"
#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "bus/CreateDevice.h"
#include "bus/PowerModule.h"
#include "control/AutoLoad.h"
#include "control/NewChannel.h"
#include "control/CommandFiles.h"
#include "control/FactoryState.h"
#include "control/HeaterMap.h"
#include "control/InstrumentActions.h"
#include "services/NameDictionary.h"
#include "services/Locks.h"
#include "services/Log.h"
#include "control/LogSaver.h"
#include "control/MainLoop.h"
#include "control/StartConfig.h"
#include "model/MessageQueue.h"
#include "services/NetworkSetup.h"
#include "control/Numbering.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/LangStrings.h"
#include "files/MethodFiles.h"
#include "files/StartupFiles.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Tap.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "platform/Console.h"
#include "bus/ExtSignals.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/LedDriver.h"
#include "ui/Menu2.h"
#include "ui/MenuTree.h"
#include "model/LangStringNumbers.h"

namespace {
constexpr const char* kDashes = "*-----------------------------------------------------------------------------\n";
constexpr const char* kSdCardPoint = "/mnt/mmc";
constexpr const char* kGateway = "192.168.55.254";
// Utf8ToDisplay is given this size for the menu title, and the buffer starts zeroed.
constexpr size_t kMenuTitleBuffer = 21;
// A position tap whose hardware position is anything else gets its command resent in
// MarkBoardsAndTaps.
constexpr uint8_t kHwPositionConfirmed = 2;

// The log whose activity code the signal handler prints; lock-free, as a handler needs.
std::atomic<CLog*> faultLog{nullptr};
uint8_t ActivityCode() {
    CLog* log = faultLog.load();
    return log != nullptr ? log->GetThreadMark() : 0;
}
}  // namespace

// Every hook captures the panel by reference, so the panel must outlive the scheduler. ShutDown
// stops the scheduler before the panel goes.
BusShedulerHooks PanelShedulerHooks(CPanel& panel) {
    BusShedulerHooks hooks;
    hooks.powerCycleAsked = [&panel] { return panel.Status().GetPowerCycleRequest() != 0; };
    hooks.powerCycleDone = [&panel] { panel.Status().ClearPowerCycleRequest(); };
    hooks.boardName = [&panel](uint32_t type, uint32_t subType) {
        return GetDevTextName(panel.GetDevNames(), type, subType);
    };
    // A lost board is recorded as a lost element and sends the whole panel to cooling.
    hooks.boardLost = [&panel](const std::string& name, uint16_t number) {
        panel.Records().AddLostElement(name, number, 1);
        panel.GoToCooling();
    };
    return hooks;
}

MainRoutine::MainRoutine(platform::Platform& platform, const UnitObjects& unit, UnitLocks& locks)
    : platform_(platform), unit_(unit), locks_(locks) {}

// The panel's I2C functions must not outlive the platform they were handed.
MainRoutine::~MainRoutine() { SetPanelI2CBus(nullptr); }

// The code is stored before the stop is asked for, so Run returns it after ShutDown.
void MainRoutine::Exit(int code) {
    exitCode_.store(code);
    RequestStop();
}

int MainRoutine::Run() {
    // A stop signal only asks for a stop. The passes and the start-up steps notice it through
    // stop_.
    platform_.GetStopSignals().Watch([this] { RequestStop(); });
    const bool started = StartUp();
    if (started) {
        startedUp_.store(true);
        platform::Clock& clock = platform_.GetClock();
        platform::Periodic pace(clock, kPassMicros);
        uint64_t planned = clock.Now();
        while (!stop_.IsSet()) {
            const uint64_t start = clock.Now();
            loop_->Pass();
            // Each pass is recorded against its planned deadline, so how late a pass starts and
            // how long it runs are both measured.
            loopStats_.Record(planned, start, clock.Now());
            planned = pace.Deadline();
            // Periodic sets each deadline, and Wait returns false when stop_ is set. The loop then
            // ends without one more pass.
            if (!pace.Wait(stop_)) {
                break;
            }
        }
    }
    // ShutDown runs whether start-up succeeded or not. It copes with whichever parts were never
    // made.
    ShutDown();
    // Gives -1 only when start-up failed with no stop asked. A stop during start-up returns
    // exitCode_ instead.
    if (!started && !stop_.IsSet()) {
        return -1;
    }
    return exitCode_.load();
}

bool MainRoutine::StartUp() {
    AnnounceStart();
    MountCard();
    if (!StartSignalsClockAndSaver()) {
        return false;
    }
    WirePanel();
    // OpenBus stops moving addresses early on a stop but still returns true, so the stop is
    // checked here as well.
    if (!OpenBus() || stop_.IsSet()) {
        return false;
    }
    ApplyWakeUpMode();
    WireAdapter();
    if (!FindBoards() || stop_.IsSet()) {
        return false;
    }
    StartBoards();
    StartBusSheduler();
    // The bus thread runs from here on, so the model is touched only under mainMutex.
    {
        std::lock_guard<platform::Mutex> guard(locks_.mainMutex);
        HandBoardsToPanel();
        SetTimeFromRtc();
        MakeKeyBoardAndMenu();
    }
    // Waited for without the lock. Each poll takes mainMutex briefly, so the bus thread can
    // configure the boards in between.
    const bool configured = WaitForConfiguration();
    if (stop_.IsSet()) {
        return false;
    }
    // Kept as a unique_lock so StartLink can let go of the lock while the link's threads start,
    // and take it again afterwards.
    std::unique_lock<platform::Mutex> guard(locks_.mainMutex);
    if (configured) {
        ReadFilesAndNumber();
    }
    unit_.hub.SetStartupComplete();
    // Without configuration no files are read, but the menu is still built. ReadFilesAndNumber
    // builds it otherwise.
    if (!configured) {
        keyboard_->BuildMenu();
    }
    StartMainLoop();
    StartLink(guard);
    StartKeyBoard();
    ReadUsbSettings();
    InstallFaultHandler();
    MarkBoardsAndTaps();
    return true;
}

void MainRoutine::AnnounceStart() {
    platform::Console& con = platform::Con();
    RegisterDevTextNames(unit_.devNames);
    RegisterParamDescriptors(unit_.paramNames);
    platform_.GetStopSignals().LimitCoreSize();
    con.Print(kDashes);
    con.Printf("* Main Program pid = %d\n", static_cast<int>(::getpid()));
    con.Print(kDashes);
    SetPanelI2CBus(&platform_.GetI2C());
    OpenI2CDevice();
}

void MainRoutine::MountCard() {
    platform::Console& con = platform::Con();
    const platform::FileSystem& files = platform_.GetFiles();
    // A card that does not mount is only said; the files then fail in their own places.
    if (const int error = platform_.GetMounts().Mount(kSdCardPoint); error != 0) {
        con.Printf("Cant mnt /dev/mmc = %d\n", error);
        con.Printf("%s\n", std::strerror(error));
    }
    // Before anything lists the card: a save cut by a power loss must not be read as a file.
    RemoveStaleTemporaryFiles(files);
}

void MainRoutine::WirePanel() {
    platform::Console& con = platform::Con();
    const platform::FileSystem& files = platform_.GetFiles();
    CPanel& panel = unit_.panel;
    CChromatograph& chrom = unit_.chrom;
    con.Print("Заполнение панели...\n");
    chrom.SetNotifyClass(0);
    // The file system is wired before the methods folder is scanned, since the scan reads through
    // it.
    panel.Wiring().fileSystem = &files;
    // The one listing of the methods folder: from here on the index answers every list and lookup.
    RescanMethodIndex(panel.GetMethodIndex(), files);
    panel.Wiring().network = &platform_.GetNetwork();
    panel.Wiring().chrom = &chrom;
    panel.Wiring().devNames = &unit_.devNames;
    panel.Wiring().globalTime = &unit_.clock;
    panel.Wiring().panelQueue = &unit_.panelQueue;
    panel.Wiring().eventQueue = &unit_.events;
    CleanCurrMethodFile(panel);
    // extSignals_ exists here because StartUp calls StartSignalsClockAndSaver before WirePanel.
    panel.Wiring().extSignals = extSignals_.get();
    panel.Wiring().logLink = &unit_.log;
    panel.Wiring().removeList = &unit_.removeList;
    panel.SetDefaultGateway(kGateway, 0);
    SetLanguage(files, "rus.ini");
    con.Print("Чтение настроек...\n");
    ReadSettings(files, panel, 0);
    con.Print("Чтение языкового файла...\n");
    con.Print("Создание меню...\n");
}

void MainRoutine::ApplyWakeUpMode() {
    const uint8_t wakeUpMode = extSignals_->GetWakeUpMode();
    // Modes 0 and 2 disable the alarm interrupt. Mode 2 also arms the alarm to wake the unit and
    // sets the wake-up flags. Any other mode leaves both alone.
    if (wakeUpMode == 2 || wakeUpMode == 0) {
        extSignals_->DisableAlarmInterrupt();
    }
    if (extSignals_->GetWakeUpMode() == 2) {
        extSignals_->AlarmToWakeUp();
        extSignals_->SetWakeUpFlags(1);
    }
}

void MainRoutine::WireAdapter() {
    platform::Con().Print("Заполнение адаптера...\n");
    unit_.hub.SetChrom(&unit_.chrom);
    unit_.hub.SetEventQueue(&unit_.events);
    unit_.hub.SetDeviceList(&unit_.devices);
    unit_.hub.SetGlobalTime(&unit_.clock);
    unit_.hub.SetExtSignals(extSignals_.get());
    unit_.hub.SetLog(&unit_.log);
    unit_.hub.SetRemoveList(&unit_.removeList);
    // The model gets channel 0 before the boards are searched. ReadFilesAndNumber adds it again if
    // the architecture leaves no channel.
    if (unit_.chrom.GetChannelsCount() == 0) {
        AddChannel(unit_.panel.GetGlobalTime(), unit_.chrom, 0);
    }
}

void MainRoutine::StartBusSheduler() {
    // The scheduler gets both locks and the panel hooks. Its thread starts at Start, after the
    // boards are started.
    sheduler_ = std::make_unique<CBusSheduler>(platform_.GetBus(), locks_.busMutex, unit_.hub,
                                               PanelShedulerHooks(unit_.panel), locks_.mainMutex);
    sheduler_->SetPlatform(platform_.GetClock(), platform_.GetThreads());
    platform::Con().Printf("\n\n\n\n\n\nnewBusSheduler = %p\n", static_cast<void*>(sheduler_.get()));
    sheduler_->Start();
}

void MainRoutine::HandBoardsToPanel() {
    platform::Console& con = platform::Con();
    const platform::FileSystem& files = platform_.GetFiles();
    CPanel& panel = unit_.panel;
    con.Print("___main: Filling Panel\n");
    panel.Wiring().deviceList = &unit_.devices;
    panel.Wiring().busMutex = &locks_.busMutex;
    panel.Wiring().mainMutex = &locks_.mainMutex;
    // Firmware loading: without these the panel refuses the board and unit images.
    panel.Wiring().bus = &platform_.GetBus();
    panel.Wiring().flash = &platform_.GetFlash();
    panel.Wiring().mounts = &platform_.GetMounts();
    panel.Wiring().platformClock = &platform_.GetClock();
    con.Print("Save config...\n");
    // The found device list is written to the card under mainMutex, before the configuration wait.
    WriteConfig(files, unit_.devices);
    panel.Wiring().ledDriver = &unit_.leds;
}

void MainRoutine::SetTimeFromRtc() {
    platform::Con().Print("Setting time...\n");
    CExtSignals& signals = *extSignals_;
    // Bits 0x80 and then 0x40 of the control register are each cleared only when set, before the
    // clock is taken from the RTC.
    if ((signals.GetContolReg() & 0x80) != 0) {
        signals.SetContolReg(static_cast<uint8_t>(signals.GetContolReg() & ~0x80));
    }
    if (const uint8_t control = signals.GetContolReg(); (control & 0x40) != 0) {
        signals.SetContolReg(static_cast<uint8_t>(control & ~0x40));
    }
    signals.WriteRtcRegister11(0xAB);
    signals.SetSystemTimeFromRtc();
    signals.TouchAlarmRegister(1);
    // The system time is taken from the RTC first and then written back to it.
    signals.SetRtcFromSystemTime();
}

void MainRoutine::MakeKeyBoardAndMenu() {
    platform::Con().Print("Waiting for internal devices configuration...\n");
    keyboard_ = std::make_unique<CKeyBoard>(&locks_.mainMutex);
    char title[kMenuTitleBuffer] = {};
    Utf8ToDisplay(GetLangString(kLangMenuTitle, 0).c_str(), title, sizeof title);
    keyboard_->Menu().Root().SetTitle(title);
    keyboard_->SetPanel(&unit_.panel);
    keyboard_->SetLedDriver(&unit_.leds);
    keyboard_->SetExtSignals(extSignals_.get());
    unit_.panel.Wiring().menu = &keyboard_->Menu();
    // What the display shows now is not what the renderer last wrote (a display just powered, or another
    // unit's in the same process): its first drawing writes every row.
    keyboard_->Menu().display.forceRedraw = 1;
}

void MainRoutine::StartMainLoop() {
    CChromatograph& chrom = unit_.chrom;
    if (chrom.GetSoundAtPowerOn() != 0) {
        // The beep turns on here and off at the end of StartLink. It lasts through the start-up
        // method and the link's start.
        unit_.leds.BeepOn();
    }
    loop_ = std::make_unique<CMainLoop>(MainLoopParts{chrom, unit_.panel, unit_.hub, *keyboard_, *extSignals_,
                                                      unit_.log, unit_.clock, unit_.events, unit_.panelQueue,
                                                      unit_.devices, locks_.mainMutex, platform_.GetFiles()});
    // Seeded from the clock, so the first pass ticks the heaters only for the seconds since the
    // loop was made.
    loop_->SetLastTickTime(unit_.clock.GetSecondsOfMinute());
    RunStartupMethod();
}

void MainRoutine::StartLink(std::unique_lock<platform::Mutex>& guard) {
    // The link's threads take mainMutex themselves. From here on the card is touched only by the worker, off the
    // lock, since every thread that serves the instrument may wait for the lock.
    guard.unlock();
    unit_.panel.GetFileWriter().Start(platform_.GetClock(), platform_.GetThreads(), locks_.mainMutex);
    serving_.store(true);
    platform::Con().Print("main: Creating CExtDevice\n");
    unit_.link.SetPlatform(platform_);
    unit_.link.SetDictionaries(unit_.devNames, unit_.paramNames);
    unit_.link.Init(&unit_.panel, &locks_.mainMutex);
    linkStarted_ = true;
    // Taken again before returning, so the rest of StartUp runs under mainMutex as before.
    guard.lock();
    if (unit_.chrom.GetSoundAtPowerOn() != 0) {
        unit_.leds.BeepOff();
    }
}

void MainRoutine::StartKeyBoard() {
    // After the link's threads: the keys may reach the link's state from here on.
    keyboard_->SetPlatform(platform_.GetClock(), platform_.GetThreads());
    keyboard_->Start();
}

void MainRoutine::ReadUsbSettings() {
    ImportUsbSettings(platform_.GetFiles(), platform_.GetMounts(), unit_.panel);
}

void MainRoutine::InstallFaultHandler() {
    platform_.GetThreads().SetCurrentScheduling("main", platform::Scheduling{1});
    // The log is stored before the handler is installed, so the handler finds it from its first
    // call.
    faultLog.store(&unit_.log);
    platform_.GetStopSignals().InstallFaultHandler(&ActivityCode);
}

// Always returns true. The log is opened before the saver is given it, and the saver gets its lock
// and platform before Start.
bool MainRoutine::StartSignalsClockAndSaver() {
    platform::Console& con = platform::Con();
    extSignals_ = std::make_unique<CExtSignals>(platform_.GetSignals(), platform_.GetSystemClock());
    extSignals_->SetPauseClock(platform_.GetClock(), stop_);
    // A word spoilt outside the unit shows here; the unit works on with what the words hold.
    extSignals_->CheckEepromChecksum();
    unit_.log.SetExtSignals(extSignals_.get());
    unit_.log.SetFileSystem(platform_.GetFiles());
    unit_.log.OpenLogFiles();
    unit_.saver.SetLog(&unit_.log);
    unit_.saver.SetChrom(&unit_.chrom);
    unit_.saver.SetEvents(&unit_.events);
    unit_.clock.SetPlatform(platform_.GetClock(), platform_.GetThreads());
    unit_.clock.SetLog(unit_.log);
    unit_.clock.SetName("GlobalTime");
    unit_.clock.SetBase(kClockBase);
    // The clock thread starts before the boards are searched.
    unit_.clock.Start();
    con.Print("Чтение конфигурации...\n");
    ReadInternalDeviceList(platform_.GetFiles(), storedDevices_, unit_.panel);
    // The two locks exist from the start (they are plain members of the locks' owner).
    con.Printf("Мьютекс шины создан... %p\n", static_cast<void*>(&locks_.busMutex));
    con.Printf("Главный мьютекс создан... %p\n", static_cast<void*>(&locks_.mainMutex));
    unit_.saver.SetMainMutex(&locks_.mainMutex);
    unit_.saver.SetPlatform(platform_.GetFiles(), platform_.GetClock(), platform_.GetThreads());
    unit_.saver.Start();
    return true;
}

bool MainRoutine::OpenBus() {
    platform::Console& con = platform::Con();
    con.Print("Инициализация шины...\n");
    if (platform_.GetBus().Open() != 0) {
        con.Print("Ошибка инициализации шины... bus_dev\n");
        return false;
    }
    con.Print("main: Shift All to 0x3f\n");
    // All 64 addresses are moved to kBusWaitingAddress. A stop ends the loop early, but the bus
    // counts as opened.
    for (uint8_t address = 0; address < 64 && !stop_.IsSet(); ++address) {
        MoveAddress(platform_.GetBus(), 0, 32, address, kBusWaitingAddress);
    }
    return true;
}

bool MainRoutine::FindBoards() {
    platform::Console& con = platform::Con();
    platform::Clock& clock = platform_.GetClock();
    con.Print("Device Search...\n");
    con.Print("Sleep 20 sec...\n");
    uint64_t deadline = clock.Now();
    for (int i = 0; i < kSearchWaits; ++i) {
        CheckEth0(platform_.GetNetwork(), unit_.panel.Addresses().Eth0CheckToggle());
        extSignals_->KeepAlive();
        // Deadlines are absolute and grow by kSearchWaitMicros each wait, so a late wake-up does
        // not push the later ones back. Each wait also checks eth0 and keeps the signals board
        // alive.
        deadline += kSearchWaitMicros;
        if (!clock.SleepUntil(deadline, stop_)) {
            return false;
        }
    }
    const uint8_t count = EnumerateBoards(platform_.GetBus(), kBusWaitingAddress, 0, false);
    countIntDev_.store(count);
    con.Printf("CountIntDev = %d\n", count);
    for (uint8_t i = 0; i < count && !stop_.IsSet(); ++i) {
        CDevice identified;
        bool programming = false;
        {
            // busMutex is held for each board's reset, information reads and second reset.
            // CreateDevice runs after the guard lets go and is handed busMutex.
            std::lock_guard<platform::Mutex> hold(locks_.busMutex);
            con.Printf("%s\n", std::string(96, '-').c_str());
            con.Printf("Reseting Device N %d\n", i);
            ResetBoard(platform_.GetBus(), i, unit_.log);
            con.Print("Reading HardInfo\n");
            programming = ReadHardInfo(platform_.GetBus(), i, identified);
            con.Print("Reading LoaderInfo\n");
            ReadLoaderInfo(platform_.GetBus(), i);
            con.Printf("Reseting Device N %d\n", i);
            ResetBoard(platform_.GetBus(), i, unit_.log);
            con.Print("Unlock mutex\n");
        }
        CreateDevice(locks_.busMutex, platform_.GetBus(), unit_.hub, identified, i, programming);
    }
    return true;
}

void MainRoutine::StartBoards() {
    platform::Con().Printf("%s\n", std::string(96, '-').c_str());
    StartDevices(unit_.devices);
}

bool MainRoutine::WaitForConfiguration() {
    platform::Clock& clock = platform_.GetClock();
    uint64_t deadline = clock.Now();
    // Counts polls from 1. With no boards the first poll succeeds. After kConfigPolls failed polls
    // it returns false without sleeping again, and a stop while sleeping also returns false.
    for (int poll = 1;; ++poll) {
        bool all = true;
        {
            std::lock_guard<platform::Mutex> guard(locks_.mainMutex);
            for (const auto& board : unit_.devices) {
                all = all && board->IsConfigured() != 0;
            }
        }
        if (all) {
            return true;
        }
        if (poll == kConfigPolls) {
            return false;
        }
        deadline += kConfigPollMicros;
        if (!clock.SleepUntil(deadline, stop_)) {
            return false;
        }
    }
}

void MainRoutine::ReadFilesAndNumber() {
    platform::Console& con = platform::Con();
    const platform::FileSystem& files = platform_.GetFiles();
    CPanel& panel = unit_.panel;
    CChromatograph& chrom = unit_.chrom;
    for (const auto& board : unit_.devices) {
        if (board->GetType() == kBoardPowerModule) {
            SetDefaultThermMap(panel, board.get());
        } else if (board->GetType() == kBoardGasModule) {
            panel.Status().SetGasModulePresent();
        } else if (board->GetType() == kBoardFuncRegulator) {
            panel.Status().SetFuncRegulatorPresent();
        }
    }
    con.Print("Reading architecture file...\n");
    bool readSuccess = ReadArchitecture(files, chrom, panel, 0);
    ReadCounters(files, chrom, panel);
    ReadExistElements(files, chrom, panel);
    // Existing elements are saved at power-off only when nothing was lost and nothing new was
    // found.
    if (panel.Records().GetLostElementsCount() == 0 && !panel.HasNewElements()) {
        panel.Records().SetSaveExistOnPowerOff(1);
    }
    ResolveGasBoardNumbers(panel);
    if (chrom.GetChannelsCount() == 0) {
        AddChannel(panel.GetGlobalTime(), chrom, 0);
    }
    if (panel.Settings().GetConfigReadingEnable() != 0) {
        con.Print("Reading configuration file...\n");
        // readSuccess is on the right of `||`, so the configuration is read even when the
        // architecture was read. Defaults apply only when both reads fail.
        readSuccess = ReadConfig(files, chrom, panel, 0, 1) || readSuccess;
    }
    if (!readSuccess) {
        con.Print("Run InitalConfig...\n");
        InitalConfig(panel);
        con.Print("Run InitalMethod...\n");
        InitalMethod(chrom);
    }
    // Numbered both before and after duplicates are removed.
    NumberRegulators(chrom);
    RemoveDuplicateRegulators(panel);
    NumberRegulators(chrom);
    // A new card gets what the factory writes on it; the writers run before the link and the keyboard exist.
    if (layFactoryState_ && !readSuccess) {
        FactoryState::Lay(chrom, panel, files);
    }
    // The access flags follow the password switch, so a set password stays on across a start.
    const bool password = extSignals_->IsPasswordSwitchOn();
    panel.Settings().SetAccessFlag(password ? 1 : 0);
    panel.Settings().SetFullEditFlag(password ? 0 : 1);
    chrom.PrintElements();
    // Every channel's stage and analysis start times begin here, after the files are read.
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        chrom.GetChannel(i).MarkStageStart();
        chrom.GetChannel(i).MarkAnalysisStart();
    }
    keyboard_->BuildMenu();
    // The screen counts in bytes, as the files do; a longer list shows its first 255 entries.
    const auto boardCount = static_cast<uint8_t>(std::min<size_t>(unit_.devices.size(), 255));
    // The counts are capped for the screen. For example, 300 stored devices show as 255.
    const auto storedCount = static_cast<uint8_t>(std::min<size_t>(storedDevices_.size(), 255));
    if (keyboard_->ShowBoardList(unit_.devices, boardCount, storedDevices_.data(), storedCount) != 0) {
        panel.Status().SetDeviceListChanged();
    }
}

void MainRoutine::RunMethodEverywhere() {
    CChromatograph& chrom = unit_.chrom;
    // The method's result is stored as the panel's command result.
    unit_.panel.Status().SetCommandResult(chrom.RunMethod(unit_.clock.GetValueInSecondsOnly(), 1));
}

void MainRoutine::RunStartupMethod() {
    const platform::FileSystem& files = platform_.GetFiles();
    CPanel& panel = unit_.panel;
    CChromatograph& chrom = unit_.chrom;
    const std::string blowing = chrom.GetBlowingMethodName();
    const MethodIndex& methods = panel.GetMethodIndex();
    // A blowing method that exists takes precedence over the auto-load method. Auto-load is tried
    // only when the blowing name is empty or not found.
    if (!blowing.empty() && MethodExists(methods, blowing)) {
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            chrom.GetChannel(i).SetBlowingRun();
        }
        LoadMethodFile(&files, panel, methods.FileOfName(blowing));
        bool lacking = false;
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            lacking = lacking || chrom.GetChannel(i).HasDetectorWithoutThermostat();
        }
        // The blowing method is loaded and shown in any case. It runs only when no channel has a
        // detector lacking its thermostat.
        if (!lacking) {
            RunMethodEverywhere();
        }
        keyboard_->ShowMethodLoaded();
    } else if (const std::string autoLoad = chrom.GetAutoLoadMethodName(); !autoLoad.empty()) {
        if (MethodExists(methods, autoLoad)) {
            RunAutoLoadMethod(panel);
        } else {
            platform::Con().Print("AutoLoaded Method not found\n");
        }
    }
    // This check is independent of the methods above. The newest method file is loaded, copied
    // from slot 0 into slots 1 to 3, and run on every channel.
    if (extSignals_->ReadEepromWord(CExtSignals::kEepromRunNewest) != 0) {
        // Cleared first, so the next start does not load it again.
        extSignals_->WriteEepromWord(CExtSignals::kEepromRunNewest, 0);
        const std::string newest = NewestMethodFile(files);
        if (!newest.empty()) {
            LoadMethodFile(&files, panel, newest);
            panel.Methods().SetCurrMethodName(MethodNameOfFile(files, newest));
            for (uint8_t slot = 1; slot <= 3; ++slot) {
                chrom.CopyMethod(slot, 0);
            }
            RunMethodEverywhere();
            keyboard_->ShowMethodLoaded();
        }
    }
}

void MainRoutine::MarkBoardsAndTaps() {
    CChromatograph& chrom = unit_.chrom;
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        // Only taps whose virtual type is 0 have their counter raised, twice each.
        if (tap != nullptr && tap->GetVirtualType() == 0) {
            tap->IncCounter();
            tap->IncCounter();
        }
    }
    CPowerModule* power = nullptr;
    for (const auto& board : unit_.devices) {
        if (power == nullptr && board->GetType() == kBoardPowerModule) {
            power = static_cast<CPowerModule*>(board.get());
        }
        // Every board present now is marked as read. ReadLateBoards then reads the files only of
        // boards that join the list later.
        board->SetArchRead();
        board->SetConfigRead();
    }
    if (power == nullptr) {
        return;
    }
    // A tap of a group run by position whose position is not confirmed gets its command again.
    for (uint8_t g = 0; g < CPowerModule::kTapGroups; ++g) {
        // Only groups with field 0 set and field 1 equal to 2 are checked.
        if (power->GetTapGroupField(g, 0) == 0 || power->GetTapGroupField(g, 1) != 2) {
            continue;
        }
        CTap* tap = chrom.GetTapByPhysNumber(g);
        if (tap != nullptr && tap->GetHWPosition() != kHwPositionConfirmed) {
            tap->SetResendFlag(1);
        }
    }
}

void MainRoutine::ShutDown() {
    // First, so the watcher never calls into a routine that is ending.
    platform_.GetStopSignals().Unwatch();
    // The threads stop in reverse order of use: the keys, the link, then the bus thread. Each part
    // that was never made is skipped.
    if (keyboard_) {
        keyboard_->Stop();
    }
    if (linkStarted_) {
        unit_.link.Stop();
    }
    if (sheduler_) {
        sheduler_->Stop();
    }
    // What the PCs and the keys saved reaches the card before the unit ends.
    unit_.panel.GetFileWriter().Stop();
    // After the bus thread, so the saver's last pass takes every record the boards delivered to the card.
    unit_.saver.Stop();
    unit_.clock.Stop();
    {
        // Under mainMutex, the channels' open save files are closed, then the boards are dropped
        // and the menu is cleared.
        std::lock_guard<platform::Mutex> guard(locks_.mainMutex);
        for (uint16_t i = 0; i < unit_.chrom.GetChannelsCount(); ++i) {
            if (unit_.chrom.GetChannel(i).IsDetSaveFileOpened() != 0) {
                unit_.chrom.GetChannel(i).CloseDetSaveFile();
            }
        }
        // The boards hold the bus and its lock, which end with the caller.
        unit_.devices.clear();
        // The menu ends with the keyboard, whose thread is joined; the panel outlives both.
        unit_.panel.Wiring().menu = nullptr;
        if (keyboard_) {
            keyboard_->Menu().DropListScreens();
            MenuClearChildren(&keyboard_->Menu().Root());
        }
    }
    // The fault log is cleared before the log closes, so the handler never reads a closed log.
    faultLog.store(nullptr);
    unit_.log.Close();
    // The time printed is read from the global-time clock, whose thread was stopped above.
    platform::Con().Printf("Stopped at %2.2u:%2.2u:%2.2u\n", unit_.clock.GetHours(), unit_.clock.GetMinutesOfHour(),
                           unit_.clock.GetSecondsOfMinute());
    platform::Con().Flush();
}
