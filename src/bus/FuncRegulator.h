// The functional-regulator board: one electronic regulator with its gas channels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "bus/BusCadr.h"
#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

class CAdapter;
class CGasChannel;
class CLog;

// The functional-regulator board: one electronic regulator (an injector regulator with two gas channels or a
// detector regulator with three) that it creates at its CONFIG message, the measured pressures and flows of
// those channels with a sequence check per measurement, a set-point code per channel written when it
// changed, and the corrected atmospheric pressure, gas type, pressure mode and calibration sent to the board.
class CFuncRegulator : public CDevice {
public:
    static constexpr uint8_t kIndexCount = 32;
    static constexpr uint16_t kNoCalibrationSent = 10000;

    CFuncRegulator(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter& hub);

    uint16_t GetCompNumber() override { return static_cast<uint16_t>(BoardNumber * 6 + position + 1); }

    void Reset();
    void Start() override { Reset(); }
    void Stop() { running = 0; }
    // The first board of a pass serves every functional regulator in its gas-board number's cycles; each
    // board's read errors are checked.
    BoardTurn ServeCycle(CBusSheduler& sheduler, size_t listPosition) override;
    // Its regulator.
    void RemoveElements(CAdapter& adapter) override;
    // Under its position on the board.
    LostBoardEntry GetLostEntry(CAdapter& adapter) const override;

    int16_t ReadData(platform::BusDevice& readBus);
    void ParseData(const BusCadr& cadr);
    uint8_t HandleRecord(const IntDataCadr& message);
    void Configure(const IntDataCadr& message);
    void RegulationStep();

    // Commands: false when the board did not acknowledge and nothing was sent.
    bool Request(uint8_t value);
    bool SendGasType(uint8_t value);
    bool SendPressureMode(uint8_t value);
    bool SendCommand8(uint8_t value);
    void SendCalibration(int16_t code);

    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }
    std::optional<uint32_t> GetGasBoardNumber() const override { return BoardNumber; }
    void SetPosition(uint8_t p) { position = p; }
    uint8_t GetPhysicalNumber() const { return position; }
    void SetName(const std::string& n) { name = n; }
    std::string GetName() const { return name; }
    void SetSentGasType(uint8_t v) { sentGasType = v; }
    uint8_t GetSentGasType() const { return sentGasType; }
    void SetPressureMode(uint8_t v) { pressureMode = v; }
    uint8_t GetPressureMode() const { return pressureMode; }
    void SetSentPressureMode(uint8_t v) { sentPressureMode = v; }
    uint8_t GetSentPressureMode() const { return sentPressureMode; }
    void SetSentCalibrationCode(int16_t v) { sentCalibrationCode = v; }
    int16_t GetSentCalibrationCode() const { return sentCalibrationCode; }
    void SetSentPressureCorrection(float v) { sentPressureCorrection = v; }
    float GetSentPressureCorrection() const { return sentPressureCorrection; }
    void SetAtmPressure(float p) { atmPressure = p; }
    float GetAtmPressure() const { return atmPressure; }
    void SetCalibration(float v);
    bool CalibrateAtmPressure(std::optional<float> truePressure) override {
        SetCalibration(truePressure ? *truePressure - GetAtmPressure() : 0.0f);
        return true;
    }
    float GetCalibration() const { return calibration; }
    int16_t GetCalibrationCode() const;
    uint8_t IsPressureSensorElsewhere() const { return pressureSensorElsewhere; }

private:
    void HandleMeasurement(const IntDataCadr& message);
    // The code of gas channel c of a regulator for the set point D.
    uint32_t ChannelCode(uint8_t c, uint8_t regulatorSubType, CGasChannel& gas, float desired, bool analysis,
                         uint32_t now);
    // 1000 per unit for channel 0 of an injector board while it controls flow, else 100.
    float Scale(uint8_t c) const;
    CLog& Log();

    platform::BusDevice& bus;
    platform::Mutex& busMutex;
    CAdapter& hub;
    uint8_t BoardNumber = 0;
    uint8_t position = 0;
    uint8_t sentGasType = 0;
    uint8_t pressureMode = 0;
    uint8_t sentPressureMode = 0;
    uint8_t pressureSensorElsewhere = 0;
    uint8_t running = 1;
    float atmPressure = 0.0f;
    float calibration = 0.0f;
    int16_t sentCalibrationCode = kNoCalibrationSent;
    float sentPressureCorrection = 0.0f;
    std::string name;
    std::array<uint8_t, kIndexCount> sequence{};
    std::array<uint8_t, kIndexCount> seen{};
    uint8_t messageFlags = 0;
};
