// One slow pass of the periodic traffic to a TCP PC with a full change queue and three detectors whose
// sample queues of that connection are full. The pass runs under the main mutex, so its length bounds what
// the bus cycle may wait for the model.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "StreamingDetectors.h"
#include "bus/Device.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "services/ChangeQueues.h"
#include "platform/Console.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"

namespace {

constexpr uint8_t kConnection = 0;
constexpr uint32_t kPrelaunchParam = 191;

void Drain(int fd) {
    static uint8_t buffer[65536];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

void BM_SendCompCadrsFullQueueThreeDetectors(benchmark::State& state) {
    platform::sim::SimOptions options;
    options.dataDir = "/tmp/sendcompcadrs-bench-unused";
    options.link.listenPort = 0;
    options.link.discoveryPort = 0;
    options.link.answerPort = 0;
    platform::SilentConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(options, clock, console);
    ClockThread time;
    DeviceList boards;
    CChromatograph chrom;
    CPanel panel;
    NameDictionary devNames;
    ParamDictionary paramNames;
    RegisterDevTextNames(devNames);
    RegisterParamDescriptors(paramNames);
    panel.Wiring().devNames = &devNames;
    panel.Wiring().chrom = &chrom;
    panel.Wiring().globalTime = &time;
    panel.Wiring().deviceList = &boards;
    panel.Wiring().network = &unit.GetNetwork();
    CChannel channel(&time);
    channel.SetType(TYPE_CHAN);
    chrom.AddChannel(channel);
    const std::array<CDetector*, 3> detectors = benchrig::AddStreamingDetectors(chrom);
    auto link = std::make_unique<CExtPanel>();
    link->SetPlatform(unit);
    link->SetDictionaries(devNames, paramNames);
    unit.SimulatedThreads().FailNextStarts(5);  // no thread of the link: the benchmark takes the pass itself
    link->Init(&panel, nullptr);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    link->TakeClient(ends[0], "127.0.0.1");
    const uint32_t channelNumber = chrom.GetChannel(0).GetUniqueNumber();
    for (auto _ : state) {
        state.PauseTiming();
        // Two quick passes, so the measured one is the port's third, which drains the changes.
        link->SendCompCadrs(4, link->GetCompCadrs(), 0);
        link->SendCompCadrs(4, link->GetCompCadrs(), 0);
        Drain(ends[1]);
        while (panel.Connections().Changes().Count(kConnection + 1) < ChangeQueues::kCapacity) {
            panel.Connections().Changes().Add(ParamAddress{0, channelNumber, kPrelaunchParam, 0}, 0, 0);
        }
        benchrig::FillSampleQueues(detectors, kConnection);
        state.ResumeTiming();
        benchmark::DoNotOptimize(link->SendCompCadrs(4, link->GetCompCadrs(), 0));
        state.PauseTiming();
        Drain(ends[1]);
        state.ResumeTiming();
    }
    link.reset();
    ::close(ends[1]);
}
BENCHMARK(BM_SendCompCadrsFullQueueThreeDetectors)->Unit(benchmark::kMicrosecond);

}  // namespace
