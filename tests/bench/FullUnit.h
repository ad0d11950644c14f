#pragma once

// The full simulated instrument (every heater, valve and tap output fitted, flame-ionisation,
// thermal-conductivity and electron-capture amplifiers at the highest sampling rate, two gas modules, a
// functional regulator, an auxiliary board), found on the bus and brought to its steady state, with the
// unit's objects around it. The boards run on a clock that moves only by the passes' own sleeps and the
// period each pass adds.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/BusSheduler.h"
#include "services/Log.h"
#include "control/MainLoop.h"
#include "control/MainRoutine.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SteppingClock.h"
#include "regulation/Detector.h"
#include "bus/ExtSignals.h"
#include "ui/KeyBoard.h"

namespace benchrig {

inline constexpr uint8_t kFastestCode = 5;

struct DataDir {
    DataDir() {
        char pattern[] = "/tmp/fullbench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~DataDir() { std::filesystem::remove_all(path); }
    std::string path;
};

inline platform::sim::SimOptions FullOptions(const std::string& dataDir) {
    platform::sim::SimOptions options;
    options.dataDir = dataDir;
    platform::sim::AddFullInstrument(options);
    return options;
}

struct FullUnit {
    FullUnit() {
        CChannel channel(&clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        hub.SetChrom(&chrom);
        hub.SetDeviceList(&devices);
        hub.SetEventQueue(&events);
        hub.SetGlobalTime(&clock);
        hub.SetRemoveList(&removeList);
        hub.SetExtSignals(&signals);
        hub.SetLog(&log);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &clock;
        panel.Wiring().deviceList = &devices;
        panel.Wiring().eventQueue = &events;
        panel.Wiring().panelQueue = &panelQueue;
        panel.Wiring().removeList = &removeList;
        panel.Wiring().extSignals = &signals;
        keyboard.SetPanel(&panel);
        sheduler.SetPlatform(busClock, platform.GetThreads());
        for (size_t found = 0; found < kBoards; ++found) {
            sheduler.SearchProc();
        }
        hub.SetStartupComplete();
        for (const auto& board : devices) {
            if (auto* amp = dynamic_cast<CAmplifier*>(board.get())) {
                chrom.GetDetectorByBoardUniqueNumber(amp->GetBoardUniqueNumber())->SetFrequency(kFastestCode);
            }
        }
        sheduler.Prepare();
        // A first super-cycle sends the amplifiers their code and brings every board to its steady state.
        for (int p = 0; p < CBusSheduler::kCycles; ++p) {
            BusPass();
        }
    }

    // Lets one bus period pass, then runs the pass due.
    void BusPass() {
        busClock.SleepUntil(busClock.Now() + CBusSheduler::kPeriodMicros, stop);
        busClock.pauses.clear();
        sheduler.Pass();
    }
    // Detector points every amplifier delivered so far.
    uint64_t Points() const {
        uint64_t points = 0;
        for (const auto& board : devices) {
            if (const auto* amp = dynamic_cast<const CAmplifier*>(board.get())) {
                points += amp->GetPointsProduced();
            }
        }
        return points;
    }
    void LoopPass() {
        busClock.SleepUntil(busClock.Now() + MainRoutine::kPassMicros, stop);
        busClock.pauses.clear();
        loop.Pass();
    }

    static constexpr size_t kBoards = 8;
    platform::SilentConsole silent;
    DataDir dir;
    platform::sim::SteppingClock busClock;
    platform::sim::SimPlatform platform{FullOptions(dir.path), busClock, silent};
    platform::StopToken stop;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    ClockThread clock;
    CExtSignals signals{platform.GetSignals(), platform.GetSystemClock()};
    CLog log;
    CKeyBoard keyboard;
    CChromatograph chrom;
    EventQueue events;
    PanelQueue panelQueue;
    RemoveList removeList;
    DeviceList devices;
    CAdapter hub;
    CPanel panel;
    CBusSheduler sheduler{platform.GetBus(), busMutex, hub, PanelShedulerHooks(panel), mainMutex};
    CMainLoop loop{MainLoopParts{chrom, panel, hub, keyboard, signals, log, clock, events, panelQueue, devices,
                                 mainMutex, platform.GetFiles()}};
};

}  // namespace benchrig
