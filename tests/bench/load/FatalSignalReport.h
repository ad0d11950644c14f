// A load run that dies of a fatal signal says so in its output: the signal's name and the stack of the thread
// that took it go to stderr before the program dies as it would have, so a run that fails in CI shows where.
// The handler makes only async-signal-safe calls (write, backtrace on an unwinder loaded beforehand,
// backtrace_symbols_fd, signal, raise): it may interrupt a thread in the middle of malloc. It runs on the thread's
// alternate signal stack where the program gave it one, so a thread that overflowed its stack still reports.
#pragma once

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <memory>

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
    // SA_RESETHAND: a fault inside the report ends the run by the default action instead of entering it again.
    // SA_NODEFER: the signal raised again from the handler is not held back until it returns. SA_ONSTACK: on the
    // thread's alternate stack, when it has one.
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const FatalSignal& fatal : kFatalSignals) {
        ::sigaction(fatal.number, &action, nullptr);
    }
}

// The calling thread's alternate signal stack while this lives: the report of a thread that overflowed its own
// stack needs room elsewhere. Each thread the load program starts makes one at its top; the unit's own threads
// are started by the platform and have none.
class AlternateSignalStack {
public:
    AlternateSignalStack() : bytes_(std::make_unique<char[]>(kBytes)) {
        stack_t stack{};
        stack.ss_sp = bytes_.get();
        stack.ss_size = kBytes;
        given_ = ::sigaltstack(&stack, nullptr) == 0;
    }
    ~AlternateSignalStack() {
        if (given_) {
            stack_t none{};
            none.ss_flags = SS_DISABLE;
            ::sigaltstack(&none, nullptr);
        }
    }
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

private:
    // backtrace and its unwinder need a few pages; SIGSTKSZ is no constant on every C library.
    static constexpr size_t kBytes = 128 * 1024;
    std::unique_ptr<char[]> bytes_;
    bool given_ = false;
};

}  // namespace load_report
