#pragma once

// The instrument around the bus scheduler: the model with one channel, the hub and its device list, the
// panel, the removal list, the event queue, a running clock, and a simulated bus (pauses pass at once)
// whose request log shows which boards a pass served.

#include <memory>
#include <set>
#include <vector>

#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "bus/BusTestSupport.h"
#include "model/MessageQueue.h"
#include "services/NameDictionary.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/Mutex.h"
#include "platform/SignalsDevice.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimSystemClock.h"
#include "regulation/Detector.h"
#include "bus/ExtSignals.h"

namespace shedrig {

// Keeps the last value written to the DAC and how many writes came.
class DacRecorder : public platform::SignalsDevice {
public:
    uint32_t value = 0;
    int writes = 0;

protected:
    int DoOpen() override { return 0; }
    int DoRequestValue(uint8_t, uint32_t) override { return 0; }
    int DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t size) override {
        if (nn == platform::signals_request::kDac && size == 3) {
            value = (static_cast<uint32_t>(buffer[0]) << 16 | static_cast<uint32_t>(buffer[1]) << 8 | buffer[2]) >> 2;
            ++writes;
        }
        return 0;
    }
};

class ShedulerRig {
public:
    ShedulerRig() {
        CChannel channel(&running.clock);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(0);
        chrom.AddChannel(channel);
        hub.SetChrom(&chrom);
        hub.SetDeviceList(&devices);
        hub.SetEventQueue(&events);
        hub.SetGlobalTime(&running.clock);
        hub.SetRemoveList(&removeList);
        hub.SetExtSignals(&signals);
        hub.SetStartupComplete();
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().removeList = &removeList;
        panel.Wiring().deviceList = &devices;
        panel.Wiring().devNames = &devNames;
        bus.SetRequestLogging(true);
    }

    template <typename Board, typename... Args>
    Board& Add(uint32_t unique, uint8_t address, uint16_t kind, Args&&... args) {
        auto board = std::make_unique<Board>(bus, address, busMutex, std::forward<Args>(args)...);
        board->SetAddress(address);
        board->SetBoardUniqueNumber(unique);
        board->SetType(kind);
        Board& ref = *board;
        devices.push_back(std::move(board));
        return ref;
    }

    // An amplifier board with its detector, polled at that frequency code.
    CAmplifier& AddAmplifier(uint32_t unique, uint8_t address, uint8_t frequency, uint16_t subType = 0) {
        bustest::AddBoard(bus, unique, address, 1, static_cast<uint8_t>(subType));
        CAmplifier& amp = Add<CAmplifier>(unique, address, kBoardAmplifier, &hub);
        amp.SetSubType(subType);
        amp.Run();
        Detector(amp).SetFrequency(frequency);
        amp.SetFrequency(frequency);
        return amp;
    }
    CDetector& Detector(const CDevice& board) { return *chrom.GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber()); }

    // One pass; answers the addresses it read data from, in order.
    std::vector<uint8_t> Pass() {
        bus.ClearRequestLog();
        sheduler.Pass();
        return Reads();
    }
    std::vector<uint8_t> Reads() const {
        std::vector<uint8_t> reads;
        for (const platform::sim::SimBusRequest& request : bus.RequestLog()) {
            if (request.kind == platform::sim::SimExchange::DataRead) {
                reads.push_back(request.address);
            }
        }
        return reads;
    }
    // The cycles of `passes` passes in which the board at `address` was read.
    std::set<int> CyclesServed(uint8_t address, int passes) {
        std::set<int> cycles;
        for (int p = 0; p < passes; ++p) {
            const uint8_t c = sheduler.GetCycle();
            for (uint8_t read : Pass()) {
                if (read == address) {
                    cycles.insert(c);
                }
            }
        }
        return cycles;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock running;
    bustest::SteppingClock busClock;
    platform::sim::SimBus bus{busClock};
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    DacRecorder dac;
    platform::sim::SimSystemClock systemClock{running.ticks};
    CExtSignals signals{dac, systemClock};
    CChromatograph chrom;
    EventQueue events;
    RemoveList removeList;
    DeviceList devices;
    CAdapter hub;
    CPanel panel;
    NameDictionary devNames;
    CBusSheduler sheduler{bus, busMutex, hub, PanelShedulerHooks(panel), mainMutex};
};

}  // namespace shedrig
