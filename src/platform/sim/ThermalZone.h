// A first-order thermal zone (oven, heated block), so simulated heaters warm and cool plausibly.
#pragma once

namespace platform::sim {

// A first-order thermal zone (an oven, a heated block): the heater adds heat in proportion to its power,
// the zone loses heat to the ambient in proportion to the temperature difference, an optional vent
// (a cooling flap) adds a second, faster loss, and an optional coolant (a cryogenic valve) draws the zone
// towards the coolant's temperature. Stepped by a time delta; it reads no clock of its own.
//
//   dT/dt = heaterRate * power - (T - ambient) * (1 / timeConstant + vent / ventTimeConstant)
//           - (T - coolantTemp) * cooling / coolingTimeConstant
//
// Each step integrates that equation exactly for inputs held over the step, so results do not depend on
// how finely a test slices time.
class ThermalZone {
public:
    struct Params {
        double heaterRate = 1.0;        // degrees per second at full power, before any loss
        double timeConstant = 600.0;    // seconds, loss to the ambient with the vent shut
        double ambient = 25.0;          // degrees
        double ventTimeConstant = 60.0; // seconds, extra loss with the vent fully open
        double coolantTemp = -80.0;     // degrees
        double coolingTimeConstant = 60.0;  // seconds, pull towards the coolant with the coolant fully on
    };

    explicit ThermalZone(const Params& params) : params_(params), temperature_(params.ambient) {}

    // Power, vent and cooling 0.0-1.0 (values outside are clamped) held for `seconds`.
    void Step(double power, double seconds, double vent = 0.0, double cooling = 0.0);

    double Temperature() const { return temperature_; }
    void SetTemperature(double degrees) { temperature_ = degrees; }
    void SetAmbient(double degrees) { params_.ambient = degrees; }
    const Params& GetParams() const { return params_; }
    // Where the zone settles at this power and vent.
    double SteadyState(double power, double vent = 0.0, double cooling = 0.0) const;

private:
    double LossRate(double vent, double cooling) const;
    // Where the zone heads with these inputs; its current temperature when it loses nothing.
    double Settle(double power, double cooling, double loss) const;

    Params params_;
    double temperature_;
};

}  // namespace platform::sim
