/*
 * Tests PowerOffState: Start returns true only the first time, and a press counts as new only
 * after ButtonUp, so a held button counts once.
 */
#include "instrument/PowerOffState.h"

#include <gtest/gtest.h>

namespace {

TEST(PowerOffStateTest, OnlyTheFirstStartStopsAndSaves) {
    PowerOffState state;
    EXPECT_EQ(state.IsStarted(), 0);
    EXPECT_TRUE(state.Start());
    EXPECT_EQ(state.IsStarted(), 1);
    EXPECT_FALSE(state.Start());
    EXPECT_FALSE(state.Start());
    EXPECT_EQ(state.IsWhenCool(), 0);
}

TEST(PowerOffStateTest, AHeldButtonIsOnePress) {
    PowerOffState state;
    EXPECT_TRUE(state.IsNewPress());
    state.ButtonDown();
    EXPECT_FALSE(state.IsNewPress());
    state.ButtonDown();
    EXPECT_FALSE(state.IsNewPress());
    state.ButtonUp();
    EXPECT_TRUE(state.IsNewPress());
}

}  // namespace
