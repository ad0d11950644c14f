// A simulated gas line's lag, noise and faults, stepped in time.
#include "platform/sim/PneumaticLine.h"

#include <cmath>

namespace platform::sim {

void PneumaticLine::Step(double seconds) {
    if (stuck_ || !(seconds > 0.0)) {
        return;
    }
    const double tau = kTimeConstant * lagFactor_;
    value_ = target_ + (value_ - target_) * std::exp(-seconds / tau);
}

double PneumaticLine::Reading() {
    // The generator's raw words are the same on every standard library, unlike its distributions.
    const double unit = static_cast<double>(noise_()) / static_cast<double>(std::mt19937::max());
    const double reading = value_ + leak_ + (unit - 0.5) * 2.0 * kNoise;
    return reading < 0.0 ? 0.0 : reading;
}

void PneumaticFault::ApplyTo(PneumaticLine& target) const {
    switch (kind) {
        case Kind::Stuck:
            target.SetStuck(true);
            break;
        case Kind::Leak:
            target.SetLeak(kFaultLeakExcess);
            break;
        case Kind::Slow:
            target.SetLagFactor(kFaultSlowFactor);
            break;
        case Kind::None:
            break;
    }
}

}  // namespace platform::sim
