#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BusTestSupport.h"
#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "bus/PowerModuleCycle.h"
#include "services/Locks.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

// A power module wired to a model, an event queue and the instrument's running clock, over a simulated power
// board whose zones follow that clock. The board configures itself through its reports on the first step.
class PowerCycleRig {
public:
    static constexpr uint8_t kAddress = 5;
    static constexpr uint8_t kColumn = 13;
    // Every odd cycle of the 90 ms bus cycle.
    static constexpr uint32_t kStepHundredths = 18;

    explicit PowerCycleRig(platform::sim::SimPowerOptions options = {}, uint32_t startHundredths = 100000)
        : time(startHundredths) {
        // The board measures 120 times a minute, as the controller expects.
        options.measureMicros = 500000;
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        hub.SetGlobalTime(&time.clock);
        platform::sim::SimBoardRecord record;
        record.uniqueNumber = 0x2000;
        auto sim = std::make_unique<platform::sim::SimPowerBoard>(record, kAddress, options, &time.ticks);
        board = sim.get();
        bus.AddBoard(std::move(sim));
        power = std::make_unique<CPowerModule>(bus, kAddress, locks.busMutex, &hub);
        chrom.AddChannel(CChannel(&time.clock));
        power->Run();
        lastSecond_ = time.clock.GetSecondsOfMinute();
        PowerModuleCycle(*power);
    }

    CThermostat& Thermostat(uint8_t heater) { return *chrom.GetThermostatByPhysNumber(heater); }
    CChannel& Channel() { return chrom.GetChannel(0); }

    // The column oven in channel 0 at `setPoint`, the channel in preparation.
    CThermostat& PrepareColumn(float setPoint) {
        CThermostat& column = Thermostat(kColumn);
        column.SetMaxTemp(400.0f);
        SetSetPoint(column, setPoint);
        Channel().AddElement(chrom.GetColumnSingleTherm());
        Channel().SetStage(STAGE_PREPARATION);
        return column;
    }

    static void SetSetPoint(CThermostat& t, float setPoint) {
        if (t.GetIsoThermsCount(0) == 0) {
            t.AddIsoTherm(0, IsoTherm());
        }
        t.FindIsoTherm(0, 0)->SetValue(setPoint);
        t.SetAnalysisMode();
    }

    // One control step 180 ms after the last, and the controller's seconds as the main loop ticks them.
    void Step() {
        time.AdvanceHundredths(kStepHundredths);
        PowerModuleCycle(*power);
        const uint32_t second = time.clock.GetSecondsOfMinute();
        const uint32_t elapsed = second >= lastSecond_ ? second - lastSecond_ : second + 60 - lastSecond_;
        for (uint32_t i = 0; i < elapsed; ++i) {
            power->GetTempControl().Tick();
        }
        lastSecond_ = second;
    }
    void RunSeconds(uint32_t seconds) {
        for (uint32_t i = 0; i < seconds * 100 / kStepHundredths; ++i) {
            Step();
        }
    }

    std::vector<uint32_t> TakeCodes() {
        std::vector<uint32_t> codes;
        for (const MessageRecord& record : bustest::DrainEvents(events)) {
            codes.push_back(record.code);
        }
        return codes;
    }
    uint32_t Second() const { return time.clock.GetValueInSecondsOnly(); }

    model_rig::RunningClock time;
    bustest::SteppingClock busClock;
    platform::sim::SimBus bus{busClock};
    UnitLocks locks;
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    platform::sim::SimPowerBoard* board = nullptr;
    std::unique_ptr<CPowerModule> power;
    platform::sim::CaptureConsole console;

private:
    uint32_t lastSecond_ = 0;
};
