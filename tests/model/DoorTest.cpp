/*
 * Tests CDoor's drive defaults and its value history, which is kept per connection 0 to 2.
 * PushValue adds one value to every connection that has room, up to 64 each; PopValue takes the
 * oldest from one connection. An empty or unknown connection reads 0.
 */
#include "model/Door.h"

#include <gtest/gtest.h>

TEST(DoorTest, FreshDoorHoldsTheDriveDefaults) {
    CDoor door;
    EXPECT_EQ(door.GetMaxSteps(), 1300);
    EXPECT_EQ(door.GetCountStepsOn(), 100);
    EXPECT_EQ(door.GetAddSteps(), 50);
    EXPECT_EQ(door.GetReverse(), 1);
    EXPECT_EQ(door.GetBoardUniqueNumber(), 0u);
    EXPECT_EQ(door.GetPushCount(), 0u);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(door.GetValueCount(c), 0u);
    }
    // The comp number is the equal number plus 1: 4 gives 5.
    door.SetEqualNumber(4);
    EXPECT_EQ(door.GetCompNumber(), 5);
}

// After 70 pushes each connection keeps the first 64 and drops values 65 to 70, while the push
// count still reaches 70. Pops return 1 to 64 in order, then 0.
TEST(DoorTest, FullHistoryKeepsItsOldestValuesAndTheCountGoesOn) {
    CDoor door;
    for (uint16_t v = 1; v <= 70; ++v) {
        door.PushValue(v);
    }
    EXPECT_EQ(door.GetPushCount(), 70u);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(door.GetValueCount(c), 64u);
    }
    // Draining one connection leaves the others as they were.
    for (uint16_t v = 1; v <= 64; ++v) {
        EXPECT_EQ(door.PopValue(1), v);
    }
    EXPECT_EQ(door.GetValueCount(1), 0u);
    EXPECT_EQ(door.PopValue(1), 0);
    EXPECT_EQ(door.GetValueCount(0), 64u);
    EXPECT_EQ(door.GetValueCount(2), 64u);
    // Only the drained connection takes the next value.
    door.PushValue(71);
    EXPECT_EQ(door.GetValueCount(1), 1u);
    EXPECT_EQ(door.PopValue(1), 71);
    EXPECT_EQ(door.GetValueCount(0), 64u);
}

// ClearValues empties one full connection, so only that one takes the next push.
TEST(DoorTest, ClearedHistoryTakesValuesAgain) {
    CDoor door;
    for (int i = 0; i < 64; ++i) {
        door.PushValue(7);
    }
    door.ClearValues(2);
    EXPECT_EQ(door.GetValueCount(2), 0u);
    EXPECT_EQ(door.GetValueCount(0), 64u);
    door.PushValue(9);
    EXPECT_EQ(door.GetValueCount(2), 1u);
    EXPECT_EQ(door.PopValue(2), 9);
}

// Connection 3 is outside 0 to 2. It reads 0, and clearing it leaves the other counts at 1.
TEST(DoorTest, UnknownConnectionReadsZeroAndChangesNothing) {
    CDoor door;
    door.PushValue(5);
    EXPECT_EQ(door.PopValue(3), 0);
    EXPECT_EQ(door.GetValueCount(3), 0u);
    door.ClearValues(3);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(door.GetValueCount(c), 1u);
    }
}
