// The instrument's clock thread: started, stopped, and ticking the running time.
#include "model/ClockThread.h"

#include <unistd.h>

#include "model/ActivityMark.h"
#include "platform/Console.h"

// Readers on other threads take the clock without a lock.
static_assert(std::atomic<uint64_t>::is_always_lock_free);

void ClockThread::Start() {
    if (started.load()) {
        return;
    }
    if (platformClock_ == nullptr || threads_ == nullptr) {
        platform::Con().Print("ERROR: ClockThread::Start: no platform\n");
        return;
    }
    started.store(1);
    stop_.Reset();
    if (!threads_->Start(thread_, "TimeProc", platform::Scheduling{1}, [this] { TimeProc(); })) {
        // The clock would stay at 0 for good; say so and let the caller try again.
        platform::Con().Print("ERROR: ClockThread::Start: TimeProc not started\n");
        started.store(0);
    }
}

void ClockThread::Stop() {
    if (platformClock_ != nullptr && thread_.Joinable()) {
        platformClock_->RequestStop(stop_);
        thread_.Join();
    }
    if (!thread_.Joinable()) {
        platformClock_ = nullptr;
        threads_ = nullptr;
    }
}

void ClockThread::ReportStage(const std::string& text) {
    // The log records no stage texts (its event operation drops them).
    (void)text;
}

void ClockThread::TimeProc() {
    platform::Con().Printf("Hi from TimeProc pid = %d\n", static_cast<int>(::getpid()));
    uint32_t startTick = 0;
    if (int error = platformClock_->ReadTicks(startTick); error != 0) {
        platform::Con().PrintError("TIMES-1", error);
    }
    uint32_t tick = 0;
    if (int error = platformClock_->ReadTicks(tick); error != 0) {
        platform::Con().PrintError("TIMES-2", error);
    }
    const std::string name = name_;
    // The tick counter wraps at 32 bits; each pass adds what it moved since the last one.
    uint32_t lastTick = startTick;
    uint64_t count = base_;
    platform::Periodic pace(*platformClock_, kPassMicros);
    while (!stop_.IsSet()) {
        try {
            if (log_ != nullptr) {
                log_->SetThreadMark(kActivityCode);
            }
            ReportStage(name + " 1");
            if (int error = platformClock_->ReadTicks(tick); error != 0) {
                platform::Con().PrintError("TIMES-2", error);
                return;
            }
            count += static_cast<uint32_t>(tick - lastTick);
            lastTick = tick;
            clock.store(count, std::memory_order_relaxed);
            ReportStage(name + " 2");
        } catch (...) {
            platform::Con().Print("TimeProc catch\n");
        }
        if (!pace.Wait(stop_)) {
            return;
        }
    }
}
