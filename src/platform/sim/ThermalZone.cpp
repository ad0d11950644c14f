// The simulated thermal zone's heat balance, stepped in time.
#include "platform/sim/ThermalZone.h"

#include <algorithm>
#include <cmath>

namespace platform::sim {

double ThermalZone::LossRate(double vent, double cooling) const {
    double rate = params_.timeConstant > 0.0 ? 1.0 / params_.timeConstant : 0.0;
    if (params_.ventTimeConstant > 0.0) {
        rate += std::clamp(vent, 0.0, 1.0) / params_.ventTimeConstant;
    }
    if (params_.coolingTimeConstant > 0.0) {
        rate += std::clamp(cooling, 0.0, 1.0) / params_.coolingTimeConstant;
    }
    return rate;
}

double ThermalZone::Settle(double power, double cooling, double loss) const {
    const double heating = params_.heaterRate * std::clamp(power, 0.0, 1.0);
    const double coolant = params_.coolingTimeConstant > 0.0
                               ? std::clamp(cooling, 0.0, 1.0) / params_.coolingTimeConstant
                               : 0.0;
    // Every loss but the coolant's leads to the ambient.
    return params_.ambient + (heating + coolant * (params_.coolantTemp - params_.ambient)) / loss;
}

double ThermalZone::SteadyState(double power, double vent, double cooling) const {
    const double loss = LossRate(vent, cooling);
    const double heating = params_.heaterRate * std::clamp(power, 0.0, 1.0);
    // Without any loss the zone never settles; answer a temperature it heads towards for a day.
    return loss > 0.0 ? Settle(power, cooling, loss) : temperature_ + heating * 86400.0;
}

void ThermalZone::Step(double power, double seconds, double vent, double cooling) {
    if (!(seconds > 0.0)) {
        return;
    }
    const double loss = LossRate(vent, cooling);
    if (loss <= 0.0) {
        temperature_ += params_.heaterRate * std::clamp(power, 0.0, 1.0) * seconds;
        return;
    }
    const double settle = Settle(power, cooling, loss);
    temperature_ = settle + (temperature_ - settle) * std::exp(-loss * seconds);
}

}  // namespace platform::sim
