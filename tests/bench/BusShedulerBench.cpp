// Passes of the bus scheduler over a full set of simulated boards (one power module, two gas modules, three
// functional-regulator boards, three amplifiers, an auxiliary board), with the bus's pauses passing at once:
// the unit's own share of a pass, against the 90 ms grid it must keep.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "../bus/ScenarioBoards.h"
#include "bus/Adapter.h"
#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SteppingClock.h"

namespace {

struct Unit {
    Unit() {
        CChannel channel(nullptr);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        hub.SetChrom(&chrom);
        hub.SetDeviceList(&devices);
        hub.SetEventQueue(&events);
        hub.SetRemoveList(&removeList);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &devices;
        scenario::PlugInBoards(bus, clock);
        for (int found = 0; found < scenario::kBoards; ++found) {
            sheduler.SearchProc();
        }
        scenario::SetAmplifierCodes(chrom, devices);
        sheduler.Prepare();
    }

    platform::SilentConsole silent;
    platform::sim::SteppingClock clock;
    platform::sim::SimBus bus{clock};
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    RemoveList removeList;
    DeviceList devices;
    CAdapter hub;
    CPanel panel;
    CBusSheduler sheduler{bus, busMutex, hub, PanelShedulerHooks(panel), mainMutex};
};

// Each iteration is one pass; the cycles follow one another as on the instrument. The counters give the
// mean and the slowest pass as a share of the 90 ms period.
void BM_BusShedulerPass(benchmark::State& state) {
    Unit unit;
    const double period = static_cast<double>(CBusSheduler::kPeriodMicros) * 1e-6;
    double slowest = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        unit.sheduler.Pass();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
        total += took.count();
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["mean_of_grid"] = passes > 0 ? total / passes / period : 0.0;
    state.counters["slowest_of_grid"] = slowest / period;
}
BENCHMARK(BM_BusShedulerPass);

}  // namespace
