/*
 * Tests the Pt100 table and SensorCodeToTemperature. The table is rebuilt point by point from the
 * reference coefficients in 10 °C steps from -200 °C, rounded to 0.01 ohm and stored in milliohms.
 * The conversion is checked at points, between them, past both ends and for strictly rising
 * output.
 */
#include "base/Pt100.h"

#include <gtest/gtest.h>

#include <cmath>

// The table against the Callendar-Van Dusen equation, computed here on its own.
TEST(Pt100Test, TableFollowsTheReferenceEquation) {
    const double a = 3.9083e-3;
    const double b = -5.775e-7;
    const double c = -4.183e-12;
    for (int i = 0; i < kPt100Points; ++i) {
        const double t = -200.0 + 10.0 * i;
        double ohms = 100.0 * (1.0 + a * t + b * t * t);
        if (t < 0) {
            ohms += 100.0 * c * (t - 100.0) * t * t * t;
        }
        // Rounding hundredths of an ohm and multiplying by 10 keeps milliohms on multiples of 10;
        // for example, 100 ohms at 0 °C gives 100000.
        EXPECT_EQ(kPt100Milliohms[i], static_cast<uint32_t>(std::lround(ohms * 100.0) * 10)) << t << " °C";
    }
    EXPECT_EQ(kPt100Milliohms[0], 18520u);
    EXPECT_EQ(kPt100Milliohms[20], 100000u);
    EXPECT_EQ(kPt100Milliohms[80], 313710u);
}

TEST(Pt100Test, ResistanceToTemperature) {
    struct Case {
        uint32_t milliohms;
        float degrees;
    };
    const Case cases[] = {
        {100000, 0.0f},
        {103900, 10.0f},
        {101950, 5.0f},
        {18520, -200.0f},
        {313710, 600.0f},
        {310490, 590.0f},
        {96090, -10.0f},
        // Below the table the first segment goes on; above it the reading stays at the end of the range.
        {16365, -205.0f},
        {316930, 600.0f},
        {UINT32_MAX, 600.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SensorCodeToTemperature(c.milliohms), c.degrees, 1e-4) << c.milliohms;
    }
    // The first segment runs from 18520 to 22830 milliohms, 4310 per 10 °C, so 16365 sits half a
    // step below at -205 °C, and code 0 extends the same line to about -243 °C.
    EXPECT_NEAR(SensorCodeToTemperature(0), -200.0 - 10.0 * 18520 / 4310, 1e-3);
}

TEST(Pt100Test, RisesSteadilyOverTheTable) {
    float last = SensorCodeToTemperature(0);
    for (uint32_t r = 1000; r < 313710; r += 997) {
        const float t = SensorCodeToTemperature(r);
        EXPECT_GT(t, last) << r;
        last = t;
    }
}
