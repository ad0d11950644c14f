// One bus-scheduler pass and one main-loop pass over the full simulated instrument (every heater, valve and
// tap output fitted, flame-ionisation, thermal-conductivity and electron-capture amplifiers at the highest
// sampling rate, two gas modules, a functional regulator, an auxiliary board). The boards run on a clock
// that moves only by the passes' own sleeps and the period each iteration adds, so every iteration does
// the same work: each bus pass reads a full period's samples from every amplifier.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "FullUnit.h"

namespace {

using benchrig::FullUnit;

// Each iteration is one bus pass; the cycles follow one another as on the instrument.
void BM_FullInstrumentBusPass(benchmark::State& state) {
    FullUnit unit;
    const uint64_t before = unit.Points();
    for (auto _ : state) {
        unit.BusPass();
    }
    state.counters["boards"] = static_cast<double>(unit.devices.size());
    // About 27 a pass from each amplifier at 300 samples a second: the work each pass does.
    state.counters["points_per_pass"] =
        static_cast<double>(unit.Points() - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_FullInstrumentBusPass);

// Each iteration is one main-loop pass over the same unit.
void BM_FullInstrumentMainLoopPass(benchmark::State& state) {
    FullUnit unit;
    for (auto _ : state) {
        unit.LoopPass();
    }
}
BENCHMARK(BM_FullInstrumentMainLoopPass);

}  // namespace
