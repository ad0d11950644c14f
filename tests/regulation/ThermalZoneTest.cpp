/*
 * Checks ThermalZone as a first-order lag in which the heater, the vent and the coolant each pull
 * the temperature towards a steady state, and Step advances it by a given time. The assertions
 * assume the rig's oven has an ambient of 25, a time constant of 600 s and full-power heating of 1
 * degree per second. The step-size tests need one coarse Step and many fine ones to agree within
 * 1e-9.
 */
#include "platform/sim/ThermalZone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "regulation/OvenRig.h"

namespace {

using platform::sim::ThermalZone;

ThermalZone::Params Oven() { return ColumnOven(); }

TEST(ThermalZone, StartsAtAmbientAndStaysThereUnheated) {
    ThermalZone zone(Oven());
    EXPECT_DOUBLE_EQ(zone.Temperature(), 25.0);
    zone.Step(0.0, 3600.0);
    EXPECT_DOUBLE_EQ(zone.Temperature(), 25.0);
}

TEST(ThermalZone, FirstOrderResponse) {
    ThermalZone zone(Oven());
    // Steady state is ambient plus power times rate times time constant: 25 + 0.5 × 1 × 600 = 325.
    EXPECT_DOUBLE_EQ(zone.SteadyState(0.5), 25.0 + 0.5 * 1.0 * 600.0);
    // One time constant at half power covers 1 - 1/e of the way to the steady state.
    zone.Step(0.5, 600.0);
    // 300 × (1 - 1/e) is about 189.6, so the zone reads about 214.6.
    EXPECT_NEAR(zone.Temperature(), 25.0 + 300.0 * (1.0 - std::exp(-1.0)), 1e-9);
    // Early on the zone heats at the heater's rate.
    ThermalZone early(Oven());
    early.Step(1.0, 1.0);
    EXPECT_NEAR(early.Temperature(), 26.0, 0.001);
}

TEST(ThermalZone, ResultDoesNotDependOnStepSize) {
    ThermalZone coarse(Oven());
    ThermalZone fine(Oven());
    coarse.Step(0.7, 120.0, 0.3);
    for (int i = 0; i < 1200; ++i) {
        fine.Step(0.7, 0.1, 0.3);
    }
    EXPECT_NEAR(coarse.Temperature(), fine.Temperature(), 1e-9);
}

TEST(ThermalZone, VentCoolsFasterAndInputsAreClamped) {
    ThermalZone shut(Oven());
    ThermalZone open(Oven());
    shut.SetTemperature(150.0);
    open.SetTemperature(150.0);
    shut.Step(0.0, 60.0, 0.0);
    open.Step(0.0, 60.0, 1.0);
    EXPECT_LT(open.Temperature(), shut.Temperature());
    // Loss rate 1/600 + 1/60 over 60 s.
    EXPECT_NEAR(open.Temperature(), 25.0 + 125.0 * std::exp(-60.0 * (1.0 / 600 + 1.0 / 60)), 1e-9);

    ThermalZone over(Oven());
    ThermalZone full(Oven());
    // Power and vent are clamped to 0 to 1, so 5 and 7 act as 1, and below, -1 acts as 0.
    over.Step(5.0, 100.0, 7.0);
    full.Step(1.0, 100.0, 1.0);
    EXPECT_DOUBLE_EQ(over.Temperature(), full.Temperature());
    over.Step(-1.0, 100.0, -1.0);
    full.Step(0.0, 100.0, 0.0);
    EXPECT_DOUBLE_EQ(over.Temperature(), full.Temperature());
}

TEST(ThermalZone, AmbientAndNonPositiveSteps) {
    ThermalZone zone(Oven());
    zone.SetAmbient(-10.0);
    // Steps of zero or negative length change nothing, and the new ambient leaves the current
    // temperature alone until time passes.
    zone.Step(1.0, 0.0);
    zone.Step(1.0, -5.0);
    EXPECT_DOUBLE_EQ(zone.Temperature(), 25.0);
    zone.Step(0.0, 1.0e6);
    EXPECT_NEAR(zone.Temperature(), -10.0, 1e-9);
}

}  // namespace

TEST(ThermalZone, CoolantDrawsTheZoneTowardsItsTemperature) {
    ThermalZone::Params p = Oven();
    p.coolantTemp = -80.0;
    p.coolingTimeConstant = 60.0;
    ThermalZone zone(p);
    // Losses to the ambient (1/600) and to the coolant (1/60) balance in between, nearer the coolant.
    const double settle = (25.0 / 600.0 - 80.0 / 60.0) / (1.0 / 600.0 + 1.0 / 60.0);
    EXPECT_NEAR(zone.SteadyState(0.0, 0.0, 1.0), settle, 1e-9);
    ThermalZone fine(p);
    zone.Step(0.0, 120.0, 0.0, 1.0);
    for (int i = 0; i < 1200; ++i) {
        fine.Step(0.0, 0.1, 0.0, 1.0);
    }
    EXPECT_NEAR(zone.Temperature(), fine.Temperature(), 1e-9);
    EXPECT_LT(zone.Temperature(), 0.0);
}
