// The instrument's core-size limit and the fault handler that reports a fatal signal on the console.
#include "platform/linux/LinuxStopSignals.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/Console.h"
#include "platform/FaultReport.h"

namespace platform {

namespace {

constexpr rlim_t kCoreLimitBytes = 8192;

std::atomic<uint8_t (*)()> activityCode{nullptr};

void ReportSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // The first word of the signal's information: the sender's process id, or the fault address.
    const int32_t word = IsFaultSignal(signal)
                             ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(info->si_addr))
                             : static_cast<int32_t>(info->si_pid);
    uint8_t (*activity)() = activityCode.load();
    char line[96];
    FormatFaultLine(line, sizeof line, signal, word, info->si_code, activity != nullptr ? activity() : 0);
    Console::WriteRaw(line);
    if (IsFaultSignal(signal)) {
        // The signal stays blocked until the handler returns; then it ends the process with its core.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = savedErrno;
}

}  // namespace

void LinuxStopSignals::LimitCoreSize() {
    const rlimit limit{kCoreLimitBytes, kCoreLimitBytes};
    ::setrlimit(RLIMIT_CORE, &limit);
}

void LinuxStopSignals::InstallFaultHandler(uint8_t (*activity)()) {
    activityCode.store(activity);
    struct sigaction action {};
    action.sa_sigaction = &ReportSignal;
    // Reported signals are otherwise ignored, so a system call they interrupt goes on rather than failing.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kReportedSignals) {
        // 9 and 19 cannot be caught; their refusal changes nothing.
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace platform
