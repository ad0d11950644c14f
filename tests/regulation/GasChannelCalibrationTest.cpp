/*
 * Tests the calibration side of CGasChannel. It covers conversion of raw first and second reading
 * codes, the clamps on the calibration coefficients, and the piecewise linear calibration table
 * with its validity rules. It also covers the table that remembers drive words per value.
 * FillTable writes consecutive points from index 0, so each test states its table in one line. The
 * flow group (kind 1 here) reads the table from B to A and applies the offset before the gain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"

namespace {

void FillTable(CGasChannel& g, std::initializer_list<std::pair<float, float>> points) {
    // Points go to consecutive indices from 0 in list order, A before B.
    uint8_t i = 0;
    for (const auto& [a, b] : points) {
        g.SetCalibrPointA(i, a);
        g.SetCalibrPointB(i, b);
        ++i;
    }
}

}  // namespace

TEST(GasChannelCalibration, GasFactor) {
    EXPECT_FLOAT_EQ(CGasChannel::GetGasFactor(1, 1.0f, 2.0f), 0.7f);
    EXPECT_FLOAT_EQ(CGasChannel::GetGasFactor(2, 1.0f, 1.0f), 1.4f);
    EXPECT_FLOAT_EQ(CGasChannel::GetGasFactor(5, 1.2f, 1.0f), 1.2f);
    EXPECT_FLOAT_EQ(CGasChannel::GetGasFactor(0, 1.2f, 4.0f), 0.25f);
}

TEST(GasChannelCalibration, FirstReadingCodes) {
    struct Case {
        uint32_t code;
        uint8_t gas;
        uint8_t slotFlag;
        uint8_t kind;
        uint8_t wide;
        float expected;
    };
    const Case cases[] = {
        {62914, 0, 0, 0, 0, 479.9957275390625f},
        {62915, 0, 0, 0, 0, 480.010986328125f},     // bent at the knee to 62916
        {62915, 0, 0, 2, 0, 480.00335693359375f},   // kind 2 has no knee
        {62915, 0, 1, 0, 0, 960.0067138671875f},    // slot flag: no knee, doubled
        {62915, 0, 0, 6, 0, 1200.0084228515625f},   // kind 6: no knee, times 2.5
        {62914u << 4, 0, 0, 0, 1, 29.999732971191406f},  // wide: shifted, its knee far above
        {1006634u << 4, 0, 0, 0, 1, 480.0009765625f},  // wide, one above its knee
        {62914, 1, 0, 0, 0, 671.9940185546875f},   // gas 1: times 1.4
    };
    for (const Case& c : cases) {
        // Exact float equality: each expected value is the conversion's own float result, so any
        // change to the scaling or the knee shows.
        EXPECT_EQ(CGasChannel::ConvertFirstReading(c.code, c.gas, 1.0f, 1.0f, c.slotFlag, c.kind, c.wide), c.expected)
            << c.code << " kind " << int(c.kind);
    }
}

TEST(GasChannelCalibration, SecondReadingCodes) {
    EXPECT_EQ(CGasChannel::ConvertSecondReading(0, 0, 9, 0), 0.0f);
    EXPECT_FLOAT_EQ(CGasChannel::ConvertSecondReading(0, 0, 10, 0), 3.47790169f);
    EXPECT_FLOAT_EQ(CGasChannel::ConvertSecondReading(1000, 0, 0, 0), 7.774353027343749f);
    EXPECT_FLOAT_EQ(CGasChannel::ConvertSecondReading(1000, 0, 2, 0), 16.326141357421873f);

    CGasChannel outside;
    outside.SetSecondReadingCode(13107, 0, 1.0f, 0);
    EXPECT_EQ(outside.GetSecondReading(), 1.0f);
    // The wide form takes the code shifted left by 8 bits, so both calls give the same reading,
    // 1.0.
    outside.SetSecondReadingCode(13107u << 8, 0, 1.0f, 1);
    EXPECT_EQ(outside.GetSecondReading(), 1.0f);

    // In the flow group the offset comes first, then the gain.
    CGasChannel flow;
    flow.SetKind(1);
    flow.SetZeroKoefPress(2.0f);
    flow.SetCalibrKoefPress(1.25f);
    flow.SetSecondReadingCode(1000, 0, 1.0f, 0);
    // Worked: (7.774 + 2.0) × 1.25 ≈ 12.22. The reading also counts once and becomes the measured
    // value, since the flow group measures the second reading.
    EXPECT_FLOAT_EQ(flow.GetSecondReading(), (7.774353027343749f + 2.0f) * 1.25f);
    EXPECT_EQ(flow.GetSecondReadingCount(), 1u);
    EXPECT_EQ(flow.GetMeasuredValue(), flow.GetSecondReading());
}

TEST(GasChannelCalibration, CoefficientClamps) {
    struct Case {
        // Member-function pointers to a setter and a getter let one loop check every clamp. Gain
        // stays within 0.75 to 1.5, zero within −10 to 10, multiplier at least 1, and adjust
        // within 0.5 to 1.5.
        void (CGasChannel::*set)(float);
        float (CGasChannel::*get)() const;
        float in;
        float stored;
    };
    const Case cases[] = {
        {&CGasChannel::SetCalibrKoefPress, &CGasChannel::GetCalibrKoefPress, 2.0f, 1.5f},
        {&CGasChannel::SetCalibrKoefPress, &CGasChannel::GetCalibrKoefPress, 0.5f, 0.75f},
        {&CGasChannel::SetCalibrKoefPress, &CGasChannel::GetCalibrKoefPress, 1.1f, 1.1f},
        {&CGasChannel::SetZeroKoefPress, &CGasChannel::GetZeroKoefPress, -12.0f, -10.0f},
        {&CGasChannel::SetZeroKoefPress, &CGasChannel::GetZeroKoefPress, 11.0f, 10.0f},
        {&CGasChannel::SetZeroKoefPress, &CGasChannel::GetZeroKoefPress, -3.0f, -3.0f},
        {&CGasChannel::SetMultiplier, &CGasChannel::GetMultiplier, 0.5f, 1.0f},
        {&CGasChannel::SetMultiplier, &CGasChannel::GetMultiplier, 2.5f, 2.5f},
        {&CGasChannel::SetAdjust, &CGasChannel::GetAdjust, -0.2f, 0.5f},
        {&CGasChannel::SetAdjust, &CGasChannel::GetAdjust, 1.7f, 1.5f},
        {&CGasChannel::SetAdjust, &CGasChannel::GetAdjust, 0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        // A new channel per row, so no earlier row's stored value leaks in.
        CGasChannel g;
        (g.*c.set)(c.in);
        EXPECT_EQ((g.*c.get)(), c.stored) << c.in;
    }
}

TEST(GasChannelCalibration, LinearisationOutsideTheFlowGroup) {
    CGasChannel g;
    // Worked: 150 lies between points 1 and 2, with slope (205 − 110) / (200 − 100) = 0.95, so 110
    // + 50 × 0.95 = 157.5. 250 continues the same line to 252.5.
    FillTable(g, {{0, 0}, {100, 110}, {200, 205}});
    ASSERT_TRUE(g.IsCalibrTableValid());
    EXPECT_EQ(g.GetCalibrTableLast(), 2);
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {
        {50.0f, 55.0f},
        {100.0f, 110.0f},
        {150.0f, 157.5f},
        {200.0f, 205.0f},  // the last point itself reads its own value
        {250.0f, 252.5f},  // beyond the table: the line through points 1 and 2
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(g.Linearise(c.in), c.out) << c.in;
    }
}

TEST(GasChannelCalibration, ValueInsideTheTableIsNotExtrapolatedAgain) {
    CGasChannel g;
    FillTable(g, {{0, 0}, {100, 150}, {200, 300}});
    // 190 falls between 100 and 200 with slope 1.5, so 150 + 90 × 1.5 = 285, taken from the
    // interpolated segment.
    EXPECT_FLOAT_EQ(g.Linearise(190.0f), 285.0f);
}

TEST(GasChannelCalibration, FlowGroupMapsBToA) {
    CGasChannel g;
    g.SetKind(1);
    // In the flow group the input is matched against B and the result taken from A. This table is
    // the previous one with its columns swapped, so it gives the same outputs.
    FillTable(g, {{0, 0}, {110, 100}, {205, 200}});
    EXPECT_FLOAT_EQ(g.Linearise(50.0f), 55.0f);
    EXPECT_FLOAT_EQ(g.Linearise(150.0f), 157.5f);
}

TEST(GasChannelCalibration, InvalidTablesPassTheReadingUnchanged) {
    CGasChannel g;
    EXPECT_FALSE(g.IsCalibrTableValid());
    // With no valid table the reading passes through unchanged and still counts.
    g.SetFirstReadingCode(62914, 0, 1.0f, 0);
    EXPECT_EQ(g.GetFirstReading(), 479.9957275390625f);
    EXPECT_EQ(g.GetFirstReadingCount(), 1u);

    // A falling from 100 to 90 breaks the monotony and makes the table invalid.
    FillTable(g, {{0, 0}, {100, 110}, {90, 205}});
    EXPECT_FALSE(g.IsCalibrTableValid());
    // Zero points between calibrated ones are skipped by the monotony test.
    CGasChannel gap;
    FillTable(gap, {{0, 0}, {100, 110}, {0, 0}, {200, 205}});
    EXPECT_TRUE(gap.IsCalibrTableValid());
    EXPECT_EQ(gap.GetCalibrTableLast(), 3);
}

TEST(GasChannelCalibration, TableThatWouldDivideByZeroIsRefused) {
    platform::sim::CaptureConsole console;
    CGasChannel g;
    FillTable(g, {{0, 0}, {100, 110}, {200, 205}});
    // A second point at X = 100 beyond a gap would make the extrapolation divide 0 by 0.
    g.SetCalibrPointA(4, 100.0f);
    g.SetCalibrPointB(4, 210.0f);
    // The duplicate A is refused and stays 0 while its B is kept, so extrapolation past 200 still
    // uses points 1 and 2.
    EXPECT_EQ(g.GetCalibrPointA(4), 0.0f);
    EXPECT_EQ(g.GetCalibrPointB(4), 210.0f);
    EXPECT_TRUE(console.Contains("ERROR: CGasChannel::SetCalibrPoint A4"));
    EXPECT_FLOAT_EQ(g.Linearise(250.0f), 252.5f);
    // Writing a point's own value again is no duplicate.
    g.SetCalibrPointA(1, 100.0f);
    EXPECT_EQ(g.GetCalibrPointA(1), 100.0f);
    // Out of range: ignored, reads 0.
    g.SetCalibrPointA(20, 5.0f);
    EXPECT_EQ(g.GetCalibrPointA(20), 0.0f);
}

TEST(GasChannelCalibration, ConversionNeverStoresNotANumber) {
    // One calibrated point: above it the first segment goes on.
    CGasChannel single;
    FillTable(single, {{0, 0}, {100, 110}});
    // One point: the slope 110 / 100 = 1.1 continues, so 150 × 1.1 = 165.
    EXPECT_FLOAT_EQ(single.Linearise(150.0f), 165.0f);

    // A flow-group table half entered (A of point 1 written, its B not yet): the zero and point 1 coincide.
    CGasChannel half;
    half.SetKind(1);
    half.SetCalibrPointA(1, 100.0f);
    // Point 1 here has A = 100 and B = 0, so in the B-to-A direction points 0 and 1 share B = 0.
    // Every code's conversion must still give a number.
    ASSERT_TRUE(half.IsCalibrTableValid());
    for (uint32_t code : {0u, 1000u, 62914u, 100000u}) {
        half.SetFirstReadingCode(code, 0, 1.0f, 0);
        EXPECT_FALSE(std::isnan(half.GetFirstReading())) << code;
    }
}

TEST(GasChannelDacTable, StoresAgesAndForgets) {
    CGasChannel g;
    g.StoreDacPoint(0, 5);
    // Value 0 is never stored.
    EXPECT_EQ(g.GetDacTableValue(0), 0u);

    for (uint32_t v = 1; v <= 3; ++v) {
        g.StoreDacPoint(v * 100, v * 1000);
    }
    // Weights count age: the newest entry has 0 and each older one has one more.
    EXPECT_EQ(g.GetDacTableWeight(0), 2u);
    EXPECT_EQ(g.GetDacTableWeight(1), 1u);
    EXPECT_EQ(g.GetDacTableWeight(2), 0u);
    EXPECT_EQ(g.GetDacForValue(200), 2000u);

    // A known value stored again is the newest.
    g.StoreDacPoint(100, 1500);
    // Storing value 100 again replaces its drive word, resets its weight to 0 and ages the other
    // two.
    EXPECT_EQ(g.GetDacForValue(100), 1500u);
    EXPECT_EQ(g.GetDacTableWeight(0), 0u);
    EXPECT_EQ(g.GetDacTableWeight(1), 2u);
    EXPECT_EQ(g.GetDacTableWeight(2), 1u);

    // Within 10000 of the stored word the others stay; beyond it they are forgotten.
    g.StoreDacPoint(100, 11500);
    EXPECT_EQ(g.GetDacForValue(200), 2000u);
    // 21501 − 11500 = 10001 exceeds the limit, so entry 1, value 200, is cleared.
    g.StoreDacPoint(100, 21501);
    EXPECT_EQ(g.GetDacForValue(100), 21501u);
    EXPECT_EQ(g.GetDacForValue(200), 0u);
    EXPECT_EQ(g.GetDacTableValue(1), 0u);
}

TEST(GasChannelDacTable, FullTableGivesUpItsOldestEntry) {
    CGasChannel g;
    for (uint32_t v = 1; v <= 21; ++v) {
        // Twenty-one stores into twenty entries. The oldest, value 1 in entry 0, gives way to
        // value 21, and value 2 in entry 1 becomes the oldest with weight 19.
        g.StoreDacPoint(v, v * 10);
    }
    EXPECT_EQ(g.GetDacTableValue(0), 21u);
    EXPECT_EQ(g.GetDacForValue(1), 0u);
    EXPECT_EQ(g.GetDacForValue(2), 20u);
    EXPECT_EQ(g.GetDacForValue(21), 210u);
    EXPECT_EQ(g.GetDacTableWeight(0), 0u);
    EXPECT_EQ(g.GetDacTableWeight(1), 19u);
}

TEST(GasChannelDacTable, FreeEntriesNeverMatch) {
    CGasChannel g;
    g.SetDacTableDac(0, 777);
    // An entry with value 0 is free and never matches, even with a drive word of 777.
    EXPECT_EQ(g.GetDacForValue(0), 0u);
    g.StoreDacPoint(5, 900);
    // ClearDacTable frees entries through their values and leaves the drive words, as 900 shows.
    // Index 20 lies past the table, and writes to it are dropped.
    g.ClearDacTable();
    EXPECT_EQ(g.GetDacTableDac(0), 900u);
    EXPECT_EQ(g.GetDacForValue(0), 0u);
    EXPECT_EQ(g.GetDacForValue(5), 0u);
    g.SetDacTableValue(20, 1);
    EXPECT_EQ(g.GetDacTableValue(20), 0u);
}
