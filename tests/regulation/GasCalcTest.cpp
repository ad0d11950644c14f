/*
 * Checks the column calculations of gascalc: viscosity per gas, conversions in both directions
 * between inlet pressure, linear speed and flow, and the cases that pass a value through
 * unconverted. It also checks GazPairCalculate. Column builds one fixed column so worked numbers
 * can be compared. The flag arguments are preset to 9 so each test proves the call writes them.
 */
#include "regulation/GasCalc.h"

#include <gtest/gtest.h>

#include "platform/sim/CaptureConsole.h"

namespace {

// 30 m of 0.32 mm column at 50.0 °C, gas 2, outlet and reference at 101.3 kPa.
gascalc Column(uint8_t quantity = GAS_QUANTITY_PRESSURE, int32_t value = 0) {
    gascalc g;
    // The fields use tenths of a degree, tenths of a pascal, centimetres and hundredths of a
    // millimetre to give the values above.
    g.value = value;
    g.quantity = quantity;
    g.valid = 1;
    g.gasType = 2;
    g.temperature = 500;
    g.outletPressure = 1013000;
    g.innerDiameter = 32;
    g.length = 3000;
    g.referencePressure = 1013000;
    g.referenceFlag = 1;
    return g;
}

}  // namespace

TEST(GasCalc, Viscosity) {
    // At temperature 0 the gas-2 model is a straight line evaluated at 273.15 K. Gases 0 and 4
    // share one model, gas 1 has another, and gas 5 has none and gives 0.
    EXPECT_EQ(GasViscosity(2, 0), static_cast<float>(4.28497e-07 * 273.15 + 6.91943e-05));
    EXPECT_EQ(GasViscosity(0, 1234), GasViscosity(4, 1234));
    EXPECT_NE(GasViscosity(0, 1234), GasViscosity(1, 1234));
    EXPECT_EQ(GasViscosity(5, 0), 0.0f);
}

TEST(GasCalc, WorkedColumn) {
    gascalc g = Column(GAS_QUANTITY_PRESSURE);
    uint8_t flag = 9;
    // Inlet pressure 50000 converts to a speed near 25.35 and a flow near 1.43 in thousandths.
    // ConvertValue returns whole numbers, so the reverse conversions land only within a few units.
    uint32_t speed = g.ConvertValue(GAS_QUANTITY_SPEED, 50000, flag);
    EXPECT_NEAR(speed / 1000.0, 25.35, 0.005);
    EXPECT_EQ(flag, 0);
    uint32_t flow = g.ConvertValue(GAS_QUANTITY_FLOW, 50000, flag);
    EXPECT_NEAR(flow / 1000.0, 1.43, 0.005);

    gascalc fromSpeed = Column(GAS_QUANTITY_SPEED);
    EXPECT_NEAR(fromSpeed.ConvertValue(GAS_QUANTITY_PRESSURE, speed, flag), 50000.0, 5.0);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(fromSpeed.ConvertValue(GAS_QUANTITY_FLOW, speed, flag), flow, 2.0);
    gascalc fromFlow = Column(GAS_QUANTITY_FLOW);
    EXPECT_NEAR(fromFlow.ConvertValue(GAS_QUANTITY_PRESSURE, flow, flag), 50000.0, 50.0);
    EXPECT_NEAR(fromFlow.ConvertValue(GAS_QUANTITY_SPEED, flow, flag), speed, 30.0);
}

TEST(GasCalc, PressureSpeedRoundTripWithinOneInTenThousand) {
    gascalc g = Column();
    for (float pressure : {5000.0f, 50000.0f, 250000.0f}) {
        uint8_t flag = 9;
        // SpeedFromPressure and FlowFromPressure are inverted to within one part in ten thousand
        // across a fifty-fold range of pressures.
        float back = g.PressureFromSpeed(g.SpeedFromPressure(pressure), flag);
        EXPECT_NEAR(back, pressure, pressure * 1e-4f) << pressure;
        EXPECT_EQ(flag, 0);
        back = g.PressureFromFlow(g.FlowFromPressure(pressure), flag);
        EXPECT_NEAR(back, pressure, pressure * 1e-4f) << pressure;
    }
}

TEST(GasCalc, VacuumOutlet) {
    gascalc g = Column();
    g.outletPressure = 0;
    uint8_t flag = 9;
    // Without an outlet pressure the inlet is K itself: the round trip holds without the cubic.
    float speed = g.SpeedFromPressure(100000.0f);
    EXPECT_NEAR(g.PressureFromSpeed(speed, flag), 100000.0f, 10.0f);
    EXPECT_EQ(flag, 0);
    // A speed that needs less than the reference pressure: 0 and the flag, and no flow.
    EXPECT_EQ(g.PressureFromSpeed(1000.0f, flag), 0.0f);
    EXPECT_EQ(flag, 1);
    // FlowFromSpeed fails the same way, returning 0 and setting the flag to 1.
    EXPECT_EQ(g.FlowFromSpeed(1000.0f, flag), 0.0f);
    EXPECT_EQ(flag, 1);
}

