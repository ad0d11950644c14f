// Every element's configuration frames and every element's method frames of the full simulated instrument, as
// a PC's "configuration modified" and "methods modified" records re-send them. Both run under the main mutex
// on the sending thread, so their length is what the bus cycle may wait for the model.
#include <benchmark/benchmark.h>

#include "FullUnit.h"
#include "accessories/ManualExtDev.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "protocol/DevTextNames.h"
#include "protocol/ElementCadrsDispatch.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/TextCadr.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace all_element_cadrs_bench {

constexpr uint16_t kBenchPc = 1;

// The full instrument the boards bring, with what a configured instrument adds around it: four channels, six
// detectors, accessories (a gas indicator, an injector on its in-port, a manual device) and regulators up to
// eight, each element heated and fed where its kind allows.
struct ConfiguredUnit {
    ConfiguredUnit() {
        RegisterDevTextNames(devNames);
        RegisterParamDescriptors(paramNames);
        unit.panel.Wiring().devNames = &devNames;
        CChromatograph& chrom = unit.chrom;
        while (chrom.GetChannelsCount() < 4) {
            CChannel channel(&unit.clock);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(static_cast<uint8_t>(chrom.GetChannelsCount()));
            chrom.AddChannel(channel);
        }
        while (chrom.GetRegulatorsCount() < 8) {
            auto* regulator = new CRegulator();
            regulator->SetType(TYPE_REG);
            regulator->SetSubType(REG_TYPE_DET);
            regulator->SetChannelCount(3);
            chrom.AddRegulator(regulator);
        }
        while (chrom.GetDetectorsCount() < 6) {
            auto detector = CreateDetector(chrom.GetDetectorsCount() % 2 == 0 ? DET_FID : DET_TCD);
            detector->SetDetectorNumber(static_cast<uint8_t>(chrom.GetDetectorsCount()));
            chrom.AddDetector(detector.release());
        }
        for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
            CDetector& detector = *chrom.GetDetector(i);
            if (!detector.HasThermostat() && chrom.GetThermostatsCount() != 0) {
                detector.SetThermostat(chrom.GetThermostat(i % chrom.GetThermostatsCount()));
            }
            if (!detector.HasRegulator(0)) {
                detector.SetRegulator(0, chrom.GetRegulator(i % chrom.GetRegulatorsCount()));
            }
        }
        auto* indicator = new CGasIndicator();
        indicator->SetType(TYPE_GI);
        indicator->SetRegulator(0, chrom.GetRegulator(0));
        chrom.AddGasIndicator(indicator);
        auto* inPort = new CInPort();
        inPort->SetType(TYPE_INPORT);
        inPort->SetRegulator(0, chrom.GetRegulator(1));
        chrom.AddInPort(inPort);
        auto* injector = new CInjector();
        injector->SetType(TYPE_INJ);
        injector->SetInPort(inPort);
        chrom.AddInjector(injector);
        auto* manual = new CManualExtDev();
        manual->SetType(TYPE_ED);
        manual->SetSubType(EXT_DEV_ED);
        chrom.AddExtDev(manual);
    }
    void Count(benchmark::State& state) const {
        CChromatograph& chrom = const_cast<CChromatograph&>(unit.chrom);
        state.counters["channels"] = chrom.GetChannelsCount();
        state.counters["thermostats"] = chrom.GetThermostatsCount();
        state.counters["regulators"] = chrom.GetRegulatorsCount();
        state.counters["detectors"] = chrom.GetDetectorsCount();
        state.counters["taps"] = chrom.GetTapsCount();
        state.counters["clapans"] = chrom.GetClapansCount();
    }
    NameDictionary devNames;
    ParamDictionary paramNames;
    benchrig::FullUnit unit;
};

void BM_AllConfigCadrsFullInstrument(benchmark::State& state) {
    ConfiguredUnit configured;
    TextCadrTable table;
    table.SetDictionaries(configured.devNames, configured.paramNames);
    uint16_t entries = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CollectAllConfigCadrs(configured.unit.panel, table, kBenchPc));
        entries = table.CadrCount();
        ClearTextCadr(table);
    }
    configured.Count(state);
    state.counters["entries"] = entries;
}
BENCHMARK(BM_AllConfigCadrsFullInstrument)->Unit(benchmark::kMicrosecond);

void BM_AllMethodCadrsFullInstrument(benchmark::State& state) {
    ConfiguredUnit configured;
    TextCadrTable table;
    table.SetDictionaries(configured.devNames, configured.paramNames);
    uint16_t entries = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CollectAllMethodCadrs(configured.unit.panel, table, kBenchPc, 0));
        entries = table.CadrCount();
        ClearTextCadr(table);
    }
    configured.Count(state);
    state.counters["entries"] = entries;
}
BENCHMARK(BM_AllMethodCadrsFullInstrument)->Unit(benchmark::kMicrosecond);

}  // namespace all_element_cadrs_bench
