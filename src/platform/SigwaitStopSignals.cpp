#include "platform/SigwaitStopSignals.h"

#include <csignal>

namespace platform {

namespace {
sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

void SigwaitStopSignals::Watch(std::function<void()> onStop) {
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A program started in the background of a script inherits SIGINT ignored, and an ignored signal is
    // discarded before sigwait can take it.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    watcher_ = std::thread([this, set, onStop = std::move(onStop)] {
        int sig = 0;
        if (sigwait(&set, &sig) == 0 && !closing_.load()) {
            onStop();
        }
        done_.store(true);
    });
}

SigwaitStopSignals::~SigwaitStopSignals() {
    if (watcher_.joinable()) {
        closing_.store(true);
        if (!done_.load()) {
            pthread_kill(watcher_.native_handle(), SIGTERM);
        }
        watcher_.join();
    }
}

}  // namespace platform
