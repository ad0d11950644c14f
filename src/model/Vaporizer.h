// A heated evaporation zone with its thermostat and heater number.
#pragma once

#include <cstdint>

#include "model/Element.h"
#include "model/ThermOwner.h"

// A heated evaporation zone: its heater's thermostat and its number on the power module's heater map.
class CVaporizer : public CElement, public CThermOwner {
public:
    CVaporizer() = default;

    // The number itself, as the heater map gave it.
    uint16_t GetCompNumber() override { return Number; }
    void CopyMethod(uint8_t destination, uint8_t source) override { CThermOwner::CopyMethod(destination, source); }
    CThermostat* GetHeatingThermostat() const override { return GetThermostat(); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    uint8_t GetNumber() const { return Number; }
    void SetNumber(uint8_t n) { Number = n; }
    bool IsReady() const { return CThermOwner::IsReady(); }
    // A vaporizer keeps no method values of its own.
    void ResetMethod(uint8_t) {}

private:
    uint8_t Number = 0;
};
