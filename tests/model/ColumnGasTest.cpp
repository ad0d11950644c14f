/*
 * Tests free functions that derive outlet and atmospheric pressure from a kind, a setting and an
 * optional sensor reading, and ConvertValue, which turns a value of one gas quantity (pressure,
 * speed or flow) into another through a column record. Column builds one fixed record, and the
 * free ConvertValue, which takes and returns float units, is checked against the record's own
 * ConvertValue, which works in integer thousandths.
 */
#include "model/ColumnGas.h"

#include <gtest/gtest.h>

using namespace columngas;

namespace {

struct OutletCase {
    uint8_t kind;
    float settingKPa;
    bool hasSensor;
    float correctedKPa;
    uint32_t expected;
};

}  // namespace

TEST(ColumnGasTest, OutletPressureByKind) {
    const OutletCase cases[] = {
        {0, 50.0f, false, 0.0f, 1013000},      // atmosphere, no sensor
        {0, 50.0f, true, 99.5f, 995000},       // atmosphere from the sensor
        {1, 50.0f, true, 99.5f, 0},            // vacuum
        {2, 50.0f, true, 99.5f, 500000},       // the setting itself
        {3, 120.0f, false, 0.0f, 1200000},
        {4, 50.0f, false, 0.0f, 1513000},      // setting above the standard atmosphere
        {4, 50.0f, true, 100.0f, 1500000},     // setting above the measured atmosphere
        {4, -150.0f, true, 100.0f, 0},         // a negative sum is a vacuum
        {4, -150.0f, false, 0.0f, 0},
        {5, 50.0f, true, 99.5f, 1013000},
        {7, 50.0f, true, 99.5f, 1013000},
    };
    for (const OutletCase& c : cases) {
        EXPECT_EQ(OutletPressure(c.kind, c.settingKPa, c.hasSensor, c.correctedKPa), c.expected)
            << "kind " << int(c.kind) << " setting " << c.settingKPa << " sensor " << c.hasSensor;
    }
}

TEST(ColumnGasTest, AtmosphericPressureFromSensorOrStandard) {
    EXPECT_EQ(AtmosphericPressure(false, 99.5f), 1013000u);
    EXPECT_EQ(AtmosphericPressure(true, 99.5f), 995000u);
    // A negative sensor reading gives 0 instead of wrapping in the unsigned result.
    EXPECT_EQ(AtmosphericPressure(true, -1.0f), 0u);
}

namespace {

// A 30 m x 0.32 mm column with helium at 100 °C, pressures above an outlet at the standard atmosphere.
gascalc Column(uint8_t quantity, uint32_t outlet = 1013000) {
    // The fields are scaled integers matching the comment above: 1000 is 100.0 °C in tenths, 32 is
    // 0.32 mm and 3000 is 30.00 m, both in hundredths, and pressures are kPa × 10000. A valid
    // value of 1 lets the channel convert.
    gascalc record;
    record.quantity = quantity;
    record.valid = 1;
    record.gasType = 2;
    record.temperature = 1000;
    record.outletPressure = outlet;
    record.innerDiameter = 32;
    record.length = 3000;
    record.referencePressure = 1013000;
    record.referenceFlag = 1;
    return record;
}

}  // namespace

// Zero maps to zero from pressure or speed into every target from pressure through flow.
TEST(ColumnGasTest, ZeroStaysZeroForEveryTarget) {
    for (uint8_t target = GAS_QUANTITY_PRESSURE; target <= GAS_QUANTITY_FLOW; ++target) {
        EXPECT_EQ(ConvertValue(Column(GAS_QUANTITY_PRESSURE), 0.0f, target), 0.0f);
        EXPECT_EQ(ConvertValue(Column(GAS_QUANTITY_SPEED), 0.0f, target), 0.0f);
    }
}

// With valid 0 there is no conversion; the value only loses its digits past thousandths, so
// 12.3456 becomes 12.345 for every target.
TEST(ColumnGasTest, ChannelThatCannotRunByFlowKeepsItsValueInThousandths) {
    gascalc record = Column(GAS_QUANTITY_PRESSURE);
    record.valid = 0;
    for (uint8_t target = GAS_QUANTITY_PRESSURE; target <= GAS_QUANTITY_FLOW; ++target) {
        EXPECT_FLOAT_EQ(ConvertValue(record, 12.3456f, target), 12.345f);
    }
}

// The member form gets 100.0 as 100000 thousandths, and its result divided by 1000 must equal the
// free form. Converting back lands within 0.5 of 100.
TEST(ColumnGasTest, ConvertsThroughTheColumnAndBack) {
    float speed = ConvertValue(Column(GAS_QUANTITY_PRESSURE), 100.0f, GAS_QUANTITY_SPEED);
    EXPECT_GT(speed, 10.0f);
    EXPECT_LT(speed, 100.0f);
    uint8_t below = 0;
    EXPECT_FLOAT_EQ(speed, Column(GAS_QUANTITY_PRESSURE).ConvertValue(GAS_QUANTITY_SPEED, 100000, below) / 1000.0f);
    float pressure = ConvertValue(Column(GAS_QUANTITY_SPEED), speed, GAS_QUANTITY_PRESSURE);
    EXPECT_NEAR(pressure, 100.0f, 0.5f);
}

// An outlet of 0 gives a different speed from the same 100 than the standard outlet does, and both
// forms agree on it.
TEST(ColumnGasTest, VacuumOutletTakesTheVacuumPath) {
    uint8_t below = 0;
    float vacuum = ConvertValue(Column(GAS_QUANTITY_PRESSURE, 0), 100.0f, GAS_QUANTITY_SPEED);
    EXPECT_FLOAT_EQ(vacuum, Column(GAS_QUANTITY_PRESSURE, 0).ConvertValue(GAS_QUANTITY_SPEED, 100000, below) / 1000.0f);
    EXPECT_NE(vacuum, ConvertValue(Column(GAS_QUANTITY_PRESSURE), 100.0f, GAS_QUANTITY_SPEED));
}

// −3 is treated as 0, so the flow is 0.
TEST(ColumnGasTest, NegativeValueCountsAsZero) {
    EXPECT_EQ(ConvertValue(Column(GAS_QUANTITY_PRESSURE), -3.0f, GAS_QUANTITY_FLOW), 0.0f);
}
