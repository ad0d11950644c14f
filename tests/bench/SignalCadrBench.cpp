// One call of the detector signal stream for three detectors whose queues of the served connection are full,
// at the fastest sampling code: the per-call work of the sending thread for one PC.
#include <benchmark/benchmark.h>

#include "control/Panel.h"
#include "model/Chromatograph.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/SignalCadr.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"

namespace {

constexpr uint8_t kConnection = 0;

void BM_CollectSignalCadrThreeFullDetectors(benchmark::State& state) {
    CChromatograph chrom;
    CPanel panel;
    RegisterDevTextNames(*panel.GetNameDictionary());
    RegisterParamDescriptors(*panel.GetParamDictionary());
    panel.SetChrom(&chrom);
    const uint16_t subtypes[] = {DET_FID, DET_TCD, DET_FID};
    CDetector* detectors[3] = {};
    for (uint8_t i = 0; i < 3; ++i) {
        auto* detector = new CDetector();
        detector->SetType(TYPE_DET);
        detector->SetSubType(subtypes[i]);
        detector->SetDetectorNumber(i);
        detector->SetFrequency(5);
        detector->SetUseFilter(1);
        chrom.AddDetector(detector);
        detectors[i] = detector;
    }
    TextCadrTable table;
    for (auto _ : state) {
        state.PauseTiming();
        ClearTextCadr(table);
        for (CDetector* detector : detectors) {
            while (detector->GetRawSampleCount(kConnection) < DetectorSamples::kQueueCapacity) {
                SampleRecord record;
                record.value = static_cast<float>(detector->GetRawSampleCount(kConnection));
                detector->AddSample(record, record.value);
            }
        }
        state.ResumeTiming();
        CollectSignalCadr(panel, table, kConnection);
        benchmark::DoNotOptimize(table.CadrCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * kSignalSampleBudget);
}
BENCHMARK(BM_CollectSignalCadrThreeFullDetectors);

}  // namespace
