#pragma once

#include <cstdint>

#include "base/NumberConversion.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ThermalZone.h"
#include "regulation/TempControl.h"

// A column oven: heats at up to 60 degrees a minute from ambient, settles near 625 degrees at full power,
// loses heat with a 10-minute time constant with the flap shut and about a minute with it open.
inline platform::sim::ThermalZone::Params ColumnOven() {
    platform::sim::ThermalZone::Params p;
    p.heaterRate = 1.0;
    p.timeConstant = 600.0;
    p.ambient = 25.0;
    p.ventTimeConstant = 60.0;
    return p;
}

// One heater channel of the controller closed over a simulated thermal zone, paced by a manual clock the way
// the power module paces it: a control step per new reading (130 a minute), a tick per elapsed clock second.
class OvenRig {
public:
    static constexpr uint64_t kStepMicros = 60000000 / 130;

    OvenRig(uint8_t ch, const platform::sim::ThermalZone::Params& params) : zone(params), ch_(ch) {}

    HeaterChannelRecord& Record() { return *control.GetChannelRecord(ch_); }
    void SetTarget(int16_t setPointTenths, uint16_t rate) {
        Record().setPoint = setPointTenths;
        Record().rate = rate;
    }
    void SetDoorOpen(bool open) {
        doorOpen_ = open;
        control.SetDoorOpen(open ? 1 : 0);
    }

    // Reads the zone, runs one control step and holds its outputs for one step period.
    uint8_t Step() {
        HeaterChannelRecord& r = Record();
        r.measured = model::TruncToInt32(zone.Temperature() * 1000.0);
        r.startValue = r.measured;
        r.enabled = 1;
        flags = control.CalcReaction(ch_, r, places, cryo, coolState, 0, 0, 1);
        // The flap vents the column oven in proportion to its position; an open door vents it fully.
        const double vent = doorOpen_ ? 1.0 : ch_ == 0 ? places.doorPosition / 1300.0 : 0.0;
        clock.Advance(kStepMicros);
        zone.Step(places.output / 4095.0, kStepMicros / 1e6, vent);
        TickElapsedSeconds();
        return flags;
    }

    // Measured temperature of the last step in degrees.
    double Measured() { return Record().measured / 1000.0; }

    CTempControl control;
    platform::sim::ThermalZone zone;
    platform::sim::ManualClock clock;
    ReactionPlaces places;
    CryoControlRecord cryo;
    uint8_t coolState = 0;
    uint8_t flags = 0;

private:
    // As the main loop does it: the seconds of the minute since the previous pass, across the minute's wrap.
    void TickElapsedSeconds() {
        const uint32_t second = static_cast<uint32_t>(clock.Now() / 1000000 % 60);
        const uint32_t elapsed = second >= lastSecond_ ? second - lastSecond_ : second + 60 - lastSecond_;
        for (uint32_t i = 0; i < elapsed; ++i) {
            control.Tick();
        }
        lastSecond_ = second;
    }

    uint8_t ch_;
    bool doorOpen_ = false;
    uint32_t lastSecond_ = 0;
};
