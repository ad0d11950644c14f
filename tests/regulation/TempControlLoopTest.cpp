// The controller closed over a simulated oven: it must follow its own plan, settle and not overshoot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/sim/CaptureConsole.h"
#include "regulation/OvenRig.h"
#include "regulation/TempControlProbe.h"

namespace {

using platform::sim::ThermalZone;
using Probe = TempControlProbe;

constexpr int kStepsPerMinute = 130;

// A slow, heavy oven and a small detector block.
ThermalZone::Params HeavyOven() {
    ThermalZone::Params p = ColumnOven();
    p.heaterRate = 0.5;
    p.timeConstant = 900.0;
    return p;
}

ThermalZone::Params DetectorBlock() {
    ThermalZone::Params p = ColumnOven();
    p.heaterRate = 3.0;
    p.timeConstant = 200.0;
    return p;
}

class TempControlLoopTest : public ::testing::Test {
protected:
    // Runs until the plan of channel ch has ended and `minutes` more have passed; the largest temperature
    // seen and the largest distance from the set point over the last `settleMinutes` go to the out values.
    void RunToHold(OvenRig& rig, uint8_t ch, int minutes, int settleMinutes, double& highest, double& spread) {
        const double setPoint = rig.Record().setPoint / 10.0;
        int after = -1;
        const int total = minutes * kStepsPerMinute;
        for (int step = 0; step < 200000 && after < total; ++step) {
            rig.Step();
            highest = std::max(highest, rig.Measured());
            if (after >= 0) {
                ++after;
            } else if (Probe::TimeCur(rig.control, ch) >= Probe::TimeEnd2(rig.control, ch)) {
                after = 0;
            }
            if (after >= total - settleMinutes * kStepsPerMinute) {
                spread = std::max(spread, std::abs(rig.Measured() - setPoint));
            }
        }
        ASSERT_GE(after, total) << "the plan never ended";
    }

