/*
 * Builds a unit for the power-off tests on a scratch data directory. The constructor parses
 * simulation options with one power board, builds the simulated platform on the rig's stepped
 * ticks and keeps its simulated oven. It then wires a one-channel model, the adapter, a power
 * module owned by the device list, and the panel, all to the same members. Tests step `running`
 * and read or drive the power state through the small helpers.
 */
#pragma once

// A hot unit for the power-off scenarios: the simulated platform on a stepped clock (its bus pauses, its
// ovens and its signals board with the power button), one power board at address 2 with its object in the
// device list, a one-channel model and the panel wired to all of it.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "control/PanelRig.h"
#include "services/RemoveList.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"
#include "ui/MenuTree.h"

namespace poweroff_rig {

// Equals the unique number in the "--board" argument; the constructor looks the simulated oven up
// by it and gives it to the power module.
constexpr uint32_t kPowerUnique = 0x200;
constexpr uint8_t kPowerAddress = 2;

class PowerOffRig {
public:
    // `moreArgs`: further options of the simulation, such as more boards.
    explicit PowerOffRig(std::vector<const char*> moreArgs = {}) {
        // mkdtemp fills the X's in place, so the pattern must be a writable array, not a string
        // literal.
        char pattern[] = "/tmp/poweroffscenario-XXXXXX";
        dataDir = ::mkdtemp(pattern);
        // Laid out like argv, with the program name first; `moreArgs` come after the fixed board
        // option.
        std::vector<const char*> args = {"chromunit", "--data-dir", dataDir.c_str(), "--board", "0x200:2:0:2"};
        args.insert(args.end(), moreArgs.begin(), moreArgs.end());
        options = platform::sim::ParseSimOptions(static_cast<int>(args.size()), args.data());
        platform = std::make_unique<platform::sim::SimPlatform>(*options, running.ticks, console);
        // Null when no simulated power board answers to kPowerUnique; the tests assert it before
        // use.
        oven = dynamic_cast<platform::sim::SimPowerBoard*>(platform->SimulatedBus().FindBoard(kPowerUnique));
        signals = std::make_unique<CExtSignals>(platform->GetSignals(), platform->GetSystemClock());

        chrom.AddChannel(CChannel(&running.clock));
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        hub.SetDeviceList(&boards);
        hub.SetGlobalTime(&running.clock);
        hub.SetRemoveList(&removeList);
        hub.SetExtSignals(signals.get());
        auto module = std::make_unique<CPowerModule>(platform->GetBus(), kPowerAddress, busMutex, &hub);
        module->SetBoardUniqueNumber(kPowerUnique);
        module->SetAddress(kPowerAddress);
        module->SetType(kBoardPowerModule);
        // Kept as a plain pointer; the device list owns the module, so `power` lives as long as
        // `boards`.
        power = module.get();
        boards.push_back(std::move(module));

        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().busMutex = &busMutex;
        panel.Wiring().extSignals = signals.get();
        panel.Wiring().panelQueue = &messages;
        panel.Wiring().removeList = &removeList;
    }
    ~PowerOffRig() {
        signals.reset();
        std::filesystem::remove_all(dataDir);
    }
    // The adapter, the module and the panel hold pointers into this object's members, so a copy
    // would point back into the original.
    PowerOffRig(const PowerOffRig&) = delete;
    PowerOffRig& operator=(const PowerOffRig&) = delete;

    // The column's temperature as the unit measured it.
    float Column() { return chrom.GetColumnSingleTherm()->GetThermostat()->GetTemperature(); }
    size_t CountOf(const std::string& piece) const { return panel_rig::CountOf(console, piece); }
    size_t PowerOffs() { return platform->SimulatedSignals().PowerOffs().size(); }
    void Button(bool pressed) { platform->SimulatedSignals().SetPowerButton(pressed); }

    std::string dataDir;
    platform::sim::CaptureConsole console;
    model_rig::RunningClock running{1000};
    // Members are built in this order and destroyed in reverse, so the device list's modules go
    // before the adapter they point to.
    std::optional<platform::sim::SimOptions> options;
    std::unique_ptr<platform::sim::SimPlatform> platform;
    platform::sim::SimPowerBoard* oven = nullptr;
    std::unique_ptr<CExtSignals> signals;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    PanelQueue messages;
    RemoveList removeList;
    CAdapter hub;
    DeviceList boards;
    CPowerModule* power = nullptr;
    CPanel panel;
    MenuTree menu;
};

}  // namespace poweroff_rig
