// Stop signals (SIGINT, SIGTERM) handled in ordinary code on a thread of their own, not in a signal handler.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/Platform.h"

namespace platform {

// Blocks SIGINT and SIGTERM in the calling thread; threads inherit the mask of the one that starts them,
// so `main` calls it before any thread exists.
void BlockStopSignals();

// Waits for the stop signals on a thread of its own, so the stop runs in ordinary code, not in a signal
// handler. After the first signal a second one ends the process at once (the operator's second Ctrl-C).
class SigwaitStopSignals : public StopSignals {
public:
    ~SigwaitStopSignals() override { Unwatch(); }
    void Watch(std::function<void()> onStop) override;
    void Unwatch() override;

private:
    std::thread watcher_;
    std::atomic<bool> closing_{false};
};

}  // namespace platform