    platform::sim::CaptureConsole console;
};

struct RampCase {
    const char* name;
    uint8_t ch;
    ThermalZone::Params plant;
    uint16_t rate;  // tenths of a degree per minute
};

TEST_F(TempControlLoopTest, RampAndParabolaFromAmbientTo150) {
    const RampCase cases[] = {
        {"column oven, 10 degrees a minute", 0, ColumnOven(), 100},
        {"column oven, 30 degrees a minute", 0, ColumnOven(), 300},
        {"heavy oven, 10 degrees a minute", 0, HeavyOven(), 100},
        {"detector block, 60 degrees a minute", 2, DetectorBlock(), 600},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        OvenRig rig(c.ch, c.plant);
        rig.SetTarget(1500, c.rate);

        double rampDeviation = 0.0;
        double parabolaDeviation = 0.0;
        double highest = 0.0;
        bool handedOver = false;
        // Ramp and parabola: the measured temperature keeps to the target of each step. The first minute
        // is left out: the heater needs it to come up from cold.
        while (Probe::TimeCur(rig.control, c.ch) < Probe::TimeEnd2(rig.control, c.ch) || !handedOver) {
            ASSERT_EQ(rig.Step() & CTempControl::kFlagHeatingFailure, 0);
            highest = std::max(highest, rig.Measured());
            const int32_t t = Probe::TimeCur(rig.control, c.ch);
            if (t < kStepsPerMinute) {
                continue;
            }
            if (t < Probe::TimePred(rig.control, c.ch)) {
                rampDeviation = std::max(rampDeviation, std::abs(rig.Measured() - rig.places.linearTarget / 1000.0));
            } else {
                handedOver = true;
                parabolaDeviation =
                    std::max(parabolaDeviation, std::abs(rig.Measured() - rig.places.parabolicTarget / 1000.0));
            }
        }
        EXPECT_EQ(Probe::TimeEnd(rig.control, c.ch), (150000 - Probe::StartTemp(rig.control, c.ch)) *
                                                         kStepsPerMinute / (c.rate * 100));
        EXPECT_LT(rampDeviation, 1.0);
        EXPECT_LT(parabolaDeviation, 1.0);

        double spread = 0.0;
        RunToHold(rig, c.ch, 10, 5, highest, spread);
        EXPECT_LT(highest - 150.0, 2.0);
        EXPECT_LE(spread, 0.5);
        EXPECT_EQ(rig.places.linearTarget, 150000);
        EXPECT_EQ(rig.places.parabolicTarget, 150000);
    }
}

TEST_F(TempControlLoopTest, DoorOpenedAtTheSetPoint) {
    OvenRig rig(0, ColumnOven());
    rig.SetTarget(1500, 300);
    double highest = 0.0;
    double spread = 0.0;
    RunToHold(rig, 0, 5, 1, highest, spread);
    ASSERT_LE(spread, 0.5);

    // Open for half a minute: no heat at all, the flap shuts once the oven is below the set point.
    rig.SetDoorOpen(true);
    for (int step = 0; step < kStepsPerMinute / 2; ++step) {
        rig.Step();
        EXPECT_EQ(rig.places.output, 0);
        if (rig.Measured() < 149.0) {
            EXPECT_EQ(rig.places.doorPosition, 0);
        }
    }
    EXPECT_LT(rig.Measured(), 140.0);

    // Closed: still off for the pause, then regulation resumes with a new plan and brings it back.
    rig.SetDoorOpen(false);
    const uint64_t closedAt = rig.clock.Now();
    while (rig.places.output == 0) {
        ASSERT_LT(rig.clock.Now() - closedAt, 30000000u);
        rig.Step();
    }
    const double pause = (rig.clock.Now() - closedAt) / 1e6;
    EXPECT_GE(pause, 18.0);
    EXPECT_LE(pause, 21.0);
    EXPECT_TRUE(console.Contains("CTempControl New Reaction 1 dest 150000"));

    highest = 0.0;
    spread = 0.0;
    RunToHold(rig, 0, 10, 5, highest, spread);
    EXPECT_LT(highest - 150.0, 2.0);
    EXPECT_LE(spread, 0.5);
}

TEST_F(TempControlLoopTest, CoolingStatesDownTo50) {
    OvenRig rig(0, ColumnOven());
    rig.SetTarget(1500, 300);
    double highest = 0.0;
    double spread = 0.0;
    RunToHold(rig, 0, 3, 1, highest, spread);
    rig.control.TakeCoolingOutput();

    // Cool state 1: no heat, flap fully open and the cooling output on, until the oven is below 50.0.
    rig.SetTarget(500, 10000);
    rig.coolState = 1;
    int steps = 0;
    while (rig.Measured() >= 50.0 || steps == 0) {
        ASSERT_LT(++steps, 10 * kStepsPerMinute);
        rig.Step();
        EXPECT_EQ(rig.places.output, 0);
        EXPECT_EQ(rig.places.doorPosition, 1300);
    }
    EXPECT_EQ(rig.control.IsCoolingOutputChanged(), 1);
    EXPECT_EQ(rig.control.TakeCoolingOutput(), 1);

    // Cool state 2 (still venting), then 3: the flap stands by the set point.
    rig.coolState = 2;
    for (int step = 0; step < 30 * kStepsPerMinute / 60; ++step) {
        rig.Step();
        EXPECT_EQ(rig.places.output, 0);
        if (step > 0) {
            EXPECT_EQ(rig.places.doorPosition, 1300);
        }
    }
    rig.coolState = 3;
    for (int step = 0; step < 25 * kStepsPerMinute / 60; ++step) {
        rig.Step();
        EXPECT_EQ(rig.places.output, 0);
        EXPECT_EQ(rig.places.doorPosition, 200);
    }
    EXPECT_EQ(rig.control.IsCoolingOutputChanged(), 0);  // the cooling output stays on through 2 and 3

    // Cool state 5: the flap closes from at most 300, the cooling output goes off.
    rig.coolState = 5;
    for (int step = 0; step < 120 * kStepsPerMinute / 60 && rig.places.doorPosition != 0; ++step) {
        rig.Step();
        EXPECT_EQ(rig.places.output, 0);
        EXPECT_LE(rig.places.doorPosition, 300);
    }
    EXPECT_EQ(rig.control.IsCoolingOutputChanged(), 1);
    EXPECT_EQ(rig.control.TakeCoolingOutput(), 0);

    // Cooling over: a new reaction brings the oven to 50.0 and holds it there.
    console.Clear();
    rig.coolState = 0;
    rig.SetTarget(500, 600);
    highest = 0.0;
    spread = 0.0;
    RunToHold(rig, 0, 10, 5, highest, spread);
    EXPECT_TRUE(console.Contains("cool 0 5"));
    EXPECT_LT(highest - 50.0, 2.0);
    EXPECT_LE(spread, 0.5);
}

}  // namespace
