#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/Platform.h"

namespace platform {

// Blocks SIGINT and SIGTERM in every thread (threads inherit the mask of the one that starts them) and waits
// for them on a thread of its own, so the stop runs in ordinary code, not in a signal handler.
class SigwaitStopSignals : public StopSignals {
public:
    ~SigwaitStopSignals() override;
    void Watch(std::function<void()> onStop) override;

private:
    std::thread watcher_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> done_{false};
};

}  // namespace platform
