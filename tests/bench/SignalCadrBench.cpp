// One call of the detector signal stream for three detectors whose queues of the served connection are full,
// at the fastest sampling code: the per-call work of the sending thread for one PC.
#include <benchmark/benchmark.h>

#include "StreamingDetectors.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/SignalCadr.h"
#include "protocol/TextCadr.h"

namespace {

constexpr uint8_t kSignalConnection = 0;

void BM_CollectSignalCadrThreeFullDetectors(benchmark::State& state) {
    CChromatograph chrom;
    CPanel panel;
    NameDictionary devNames;
    ParamDictionary paramNames;
    RegisterDevTextNames(devNames);
    RegisterParamDescriptors(paramNames);
    panel.Wiring().devNames = &devNames;
    panel.Wiring().chrom = &chrom;
    const std::array<CDetector*, 3> detectors = benchrig::AddStreamingDetectors(chrom);
    TextCadrTable table;
    table.SetDictionaries(devNames, paramNames);
    for (auto _ : state) {
        state.PauseTiming();
        ClearTextCadr(table);
        benchrig::FillSampleQueues(detectors, kSignalConnection);
        state.ResumeTiming();
        CollectSignalCadr(panel, table, kSignalConnection);
        benchmark::DoNotOptimize(table.CadrCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * kSignalSampleBudget);
}
BENCHMARK(BM_CollectSignalCadrThreeFullDetectors);

}  // namespace
