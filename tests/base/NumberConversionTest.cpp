/*
 * Checks that model::TruncToUint32 and model::TruncToDacCode map NaN and negatives to 0, clamp
 * values above their top to that top, and otherwise truncate toward zero; for example, 1.99 gives
 * 1 and 1.0e20 gives 4294967295.
 */
#include "base/NumberConversion.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NumberConversion, TruncToUint32ClampsBeforeConverting) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        uint32_t out;
    };
    const Case cases[] = {
        {1.99, 1u},
        {-0.5, 0u},
        {-1.0e12, 0u},
        {kNaN, 0u},
        {3.0e9, 3000000000u},
        {4294967295.5, 4294967295u},
        {1.0e20, 4294967295u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model::TruncToUint32(c.in), c.out) << c.in;
    }
}

TEST(NumberConversion, DacCodeStaysWithinEighteenBits) {
    EXPECT_EQ(model::TruncToDacCode(-3.0), 0u);
    EXPECT_EQ(model::TruncToDacCode(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(model::TruncToDacCode(1000.7), 1000u);
    // 262143 is 2^18 - 1, the largest eighteen-bit code, so 262143.9 truncates onto it and 5.0e9
    // clamps to it.
    EXPECT_EQ(model::TruncToDacCode(262143.9), 262143u);
    EXPECT_EQ(model::TruncToDacCode(5.0e9), 262143u);
}
