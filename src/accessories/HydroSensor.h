// The hydrogen sensor: the settings it receives and the values it reports to the PCs.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ReadingQueues.h"

// The hydrogen sensor: seven settings it receives in configuration frames and three measured values queued
// for every PC. It keeps no method.
class CHydroSensor : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr uint8_t kConfigValueCount = 7;
    static constexpr uint8_t kMeasuredCount = 3;
    static constexpr uint8_t kConfigZeroLevel = 5;
    static constexpr uint8_t kConfigHiLevel = 6;

    // Empties the queues of every PC, whichever connection is named.
    void ClearComputerData(uint8_t connection) override;

    // An index above 6 writes nothing and reads 0.
    void SetConfigValue(uint8_t index, int32_t value) {
        if (index < kConfigValueCount) {
            ConfigValue[index] = value;
        }
    }
    int32_t GetConfigValue(uint8_t index) const { return index < kConfigValueCount ? ConfigValue[index] : 0; }

    // Queued for every PC; an index above 2 is ignored.
    void SetMeasuredValue(uint8_t index, int32_t value) {
        if (index < kMeasuredCount) {
            measured[index].Push(value);
        }
    }
    // The oldest value of the connection's queue, removed; 0 when none or out of range.
    int32_t PopMeasuredValue(uint8_t connection, uint8_t index) {
        return index < kMeasuredCount ? measured[index].Pop(connection) : 0;
    }
    size_t GetMeasuredCount(uint8_t connection, uint8_t index) const {
        return index < kMeasuredCount ? measured[index].Count(connection) : 0;
    }

    uint8_t GetGasType() const { return GasType; }
    void SetGasType(uint8_t type) { GasType = type; }
    // 0 the sensor's base unit, 1 a unit of 10 000 base units, 2 one of 400.
    uint8_t GetMeasUnits() const { return MeasUnits; }
    void SetMeasUnits(uint8_t units) { MeasUnits = units; }

private:
    int32_t ConfigValue[kConfigValueCount] = {};
    ReadingQueues<int32_t> measured[kMeasuredCount];
    uint8_t GasType = 0;
    uint8_t MeasUnits = 0;
};
