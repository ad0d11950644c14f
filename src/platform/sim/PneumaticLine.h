// One regulated gas line of a simulated board, following its set point, with faults a test can inject.
#pragma once

#include <cstdint>
#include <random>

namespace platform::sim {

// One regulated gas line of a simulated board: the reading follows the set point with a first-order lag and
// a little seeded noise. Stepped by a time delta; it reads no clock of its own. Fault knobs: a stuck line
// keeps its reading, a leak reads above what the line holds, and the lag can be slowed.
class PneumaticLine {
public:
    static constexpr double kTimeConstant = 3.0;  // seconds
    static constexpr double kNoise = 0.01;        // peak noise, in the line's units

    explicit PneumaticLine(uint32_t seed = 1) : noise_(seed) {}

    void SetTarget(double value) { target_ = value; }
    double Target() const { return target_; }
    void Step(double seconds);
    // What the board measures: the line's value, a leak's excess and the noise of this reading.
    double Reading();
    double Value() const { return value_; }

    void SetStuck(bool stuck) { stuck_ = stuck; }
    void SetLeak(double excess) { leak_ = excess; }
    void SetLagFactor(double factor) { lagFactor_ = factor < 1.0 ? 1.0 : factor; }

private:
    double target_ = 0.0;
    double value_ = 0.0;
    double leak_ = 0.0;
    double lagFactor_ = 1.0;
    bool stuck_ = false;
    std::mt19937 noise_;
};

// Fault knobs of a simulated gas board, as a host command line names them.
struct PneumaticFault {
    enum class Kind : uint8_t { None, Stuck, Leak, Slow };
    Kind kind = Kind::None;
    uint8_t line = 0;  // the slot or gas channel it hits

    void ApplyTo(PneumaticLine& target) const;
};

// The leak's excess and the slowed lag's factor that PneumaticFault applies.
constexpr double kFaultLeakExcess = 2.0;
constexpr double kFaultSlowFactor = 5.0;

}  // namespace platform::sim
