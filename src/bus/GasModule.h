// The gas-module board with its six regulator slots and the atmospheric-pressure sensor.
#pragma once

#include <cstdint>
#include <optional>

#include "bus/BusCadr.h"
#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CAdapter;
class CElement;
class CGasChannel;
class CLog;
class CRegulator;

// The channel kind a gas-module slot's identification code stands for; -1 for a code in no range.
int GasModuleSlotKind(uint32_t code);
// The index a measurement's slot byte carries: 13 is the atmospheric pressure.
uint8_t GasModuleMeasurementIndex(uint8_t slotByte);

// The gas-module board: six regulator slots whose controllers it identifies, measured pressures and flows
// that it hands to those regulators' gas channels, and one set-point code per regulator computed every bus
// cycle and written when it changed. It also measures the atmospheric pressure when it has the sensor.
class CGasModule : public CDevice {
public:
    static constexpr uint8_t kSlotCount = 6;
    static constexpr uint8_t kAtmIndex = 13;

    CGasModule(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter& hub);

    void Reset();
    void Start() override { Reset(); }
    void Cycle();
    // Its cycles follow its gas-board number.
    BoardTurn ServeCycle(CBusSheduler& sheduler, size_t position) override;
    // The regulators of its slots.
    void RemoveElements(CAdapter& adapter) override;
    LostBoardEntry GetLostEntry(CAdapter& adapter) const override;
    void Stop() { running = 0; }
    uint8_t IsRunning() const { return running; }

    int16_t ReadData();
    void ParseData(const BusCadr& cadr);
    uint8_t HandleRecord(const IntDataCadr& message);
    void IdentifySlots(const IntDataCadr& message);
    void RegulationStep();
    void Request(uint8_t value);
    void SendCommand4(uint8_t value);

    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }
    std::optional<uint32_t> GetGasBoardNumber() const override { return BoardNumber; }
    void SetCalibration(float v);
    bool CalibrateAtmPressure(std::optional<float> truePressure) override {
        SetCalibration(truePressure ? *truePressure - GetAtmPressure() : 0.0f);
        return true;
    }
    float GetCalibration() const { return calibration; }
    void SetAtmPressure(float p) { atmPressure = p; }
    float GetAtmPressure() const { return atmPressure; }
    uint8_t IsPressureSensorElsewhere() const { return pressureSensorElsewhere; }
    bool IsHardVersion4() const { return GetHardVersion() == 4; }

private:
    void HandleMeasurement(const IntDataCadr& message);
    // The set-point code of one regulator outside analysis, and in analysis.
    uint32_t StandingCode(CGasChannel& gas, CElement& element, uint8_t regulatorSlot, uint32_t now);
    uint32_t AnalysisCode(CGasChannel& gas, CElement& element, uint8_t regulatorSlot, uint32_t now);
    CLog& Log();

    platform::BusDevice& bus;
    platform::Mutex& busMutex;
    CAdapter& hub;
    uint8_t BoardNumber = 0;
    uint8_t running = 1;
    uint8_t pressureSensorElsewhere = 0;
    float atmPressure = 0.0f;
    float calibration = 0.0f;
    uint8_t messageFlags = 0;
};
