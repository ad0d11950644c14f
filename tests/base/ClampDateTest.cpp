/*
 * ClampDate corrects a day, month and two-digit year in place. The year is capped at 99, the month
 * held to 1–12, and the day held to between 1 and the month's length. February has 29 days in
 * years divisible by 4, so year 24 keeps the 29th and 23 drops to 28. Case 40/13/5 first clamps
 * the month to 12 and then the day to 31.
 */
#include "base/ClampDate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DateCase {
    uint8_t day, month, year;
    uint8_t wantDay, wantMonth, wantYear;
};

class ClampDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ClampDateTest, BringsTheDateIntoRange) {
    DateCase c = GetParam();
    ClampDate(c.day, c.month, c.year);
    EXPECT_EQ(c.day, c.wantDay);
    EXPECT_EQ(c.month, c.wantMonth);
    EXPECT_EQ(c.year, c.wantYear);
}

INSTANTIATE_TEST_SUITE_P(Table, ClampDateTest,
                         ::testing::Values(DateCase{31, 4, 20, 30, 4, 20}, DateCase{30, 2, 23, 28, 2, 23},
                                           DateCase{30, 2, 24, 29, 2, 24}, DateCase{0, 0, 150, 1, 1, 99},
                                           DateCase{40, 13, 5, 31, 12, 5}, DateCase{31, 12, 99, 31, 12, 99},
                                           DateCase{31, 11, 0, 30, 11, 0}, DateCase{29, 2, 0, 29, 2, 0}));

}  // namespace
