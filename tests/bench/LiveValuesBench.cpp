// One every-third-pass frame of live values (current values and gas-channel streams) for one PC over the
// full simulated instrument, every queue the frame drains filled to its limit first: the longest the PC
// sending thread holds mainMutex for it, every third 100 ms pass of every PC.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include "FullUnit.h"
#include "bus/BusCadr.h"
#include "bus/PowerModule.h"
#include "model/Door.h"
#include "protocol/CurrentValuesCadr.h"
#include "protocol/DevTextNames.h"
#include "protocol/GasChannelCadr.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/TextCadr.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// Passed to both collectors together with the value after it, so the frame is built for one PC
// connection.
constexpr uint8_t kLiveBenchConnection = 0;
// More than any queue holds: each stops at its own limit.
constexpr int kLiveBenchFill = 130;

// Pushes kLiveBenchFill items into the thermostats, doors, gas channels, the ambient store and
// every power module. This is more than any of their queues holds, so each queue is full when the
// frame is collected.
void FillLiveQueues(benchrig::FullUnit& unit) {
    CChromatograph& chrom = unit.chrom;
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat& thermostat = *chrom.GetThermostat(i);
        // The trace is all zeros except its first value, which is 2048.
        std::array<float, CThermostat::kTraceValues> trace{};
        trace[0] = 2048.0f;
        for (int v = 0; v < kLiveBenchFill; ++v) {
            // The readings rise (4000, 4001, …), so consecutive readings differ.
            thermostat.AddReading(4000u + static_cast<uint32_t>(v));
            thermostat.AddTrace(trace);
        }
    }
    for (uint16_t i = 0; i < chrom.GetDoorsCount(); ++i) {
        for (int v = 0; v < kLiveBenchFill; ++v) {
            chrom.GetDoor(i)->PushValue(static_cast<uint16_t>(v));
        }
    }
    for (uint16_t r = 0; r < chrom.GetRegulatorsCount(); ++r) {
        CRegulator& regulator = *chrom.GetRegulator(r);
        for (uint8_t k = 0; k < regulator.GetChannelCount(); ++k) {
            CGasChannel& gas = regulator.GetGasChannel(k);
            for (int v = 0; v < kLiveBenchFill; ++v) {
                gas.SetFirstReading(12.5f);
                gas.SetSecondReading(101.3f);
                gas.SetColumnValues(30.0f, 1.5f);
                gas.PushSetPointCode(812u);
                gas.SetDriveCode(1024u);
            }
        }
    }
    for (int v = 0; v < kLiveBenchFill; ++v) {
        chrom.GetAmbientStore().PushTemperature(24.5f);
        chrom.GetAmbientStore().PushPressure(99.8f);
    }
    // One frame whose Length is set to 40 is logged kLiveBenchFill times per power module.
    BusCadr frame;
    frame.Length = 40;
    for (const auto& board : unit.devices) {
        // dynamic_cast skips every board that is not a power module.
        if (auto* power = dynamic_cast<CPowerModule*>(board.get())) {
            for (int v = 0; v < kLiveBenchFill; ++v) {
                for (uint8_t series = 0; series < CPowerModule::kAnalogSeries; ++series) {
                    power->PushAnalogValue(series, 262144u);
                }
                power->PushBackPanelValue(1200);
                power->LogBoardFrame(frame);
            }
        }
    }
}

// Each iteration clears the table and refills the queues with the timer paused. Only the two
// collect calls are measured, and each starts on full queues.
void BM_LiveValuesFrameFullInstrument(benchmark::State& state) {
    benchrig::FullUnit unit;
    NameDictionary devNames;
    ParamDictionary paramNames;
    RegisterDevTextNames(devNames);
    RegisterParamDescriptors(paramNames);
    // The panel and the table share the same dictionaries, so text names resolve the same way in
    // both.
    unit.panel.Wiring().devNames = &devNames;
    TextCadrTable table;
    table.SetDictionaries(devNames, paramNames);
    uint64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearTextCadr(table);
        FillLiveQueues(unit);
        state.ResumeTiming();
        CollectCurrentValuesCadr(unit.panel, table, kLiveBenchConnection, kLiveBenchConnection + 1, 1);
        CollectGasChannelCadr(unit.panel, table, kLiveBenchConnection, kLiveBenchConnection + 1);
        entries += table.CadrCount();
    }
    // Gives the average number of entries per iteration. Taking the larger of the iteration count
    // and 1 avoids a division by zero.
    state.counters["entries"] =
        static_cast<double>(entries) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_LiveValuesFrameFullInstrument);

}  // namespace
