#pragma once

#include "platform/Platform.h"

class ClockThread;
class CLog;

// The start-up and the main loop of the unit over the given platform and global objects. Returns when the
// platform's stop signals end the unit (never on the instrument).
class MainRoutine {
public:
    static constexpr uint64_t kPassMicros = 250000;

    MainRoutine(platform::Platform& platform, ClockThread& clock, CLog& log)
        : platform_(platform), clock_(clock), log_(log) {}

    int Run();
    // Ends Run from any thread.
    void RequestStop() { platform_.GetClock().RequestStop(stop_); }

private:
    void StartUp();
    void ShutDown();

    platform::Platform& platform_;
    ClockThread& clock_;
    CLog& log_;
    platform::StopFlag stop_;
};
