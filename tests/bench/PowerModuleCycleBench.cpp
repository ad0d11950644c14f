// One control step of a power module whose 14 heaters all report a new temperature, on the simulated bus:
// commands only for what changed, one data read, 14 controller computations and one heater frame. The bus
// scheduler gives it a 90 ms slot.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "bus/PowerModuleCycle.h"
#include "services/Locks.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

constexpr uint8_t kAddress = 5;

// Bus pauses end at once, so the step's own work is what is measured.
class InstantClock : public platform::Clock {
protected:
    uint64_t DoNow() override { return now_; }
    void DoWait(std::unique_lock<std::mutex>&, std::condition_variable&, uint64_t deadline) override { now_ = deadline; }

private:
    uint64_t now_ = 0;
};

void BM_PowerModuleCycleWith14Heaters(benchmark::State& state) {
    platform::SilentConsole silent;
    InstantClock clock;
    platform::sim::SimBus bus(clock);
    UnitLocks locks;
    CChromatograph chrom;
    CAdapter hub;
    hub.SetChrom(&chrom);
    platform::sim::SimPowerOptions options;
    options.heaterMask = 0x3FFF;  // heaters 0-13, the column on 13; without a clock every read brings readings
    platform::sim::SimBoardRecord record;
    record.uniqueNumber = 0x2000;
    auto& board = static_cast<platform::sim::SimPowerBoard&>(
        bus.AddBoard(std::make_unique<platform::sim::SimPowerBoard>(record, kAddress, options)));
    CPowerModule power(bus, kAddress, locks.busMutex, &hub);
    // Tap ovens on heaters 0-11 (controller routine A); the column on 13 (the temperature controller).
    for (uint8_t h = 0; h < CPowerModule::kThermChannels; ++h) {
        power.SetThermType(h, 3);
    }
    chrom.AddChannel(CChannel(nullptr));
    power.Run();
    PowerModuleCycle(power);
    for (uint8_t h = 0; h < CPowerModule::kThermChannels; ++h) {
        CThermostat* oven = chrom.GetThermostatByPhysNumber(h);
        oven->AddIsoTherm(0, IsoTherm());
        oven->FindIsoTherm(0, 0)->SetValue(120.0f);
        oven->SetAnalysisMode();
        auto* tap = new CTap();
        tap->SetPhysicalNumber(static_cast<uint8_t>(100 + h));
        tap->SetThermostat(oven);
        chrom.AddTap(tap);
        chrom.GetChannel(0).AddElement(tap);
    }
    CThermostat* column = chrom.GetThermostatByPhysNumber(13);
    column->AddIsoTherm(0, IsoTherm());
    column->FindIsoTherm(0, 0)->SetValue(150.0f);
    column->SetAnalysisMode();
    chrom.GetChannel(0).AddElement(chrom.GetColumnSingleTherm());
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    for (auto _ : state) {
        PowerModuleCycle(power);
    }
    // Heater records of the last frame (5 bytes each, and the door's 4): every heater was computed.
    state.counters["heaters"] = static_cast<double>(board.DataWrites().back().size() / 5);
}
BENCHMARK(BM_PowerModuleCycleWith14Heaters)->Unit(benchmark::kMicrosecond);

}  // namespace
