// The wiring from the simulated power board's ignition outputs to the flames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/Clock.h"
#include "platform/sim/SimIgnition.h"
#include "platform/sim/SimPowerBoard.h"

namespace platform::sim {

// The host wiring between the simulated power board and the flames: the ignition outputs as the board was
// last told to set them (command 9: a mask of outputs and their values). An output that turns on is stamped
// with the clock time at which the wiring first sees the command; the flame boards look at every exchange,
// so the stamp trails the command by one poll at most.
class SimPowerIgnition : public SimIgnitionOutputs {
public:
    static constexpr uint8_t kCmdSetIgnition = 9;
    static constexpr uint8_t kOutputs = 8;

    SimPowerIgnition(const SimPowerBoard& board, Clock& clock) : board_(board), clock_(clock) {}

    bool IgnitionOnSince(uint8_t output, uint64_t& since) const override;

private:
    const SimPowerBoard& board_;
    Clock& clock_;
    mutable std::mutex mutex_;
    mutable size_t seen_ = 0;
    mutable std::array<bool, kOutputs> on_{};
    mutable std::array<uint64_t, kOutputs> since_{};
};

}  // namespace platform::sim
