#pragma once

#include <atomic>

#include "platform/Platform.h"

class ClockThread;
class CLog;
struct UnitLocks;

// The start-up, the main loop and the one orderly end of the unit over the given platform and objects.
// Run returns when a stop is requested (the platform's stop signals, a test, or a fatal failure through
// Exit) and only after every thread it started is joined, the files are closed and the console flushed,
// so the caller may then destroy the platform. On the instrument it never returns.
class MainRoutine {
public:
    static constexpr uint64_t kPassMicros = 250000;

    MainRoutine(platform::Platform& platform, ClockThread& clock, CLog& log, UnitLocks& locks)
        : platform_(platform), clock_(clock), log_(log), locks_(locks) {}

    int Run();
    // Ends Run from any thread; Run returns 0.
    void RequestStop() { platform_.GetClock().RequestStop(stop_); }
    // A fatal failure: ends Run from any thread through the same orderly end; Run returns `code`.
    void Exit(int code);

    // Every thread of the unit ends its waits when this is set (its descriptor wakes poll and read).
    const platform::StopToken& StopRequest() const { return stop_; }
    UnitLocks& Locks() { return locks_; }

private:
    void StartUp();
    void ShutDown();

    platform::Platform& platform_;
    ClockThread& clock_;
    CLog& log_;
    UnitLocks& locks_;
    platform::StopToken stop_;
    std::atomic<int> exitCode_{0};
};
