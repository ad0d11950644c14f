/*
 * Checks TimeValue, a count of hundredths of a second split into minutes and seconds. For example,
 * 6050 is 60.5 s, so 1 minute and 0 seconds, and 207890 is 2078.9 s, so 34 minutes and 38 seconds.
 */
#include "model/TimeValue.h"

#include <gtest/gtest.h>

TEST(TimeValueTest, SplitsIntoMinutesAndSeconds) {
    TimeValue t(6050);
    EXPECT_EQ(t.GetMinutes(), 1u);
    EXPECT_EQ(t.GetSecondsOfMinute(), 0u);
    EXPECT_EQ(t.GetValueInSecondsOnly(), 60u);
    EXPECT_NEAR(t.GetValueInMinutes(), 1.0083f, 1e-4);
    EXPECT_FLOAT_EQ(t.GetValueInSeconds(), 60.5f);
}

TEST(TimeValueTest, LargestCountIsUnsigned) {
    TimeValue t(4294967295u);
    EXPECT_GT(t.GetValueInSeconds(), 4.29e7f);
    EXPECT_GT(t.GetValueInMinutes(), 0.0f);
    EXPECT_EQ(t.GetValueInSecondsOnly(), 42949672u);
}

TEST(TimeValueTest, DefaultIsZeroAndSetReplaces) {
    TimeValue t;
    EXPECT_EQ(t.Get(), 0u);
    t.Set(207890);
    EXPECT_EQ(t.Get(), 207890u);
    EXPECT_EQ(t.GetMinutes(), 34u);
    EXPECT_EQ(t.GetSecondsOfMinute(), 38u);
}
