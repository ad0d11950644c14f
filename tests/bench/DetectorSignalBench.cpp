// The per-point signal path of a detector, the hottest work of the bus cycle: conversion, the pushes into the
// three raw queues, the smoothing window and the three filtered queues, and the time spreading of the reply.
// Fastest sampling code, filter on; one case carries a point after 255 lost ones (256 records per queue).
#include <benchmark/benchmark.h>

#include <memory>

#include "regulation/Pid.h"

namespace {

std::unique_ptr<CPID> FastFilteredFid() {
    auto d = std::make_unique<CPID>();
    d->SetType(TYPE_DET);
    d->SetSubType(DET_FID);
    d->SetFrequency(5);
    d->SetUseFilter(1);
    return d;
}

// A slowly rising signal with the run flag set, as the board sends it during an analysis.
uint32_t Word(uint32_t i) {
    return ((0x00200000u + (i & 0xFFFFu) * 16u) & 0x00FFFFF0u) | 1u;
}

void BM_DetectorPoint(benchmark::State& state) {
    auto d = FastFilteredFid();
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->AddPoints(Word(i), static_cast<uint8_t>(i & 0x7F), i & 0xFFFF, 1, 0));
        d->SpreadSampleTimes(1);
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DetectorPoint);

void BM_DetectorPointAfter255Missed(benchmark::State& state) {
    auto d = FastFilteredFid();
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->AddPoints(Word(i), static_cast<uint8_t>(i & 0x7F), (i * 256) & 0xFFFF, 1, 255));
        d->SpreadSampleTimes(1);
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_DetectorPointAfter255Missed);

}  // namespace
