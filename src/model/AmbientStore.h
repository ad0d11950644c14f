// The ambient temperature and atmospheric pressure the boards report, kept once for the model and the PCs.
#pragma once

#include <array>
#include <cstdint>
#include "base/BoundedQueue.h"
#include "model/Element.h"

// The ambient temperature (power module) and atmospheric pressure (gas boards) readings: the last value, a
// count, a user offset and one queue of readings per PC connection. Queues hold raw readings; the offset is
// added when a reading is taken out, so a changed offset applies to readings already waiting.
class AmbientStore {
public:
    static constexpr size_t kQueueCapacity = 64;
    static constexpr float kPressureOffsetLimit = 10.0f;
    static constexpr float kTemperatureOffsetLimit = 5.0f;

    void PushTemperature(float value) { Push(temperature, value); }
    float PopTemperature(uint8_t connection) { return Pop(temperature, connection); }
    uint32_t GetTemperatureQueueSize(uint8_t connection) const { return QueueSize(temperature, connection); }
    uint32_t GetTemperatureCount() const { return temperature.count; }
    float GetLastTemperatureRaw() const { return temperature.last; }
    float GetLastTemperature() const { return temperature.last + temperature.offset; }

    void PushPressure(float value) { Push(pressure, value); }
    float PopPressure(uint8_t connection) { return Pop(pressure, connection); }
    uint32_t GetPressureQueueSize(uint8_t connection) const { return QueueSize(pressure, connection); }
    uint32_t GetPressureCount() const { return pressure.count; }
    float GetLastPressureRaw() const { return pressure.last; }
    // The reference of the column pressure calculations (kPa).
    float GetAtmosphericPressure() const { return pressure.last + pressure.offset; }

    void SetPressureSensor() { pressure.sensor = 1; }
    bool HasPressureSensor() const { return pressure.sensor != 0; }
    void SetTemperatureSensor() { temperature.sensor = 1; }
    bool HasTemperatureSensor() const { return temperature.sensor != 0; }

    void SetPressureOffset(float offset) { StoreOffset(pressure, offset, kPressureOffsetLimit); }
    float GetPressureOffset() const { return pressure.offset; }
    void SetTemperatureOffset(float offset) { StoreOffset(temperature, offset, kTemperatureOffsetLimit); }
    float GetTemperatureOffset() const { return temperature.offset; }

private:
    struct Reading {
        std::array<BoundedQueue<float, kQueueCapacity>, kComputerCount> queues;
        float last = 0.0f;
        uint32_t count = 0;
        uint8_t sensor = 0;
        float offset = 0.0f;
    };

    static void Push(Reading& reading, float value);
    static float Pop(Reading& reading, uint8_t connection);
    static uint32_t QueueSize(const Reading& reading, uint8_t connection);
    static void StoreOffset(Reading& reading, float offset, float limit);

    Reading temperature;
    Reading pressure;
};
