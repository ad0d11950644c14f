/*
 * Checks the step records of programmes. IsoTherm keeps its value and rate as whole hundredths.
 * IsoBar keeps its value as a float clamped to the float range and its rate as whole tenths.
 * Switching starts enabled, and out-of-range and NaN inputs are pinned to defined results.
 */
#include "model/ProgramSteps.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ProgramStepsTest, NewRecordsAreZeroAndSwitchingIsEnabled) {
    IsoTherm t;
    EXPECT_EQ(t.GetValueTenths(), 0);
    EXPECT_EQ(t.GetRateTenths(), 0);
    EXPECT_EQ(t.GetTime().Get(), 0u);
    IsoBar b;
    EXPECT_EQ(b.GetValue(), 0.0f);
    EXPECT_EQ(b.GetRateRaw(), 0);
    Switching s;
    EXPECT_EQ(s.IsEnabled(), 1);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetTime().Get(), 0u);
}

struct IsoThermCase {
    float value;
    int32_t tenths;
    float readBack;
};

class IsoThermValueTest : public ::testing::TestWithParam<IsoThermCase> {};

TEST_P(IsoThermValueTest, StoresSinglePrecisionProductTruncated) {
    IsoTherm t;
    t.SetValue(GetParam().value);
    // The stored word holds hundredths and the tenths getter divides by ten: 36.6 becomes 3659
    // hundredths, giving 365 tenths and a read-back of 36.59.
    EXPECT_EQ(t.GetValueTenths(), GetParam().tenths);
    EXPECT_FLOAT_EQ(t.GetValue(), GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(Values, IsoThermValueTest,
                         ::testing::Values(IsoThermCase{0.29f, 2, 0.29f},      // 28.9999992 rounds to 29.0 first
                                           IsoThermCase{36.6f, 365, 36.59f},   // 3659.99976 truncates to 3659
                                           IsoThermCase{-50.3f, -503, -50.3f},
                                           IsoThermCase{-12.34f, -123, -12.34f},
                                           IsoThermCase{150.0f, 1500, 150.0f}));

TEST(ProgramStepsTest, IsoThermRateInHundredths) {
    IsoTherm t;
    t.SetRate(1.15f);
    // 1.15 is kept as 115 hundredths, so the tenths getter gives 11 while GetRate returns 1.15.
    EXPECT_EQ(t.GetRateTenths(), 11);
    EXPECT_FLOAT_EQ(t.GetRate(), 1.15f);
}

TEST(ProgramStepsTest, IsoThermOutOfRangeAndNaNAreClampedNotUndefined) {
    IsoTherm t;
    t.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(t.GetValueTenths(), 0);
    t.SetRate(std::numeric_limits<float>::infinity());
    // An infinite rate is held at the largest 32-bit count of hundredths, which the tenths getter
    // divides by ten.
    EXPECT_EQ(t.GetRateTenths(), std::numeric_limits<int32_t>::max() / 10);
    // 2^31 hundredths and above keep their bit pattern, as the stored word always has.
    t.SetValue(21474836.48f);
    EXPECT_LT(t.GetValueTenths(), 0);
}

TEST(ProgramStepsTest, IsoBarValueTenthsRoundsHalvesUpForPositives) {
    struct Case {
        float value;
        int32_t tenths;
    } cases[] = {{0.25f, 3}, {2.35f, 23}, {-1.26f, -12}, {10.0f, 100}};
    for (const Case& c : cases) {
        IsoBar b;
        b.SetValue(c.value);
        EXPECT_EQ(b.GetValue(), c.value);
        // 0.25 gives 3, so a positive half goes up, and -1.26 gives -12, not -13.
        EXPECT_EQ(b.GetValueTenths(), c.tenths) << c.value;
    }
}

TEST(ProgramStepsTest, IsoBarValueBeyondTheFloatRangeIsKeptAsTheLargestAndNaNAsZero) {
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        float value;
        float stored;
    } cases[] = {{std::numeric_limits<float>::infinity(), kMax},
                 {-std::numeric_limits<float>::infinity(), -kMax},
                 {kMax + kMax, kMax},  // a split line's sum of two set points at the top of the range
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {kMax, kMax}};
    for (const Case& c : cases) {
        IsoBar b;
        b.SetValue(c.value);
        // kMax plus kMax overflows to infinity in float, so it is stored as kMax, the same as
        // infinity itself.
        EXPECT_EQ(b.GetValue(), c.stored) << c.value;
    }
}

TEST(ProgramStepsTest, IsoBarRateTruncatesToTenths) {
    IsoBar b;
    b.SetRate(0.29f);
    // 0.29 keeps only 2 tenths and reads back as 0.2; negatives keep their sign.
    EXPECT_EQ(b.GetRateRaw(), 2);
    EXPECT_FLOAT_EQ(b.GetRate(), 0.2f);
    b.SetRate(-3.5f);
    EXPECT_EQ(b.GetRateRaw(), -35);
}

TEST(ProgramStepsTest, TimeWrittenThroughReferenceChangesOnlyThatRecord) {
    IsoTherm a;
    a.GetTime().Set(100);
    // GetTime hands out a reference to the record's own time, and the copy holds its own time, so
    // later writes touch only one record.
    IsoTherm copy = a;
    a.GetTime().Set(500);
    EXPECT_EQ(a.GetTime().Get(), 500u);
    EXPECT_EQ(copy.GetTime().Get(), 100u);
}
