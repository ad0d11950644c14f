// The ignition outputs as a simulated flame sees them, so flames need not know the power board.
#pragma once

#include <cstdint>

namespace platform::sim {

// The ignition outputs of the simulated power module as a flame sees them. The simulated power board
// implements it (or the host wiring adapts it), so a flame board reads the outputs without knowing the
// power board, and neither board includes the other.
class SimIgnitionOutputs {
public:
    virtual ~SimIgnitionOutputs() = default;

    // True while ignition output `output` is on; `since` then holds the clock time (microseconds) at which
    // it last turned on.
    virtual bool IgnitionOnSince(uint8_t output, uint64_t& since) const = 0;
};

}  // namespace platform::sim
