#include "platform/sim/ThermalZone.h"

#include <algorithm>
#include <cmath>

namespace platform::sim {

double ThermalZone::LossRate(double vent) const {
    double rate = params_.timeConstant > 0.0 ? 1.0 / params_.timeConstant : 0.0;
    if (params_.ventTimeConstant > 0.0) {
        rate += std::clamp(vent, 0.0, 1.0) / params_.ventTimeConstant;
    }
    return rate;
}

double ThermalZone::SteadyState(double power, double vent) const {
    const double loss = LossRate(vent);
    const double heating = params_.heaterRate * std::clamp(power, 0.0, 1.0);
    // Without any loss the zone never settles; answer a temperature it heads towards for a day.
    return loss > 0.0 ? params_.ambient + heating / loss : temperature_ + heating * 86400.0;
}

void ThermalZone::Step(double power, double seconds, double vent) {
    if (!(seconds > 0.0)) {
        return;
    }
    const double loss = LossRate(vent);
    const double heating = params_.heaterRate * std::clamp(power, 0.0, 1.0);
    if (loss <= 0.0) {
        temperature_ += heating * seconds;
        return;
    }
    const double settle = params_.ambient + heating / loss;
    temperature_ = settle + (temperature_ - settle) * std::exp(-loss * seconds);
}

}  // namespace platform::sim
