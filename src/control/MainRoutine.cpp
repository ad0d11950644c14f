#include "control/MainRoutine.h"

#include "control/Log.h"
#include "model/ClockThread.h"
#include "platform/Console.h"

namespace {
constexpr uint32_t kClockBase = 2000;  // the instrument's clock begins at 20 s
constexpr uint8_t kMainActivityCode = 0;
}  // namespace

void MainRoutine::StartUp() {
    log_.SetFileSystem(platform_.GetFiles());
    log_.OpenLogFiles();
    clock_.SetPlatform(platform_.GetClock(), platform_.GetThreads());
    clock_.SetLog(log_);
    clock_.SetName("GlobalTime");
    clock_.SetBase(kClockBase);
    clock_.Start();
}

void MainRoutine::ShutDown() {
    // First, so the watcher never calls into a routine that is ending.
    platform_.GetStopSignals().Unwatch();
    clock_.Stop();
    log_.Close();
    platform::Con().Printf("Stopped at %2.2u:%2.2u:%2.2u\n", clock_.GetHours(), clock_.GetMinutesOfHour(),
                           clock_.GetSecondsOfMinute());
    platform::Con().Flush();
}

void MainRoutine::Exit(int code) {
    exitCode_.store(code);
    RequestStop();
}

int MainRoutine::Run() {
    platform_.GetStopSignals().Watch([this] { RequestStop(); });
    StartUp();
    platform::Periodic pace(platform_.GetClock(), kPassMicros);
    while (!stop_.IsSet()) {
        log_.SetThreadMark(kMainActivityCode);
        if (!pace.Wait(stop_)) {
            break;
        }
    }
    ShutDown();
    return exitCode_.load();
}
