// Lookups and lowest-free searches of the chromatograph with 200 elements: every lowest-free search tries
// candidates from 0 with a full lookup each, so its cost grows with the square of the element count.
#include <benchmark/benchmark.h>

#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "platform/Console.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// Target element count for every model built here.
constexpr int kElements = 200;

// 200 elements: taps, clapans, thermostats, accessories and three-channel regulators in turn.
void Populate(CChromatograph& chrom) {
    // The count is read back from the model after each add, so the loop stops only when the model
    // itself reports kElements + 1 elements.
    for (int i = 0; chrom.GetElementsCount() < kElements + 1; ++i) {
        // Cycling i through five kinds keeps every list about the same length, so each lookup
        // walks a mixed model.
        switch (i % 5) {
            case 0: {
                auto* tap = new CTap;
                tap->SetType(TYPE_TAP);
                tap->SetPhysicalNumber(static_cast<uint8_t>(i));
                chrom.AddTap(tap);
                break;
            }
            case 1: {
                auto* clapan = new CClapan;
                clapan->SetType(TYPE_CLAPAN);
                chrom.AddClapan(clapan);
                break;
            }
            case 2: {
                auto* thermostat = new CThermostat;
                thermostat->SetHeaterNumber(static_cast<uint8_t>(i));
                chrom.AddThermostat(thermostat);
                break;
            }
            case 3: {
                auto* device = new CExtDev;
                device->SetType(TYPE_ED);
                chrom.AddExtDev(device);
                break;
            }
            default: {
                auto* regulator = new CRegulator;
                regulator->SetType(TYPE_REG);
                regulator->SetChannelCount(3);
                chrom.AddRegulator(regulator);
                break;
            }
        }
    }
}

struct Model {
    Model() { Populate(chrom); }
    // Declared before chrom, so it is constructed before the model and destroyed after it.
    platform::SilentConsole silent;
    CChromatograph chrom;
};

void BM_ElementByUniqueNumber(benchmark::State& state) {
    Model m;
    // The key is fixed before timing, so every iteration repeats the same lookup.
    const uint32_t last = m.chrom.GetFirstFreeUniqueNumber() - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.chrom.GetElementByUniqueNumber(last));
    }
}
BENCHMARK(BM_ElementByUniqueNumber);

void BM_ElementByType(benchmark::State& state) {
    Model m;
    for (auto _ : state) {
        // Asks for an element of the external-device type in the index range 0 to the current
        // external-device count.
        benchmark::DoNotOptimize(m.chrom.GetElementByType(TYPE_ED, 0, m.chrom.GetExtDevsCount()));
    }
}
BENCHMARK(BM_ElementByType);

void BM_FirstFreeUniqueNumber(benchmark::State& state) {
    Model m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.chrom.GetFirstFreeUniqueNumber());
    }
}
BENCHMARK(BM_FirstFreeUniqueNumber);

void BM_FirstFreeTapAndGasChannelNumbers(benchmark::State& state) {
    Model m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.chrom.GetFirstFreeTapNumber());
        benchmark::DoNotOptimize(m.chrom.GetFirstFreeGasChannelNumber());
    }
}
BENCHMARK(BM_FirstFreeTapAndGasChannelNumbers);

// Adding one more element: numbering it runs the unique-number search.
void BM_AddAndRemoveTap(benchmark::State& state) {
    Model m;
    for (auto _ : state) {
        auto* tap = new CTap;
        tap->SetType(TYPE_TAP);
        m.chrom.AddTap(tap);
        // Removing the tap in the same iteration keeps the model at its populated size, so each
        // add numbers against the same set of elements.
        benchmark::DoNotOptimize(m.chrom.RemoveTap(tap));
    }
}
BENCHMARK(BM_AddAndRemoveTap);

}  // namespace
