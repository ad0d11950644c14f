// A heated zone that is an element of its own (column oven, transfer line, ...), with its regulator.
#pragma once

#include <array>
#include <cstdint>

#include "base/CheckedIndex.h"
#include "model/Element.h"
#include "model/RegulatorOwner.h"
#include "model/ThermOwner.h"

// A heated zone that is an element of its own (subtype 1 the column oven, 2 a transfer line, ...): its
// heater's thermostat, perhaps regulators, the back-panel fan state and what the status frame last sent.
class CSingleTherm : public CElement, public CThermOwner, public CRegulatorOwner {
public:
    static constexpr uint16_t kSubTypeColumn = 1;

    CSingleTherm() = default;

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    // The column counts from 1, the other zones show their number as it is.
    uint16_t GetCompNumber() override;
    void CopyMethod(uint8_t destination, uint8_t source) override;
    CThermostat* GetHeatingThermostat() const override { return GetThermostat(); }
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    uint8_t GetThermNumber() const { return ThermNumber; }
    void SetThermNumber(uint8_t n) { ThermNumber = n; }
    uint8_t GetTempLessDet() const { return TempLessDet; }
    void SetTempLessDet(uint8_t v) { TempLessDet = v; }
    uint8_t GetTempLessVap() const { return TempLessVap; }
    void SetTempLessVap(uint8_t v) { TempLessVap = v; }
    uint8_t GetPrelaunch() const { return Prelaunch; }
    void SetPrelaunch(uint8_t v) { Prelaunch = v; }

    // 1 while the back-panel fan runs; the zone is not ready without it.
    uint8_t GetPowerFlag() const { return PowerFlag; }
    void SetPowerFlag() { PowerFlag = 1; }
    void ClearPowerFlag() { PowerFlag = 0; }

    // Per PC connection 0-2; another connection is refused and reads 0.
    uint8_t GetSentHeliumEconomy(uint8_t connection) const { return ReadAt(SentHeliumEconomy, connection); }
    void SetSentHeliumEconomy(uint8_t connection, uint8_t v) { WriteAt(SentHeliumEconomy, connection, v); }
    uint8_t GetSentPowerFlag(uint8_t connection) const { return ReadAt(SentPowerFlag, connection); }
    void SetSentPowerFlag(uint8_t connection, uint8_t v) { WriteAt(SentPowerFlag, connection, v); }

    bool IsGasChannelReady() const;
    bool IsReady() const;
    // A zone keeps no method values of its own.
    void ResetMethod(uint8_t) {}

    // Seconds from the start of the working temperature programme until it passes `temperature`;
    // `fallback` when it ends on an endless hold below it. Needs a linked thermostat.
    uint32_t GetTimeToTemperature(uint32_t fallback, float temperature) const;

private:
    uint8_t ThermNumber = 0;
    std::array<uint8_t, kComputerCount> SentHeliumEconomy{};
    uint8_t TempLessDet = 0;
    uint8_t TempLessVap = 0;
    uint8_t PowerFlag = 1;
    std::array<uint8_t, kComputerCount> SentPowerFlag{1, 1, 1};
    uint8_t Prelaunch = 0;
};
