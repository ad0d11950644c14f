// A load run that dies of a fatal signal says so in its output: the signal's name and the stack of the thread
// that took it go to stderr before the program dies as it would have, so a run that fails in CI shows where.
// The handler makes only async-signal-safe calls (write, backtrace on an unwinder loaded beforehand,
// backtrace_symbols_fd, signal, raise): it may interrupt a thread in the middle of malloc.
#pragma once

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include "platform/Console.h"

namespace load_report {

struct FatalSignal {
    int number;
    const char* name;
};
inline constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"},
};
inline constexpr int kMaxFrames = 64;

inline void OnFatalSignal(int number) {
    const char* name = "an unknown signal";
    for (const FatalSignal& fatal : kFatalSignals) {
        name = fatal.number == number ? fatal.name : name;
    }
    platform::Console::WriteRaw("load: killed by ");
    platform::Console::WriteRaw(name);
    platform::Console::WriteRaw("; the stack of the thread that took it:\n");
    void* frames[kMaxFrames];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, kMaxFrames), STDERR_FILENO);
    // The default action, now: returning from a fault would run the faulting instruction again.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; call it once at the start, before any
// thread runs.
inline void InstallFatalSignalReport() {
    // The first backtrace loads the unwinder, which allocates: done here, so the handler never does.
    void* frame[1];
    ::backtrace(frame, 1);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: the signal raised again from the handler is not held back until it returns.
    action.sa_flags = SA_NODEFER;
    for (const FatalSignal& fatal : kFatalSignals) {
        ::sigaction(fatal.number, &action, nullptr);
    }
}

}  // namespace load_report
