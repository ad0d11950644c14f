// The stop signals blocked in every thread and awaited on one thread of their own.
#include "platform/SigwaitStopSignals.h"

#include <pthread.h>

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

void BlockStopSignals() {
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SigwaitStopSignals::Watch(std::function<void()> onStop) {
    if (watcher_.joinable()) {
        return;
    }
    BlockStopSignals();
    // A program started in the background of a script inherits SIGINT ignored, and an ignored signal is
    // discarded before sigwait can take it.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    closing_.store(false);
    watcher_ = std::thread([this, onStop = std::move(onStop)] {
        const sigset_t set = StopSet();
        int sig = 0;
        if (sigwait(&set, &sig) != 0 || closing_.load()) {
            return;
        }
        onStop();
        if (sigwait(&set, &sig) != 0 || closing_.load()) {
            return;
        }
        // The orderly end did not come soon enough for the operator: end now, by the signal itself.
        std::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig);
    });
}

void SigwaitStopSignals::Unwatch() {
    if (!watcher_.joinable()) {
        return;
    }
    closing_.store(true);
    // The watcher blocks SIGTERM, so this one waits for its sigwait and ends the watch.
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
}

}  // namespace platform
