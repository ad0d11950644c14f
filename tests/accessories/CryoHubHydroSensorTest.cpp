/*
 * Checks the cryo hub's derived numbers SW, TU and HU, its refusal of method and charge values
 * that would leave the volume uncovered, and the hydro sensor's configuration values and
 * per-connection queues. Each refusal case starts from a new hub, so a refused value is compared
 * with the initial one. The sensor part fills a value queue past its capacity and then clears it
 * through the CExtDev base.
 */
#include <gtest/gtest.h>

#include "accessories/CryoHub.h"
#include "accessories/HydroSensor.h"

namespace {

TEST(CryoHubDerived, InitialValuesGiveTheHubsNumbers) {
    CCryoHub hub;
    EXPECT_EQ(hub.GetSW(), 96);
    EXPECT_EQ(hub.GetTU(), 162);
    EXPECT_EQ(hub.GetHU(), 54);
    // The initial hub gives the same SW as part 20 and 10; 20 is the part that refused kPart
    // values fall back to.
    EXPECT_EQ(CCryoHub::ComputeSW(20, 10), 96);
    // A part above 100 would make SW negative; it is held at 0 rather than wrapped.
    EXPECT_EQ(CCryoHub::ComputeSW(150, 10), 0);
}

TEST(CryoHubLimits, RefusedValuesKeepTheOldOnes) {
    struct Case {
        uint8_t index;
        uint16_t value;
        uint16_t expected;
    };
    const Case cases[] = {
        {CCryoHub::kVolume, 250, 500},  // taken as 300, then 18000 is not above 200 x 96
        {CCryoHub::kVolume, 400, 400},  // 24000 > 19200
        {CCryoHub::kVolume, 900, 800},
        {CCryoHub::kSpeed, 0, 10},
        {CCryoHub::kSpeed, 5, 10},      // SW 192: 30000 is not above 38400
        {CCryoHub::kSpeed, 20, 20},
        {CCryoHub::kPart, 100, 20},
        {CCryoHub::kPart, 90, 90},       // SW 12
        {CCryoHub::kPart, 0, 0},        // SW 120: 30000 > 24000
        {CCryoHub::kTemp, 65411, 65411},
        {CCryoHub::kStartPosB, 0, 0},
    };
    // A new hub for each case, so the expected column shows either the value taken or the initial
    // one kept.
    for (const Case& c : cases) {
        CCryoHub hub;
        hub.SetMethodParam(c.index, c.value);
        EXPECT_EQ(hub.GetMethodParam(c.index), c.expected) << int(c.index) << " " << c.value;
    }
    CCryoHub hub;
    // Index 8 takes no value and reads 0.
    hub.SetMethodParam(8, 5);
    EXPECT_EQ(hub.GetMethodParam(8), 0);
}

TEST(CryoHubLimits, ChargeIsBoundedAndMustLeaveTheVolumeCovered) {
    CCryoHub hub;
    hub.SetCharge(1000);  // 450: 30000 is not above 43200
    EXPECT_EQ(hub.GetCharge(), 200);
    hub.SetCharge(100);   // 150: 30000 > 14400
    EXPECT_EQ(hub.GetCharge(), 150);
    hub.SetCharge(300);   // 30000 > 28800
    EXPECT_EQ(hub.GetCharge(), 300);
    // With charge 300 and SW 96: (30000 − 28800) / 300 = 4.
    EXPECT_EQ(hub.GetHU(), (30000 - 300 * 96) / 300);
}

TEST(HydroSensor, ConfigValuesQueuesAndClearing) {
    CHydroSensor sensor;
    sensor.SetConfigValue(6, 25000);
    sensor.SetConfigValue(7, 1);
    EXPECT_EQ(sensor.GetConfigValue(6), 25000);
    // Value 7 ignores the set and keeps 0.
    EXPECT_EQ(sensor.GetConfigValue(7), 0);

    // 1030 values go into index 2; the queue keeps 0 to 1023 and misses the last six, as the
    // oldest-first pops below show.
    for (int32_t v = 0; v < 1030; ++v) {
        sensor.SetMeasuredValue(2, v);
    }
    sensor.SetMeasuredValue(3, 1);
    EXPECT_EQ(sensor.GetMeasuredCount(1, 2), 1024u);
    // Index 3 was pushed once but queues nothing.
    EXPECT_EQ(sensor.GetMeasuredCount(1, 3), 0u);
    // Connection 3 is out of range and holds nothing.
    EXPECT_EQ(sensor.GetMeasuredCount(3, 2), 0u);
    EXPECT_EQ(sensor.PopMeasuredValue(1, 2), 0);
    EXPECT_EQ(sensor.PopMeasuredValue(1, 2), 1);
    EXPECT_EQ(sensor.PopMeasuredValue(3, 2), 0);

    // Clearing connection 1 empties every connection's queue.
    static_cast<CExtDev&>(sensor).ClearComputerData(1);
    for (uint8_t c = 0; c < kComputerCount; ++c) {
        EXPECT_EQ(sensor.GetMeasuredCount(c, 2), 0u);
    }
}

}  // namespace