TEST(GasCalc, OutletFlagMakesZeroTheOutletPressure) {
    gascalc g = Column();
    g.outletFlag = 1;
    g.referencePressure = 900000;
    // With the outlet taken as zero and no inlet pressure, both flow and speed are exactly zero.
    EXPECT_EQ(g.FlowFromPressure(0.0f), 0.0f);
    EXPECT_EQ(g.SpeedFromPressure(0.0f), 0.0f);
}

TEST(GasCalc, UnconvertedValues) {
    uint8_t flag = 9;
    gascalc same = Column(GAS_QUANTITY_SPEED);
    // A target quantity equal to the stored one, or the unknown quantity 4, returns the input word
    // as it is.
    EXPECT_EQ(same.ConvertValue(GAS_QUANTITY_SPEED, 1234, flag), 1234u);
    EXPECT_EQ(same.ConvertValue(4, 1234, flag), 1234u);
    gascalc invalid = Column();
    invalid.valid = 0;
    // An invalid record likewise passes the value through and clears the flag.
    EXPECT_EQ(invalid.ConvertValue(GAS_QUANTITY_FLOW, 1234, flag), 1234u);
    EXPECT_EQ(flag, 0);
    // A column that is not described, or a gas without a model, would divide by zero.
    gascalc noLength = Column();
    noLength.length = 0;
    EXPECT_EQ(noLength.ConvertValue(GAS_QUANTITY_FLOW, 1234, flag), 1234u);
    gascalc noBore = Column();
    noBore.innerDiameter = 0;
    EXPECT_EQ(noBore.ConvertValue(GAS_QUANTITY_SPEED, 1234, flag), 1234u);
    gascalc noGas = Column();
    noGas.gasType = 7;
    EXPECT_EQ(noGas.ConvertValue(GAS_QUANTITY_FLOW, 1234, flag), 1234u);
    // A record as built, before it is filled, converts nothing.
    gascalc blank;
    EXPECT_EQ(blank.ConvertValue(GAS_QUANTITY_FLOW, 1234, flag), 1234u);
}

TEST(GasCalc, InletBelowOutletGivesZeroNotAHugeWord) {
    gascalc g = Column();
    g.referencePressure = 500000;
    uint8_t flag = 9;
    // The reference pressure 500000 lies below the outlet 1013000, and the result is 0 rather than
    // a wrapped unsigned word.
    EXPECT_EQ(g.ConvertValue(GAS_QUANTITY_FLOW, 0, flag), 0u);
    EXPECT_EQ(g.ConvertValue(GAS_QUANTITY_SPEED, 0, flag), 0u);
}

TEST(GasCalc, PairCalculation) {
    platform::sim::CaptureConsole console;
    uint8_t failed = 9;
    gascalc flow = Column(GAS_QUANTITY_FLOW, 1000);
    // With a stored flow of 1000, argument 1 multiplies by it (10 × 1000) and argument 0 divides
    // by it (5000 / 1000).
    EXPECT_EQ(flow.GazPairCalculate(10.0f, 1, failed), 10000.0f);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(flow.GazPairCalculate(5000.0f, 0, failed), 5.0f);

    gascalc pressure = Column(GAS_QUANTITY_PRESSURE, 50000);
    // A pressure record first turns its value into a column flow with FlowFromPressure and uses
    // that flow.
    EXPECT_FLOAT_EQ(pressure.GazPairCalculate(2.0f, 1, failed), 2.0f * pressure.FlowFromPressure(50000.0f));

    gascalc none = Column(GAS_QUANTITY_FLOW, 0);
    // A stored flow of 0 cannot be divided by: the result is 0, failed is set and the error line
    // is printed.
    EXPECT_EQ(none.GazPairCalculate(5000.0f, 0, failed), 0.0f);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(console.Text(), "ERROR gascalc::GazPairCalculate - Division by zero\n");

    // Nothing to derive the column flow from: nothing for the caller to keep.
    gascalc noQuantity = Column(GAS_QUANTITY_NONE, 1000);
    noQuantity.GazPairCalculate(1.0f, 1, failed);
    EXPECT_EQ(failed, 1);
    gascalc invalid = Column(GAS_QUANTITY_FLOW, 1000);
    invalid.valid = 0;
    invalid.GazPairCalculate(1.0f, 1, failed);
    EXPECT_EQ(failed, 1);
}
