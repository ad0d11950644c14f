// The part of an element that holds its heater's thermostat.
#pragma once

#include <cstdint>

// Thermostats live in subsystem 2, which builds on the model: a pointer needs only the declaration.
class CThermostat;

// Gives an element its heater's thermostat. The thermostat is owned by the chromatograph, not by the element.
class CThermOwner {
public:
    void SetThermostat(CThermostat* thermostat) { Thermostat = thermostat; }
    CThermostat* GetThermostat() const { return Thermostat; }
    bool HasThermostat() const { return Thermostat != nullptr; }
    void ClearThermostat() { Thermostat = nullptr; }

    // Ready without a thermostat, or when a cryo-cooled zone was declared ready during its cryo prelaunch;
    // otherwise the thermostat's own readiness.
    bool IsReady() const;
    // Copying a method slot of the element also copies the slot of its temperature programme.
    void CopyMethod(uint8_t destination, uint8_t source);

private:
    CThermostat* Thermostat = nullptr;
};
