/*
 * Tests an ambient store that queues temperature and pressure readings for each connection, counts
 * pushes, keeps the last raw reading and adds a clamped offset when a reading is read out. Each
 * test starts from a fresh store. A push feeds every connection's queue at once, and an offset set
 * after a push still applies when that reading is popped.
 */
#include "model/AmbientStore.h"

#include <gtest/gtest.h>

#include <limits>

TEST(AmbientStoreTest, FreshStoreIsEmpty) {
    AmbientStore store;
    EXPECT_EQ(store.GetTemperatureCount(), 0u);
    EXPECT_EQ(store.GetPressureCount(), 0u);
    EXPECT_FALSE(store.HasPressureSensor());
    EXPECT_FALSE(store.HasTemperatureSensor());
    EXPECT_EQ(store.GetAtmosphericPressure(), 0.0f);
    EXPECT_EQ(store.GetLastTemperature(), 0.0f);
    store.SetPressureSensor();
    store.SetTemperatureSensor();
    EXPECT_TRUE(store.HasPressureSensor());
    EXPECT_TRUE(store.HasTemperatureSensor());
}

// Sixty-four pushes fill each connection's queue; popping one from connections 0 and 2 frees a
// place in those two only.
TEST(AmbientStoreTest, FullQueueDropsOnlyForItsConnection) {
    AmbientStore store;
    for (int i = 0; i < 64; ++i) {
        store.PushTemperature(20.0f);
    }
    // Connections 0 and 2 were served meanwhile; connection 1 is full.
    store.PopTemperature(0);
    store.PopTemperature(2);
    store.PushTemperature(25.5f);
    // Connection 1 had no room, so 25.5 is dropped for it alone, while connections 0 and 2 go from
    // 63 back to 64.
    EXPECT_EQ(store.GetTemperatureQueueSize(1), 64u);
    EXPECT_EQ(store.GetTemperatureQueueSize(0), 64u);
    EXPECT_EQ(store.GetTemperatureQueueSize(2), 64u);
    // The count follows pushes, not queue contents: 64 + 1 = 65 even though one queue dropped the
    // last reading.
    EXPECT_EQ(store.GetTemperatureCount(), 65u);
    EXPECT_EQ(store.GetLastTemperatureRaw(), 25.5f);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(store.PopTemperature(1), 20.0f);
    }
    for (int i = 0; i < 63; ++i) {
        store.PopTemperature(0);
    }
    EXPECT_EQ(store.PopTemperature(0), 25.5f);
}

TEST(AmbientStoreTest, EmptyQueueAndUnknownConnectionGiveZero) {
    AmbientStore store;
    EXPECT_EQ(store.PopPressure(0), 0.0f);
    store.PushPressure(99.0f);
    store.SetPressureOffset(0.5f);
    // Connection 3 lies beyond the three queues used here. It gives 0.0 and a size of 0, with no
    // offset added, while the pushed reading still waits in connection 0.
    EXPECT_EQ(store.PopPressure(3), 0.0f);
    EXPECT_EQ(store.GetPressureQueueSize(3), 0u);
    EXPECT_EQ(store.PopTemperature(3), 0.0f);
    EXPECT_EQ(store.GetTemperatureQueueSize(3), 0u);
    EXPECT_EQ(store.GetPressureQueueSize(0), 1u);
}

TEST(AmbientStoreTest, OffsetCorrectsReadingsOnTheWayOut) {
    AmbientStore store;
    store.PushPressure(99.8f);
    store.SetPressureOffset(0.4f);
    // The offset set after the push still applies: 99.8 + 0.4 = 100.2, while the raw value keeps
    // 99.8.
    EXPECT_FLOAT_EQ(store.PopPressure(0), 100.2f);
    EXPECT_FLOAT_EQ(store.GetAtmosphericPressure(), 100.2f);
    EXPECT_EQ(store.GetLastPressureRaw(), 99.8f);
    EXPECT_EQ(store.GetPressureCount(), 1u);

    store.PushTemperature(21.0f);
    store.SetTemperatureOffset(-1.5f);
    // 21.0 + -1.5 = 19.5, both for the last reading and for the pop from connection 2.
    EXPECT_FLOAT_EQ(store.GetLastTemperature(), 19.5f);
    EXPECT_FLOAT_EQ(store.PopTemperature(2), 19.5f);
}

TEST(AmbientStoreTest, OffsetsAreClampedToTheirLimits) {
    struct Case {
        float entered;
        float pressure;
        float temperature;
    };
    // Pressure offsets stay within -10 to 10 and temperature offsets within -5 to 5. For example
    // 12.5 gives 10 and 5, and -10.5 gives -10 and -5, while -3 and 4.9 pass unchanged.
    const Case cases[] = {
        {12.5f, 10.0f, 5.0f},
        {-3.0f, -3.0f, -3.0f},
        {-7.0f, -7.0f, -5.0f},
        {-10.5f, -10.0f, -5.0f},
        {4.9f, 4.9f, 4.9f},
    };
    for (const Case& c : cases) {
        AmbientStore store;
        store.SetPressureOffset(c.entered);
        store.SetTemperatureOffset(c.entered);
        EXPECT_EQ(store.GetPressureOffset(), c.pressure) << c.entered;
        EXPECT_EQ(store.GetTemperatureOffset(), c.temperature) << c.entered;
    }
}

TEST(AmbientStoreTest, NanOffsetIsRefused) {
    AmbientStore store;
    store.SetPressureOffset(0.4f);
    // A NaN offset is ignored, so 0.4 stays and a push of 100.0 reads 100.4.
    store.SetPressureOffset(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(store.GetPressureOffset(), 0.4f);
    store.PushPressure(100.0f);
    EXPECT_FLOAT_EQ(store.GetAtmosphericPressure(), 100.4f);
}
