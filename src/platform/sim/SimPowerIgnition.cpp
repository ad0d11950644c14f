// Since when a simulated power board's ignition output has been on.
#include "platform/sim/SimPowerIgnition.h"

namespace platform::sim {

bool SimPowerIgnition::IgnitionOnSince(uint8_t output, uint64_t& since) const {
    // The commands are copied before this object's mutex is taken, so the board's mutex and this
    // one are not held at the same time.
    const std::vector<std::vector<uint8_t>> commands = board_.Commands();
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = clock_.Now();
    // seen_ keeps its place across calls, so each command is applied once.
    for (; seen_ < commands.size(); ++seen_) {
        const std::vector<uint8_t>& command = commands[seen_];
        if (command.size() < 3 || command[0] != kCmdSetIgnition) {
            continue;
        }
        for (uint8_t i = 0; i < kOutputs; ++i) {
            if ((command[1] >> i & 1) == 0) {
                continue;
            }
            const bool on = (command[2] >> i & 1) != 0;
            if (on && !on_[i]) {
                // Stamped only when an output goes from off to on; repeating the on command keeps
                // the earlier stamp.
                since_[i] = now;
            }
            on_[i] = on;
        }
    }
    if (output >= kOutputs || !on_[output]) {
        return false;
    }
    since = since_[output];
    return true;
}

}  // namespace platform::sim
