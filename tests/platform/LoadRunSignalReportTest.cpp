// The load program's report of a fatal signal, in a child process of its own: the run's output must say which
// signal ended it and where, and the run must still end by that signal.
#include "bench/load/FatalSignalReport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace {

void DieOf(int number) {
    load_report::InstallFatalSignalReport();
    std::raise(number);
    // Reached only when the handler returned instead of ending the process.
    std::_Exit(0);
}

// Deep enough never to be reached: the stack runs out first.
volatile uint64_t depthLimit = UINT64_MAX;

// Each call keeps a frame the compiler cannot drop or turn into a loop.
uint64_t Deeper(uint64_t depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= depthLimit) {
        return 0;
    }
    return Deeper(depth + 1) + static_cast<uint64_t>(frame[0]);
}

// A thread of the program's own, with its alternate signal stack, that overflows its (small) stack.
void OverflowOnAThread() {
    load_report::InstallFatalSignalReport();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    const auto body = [](void*) -> void* {
        const load_report::AlternateSignalStack signalStack;
        return reinterpret_cast<void*>(Deeper(0));
    };
    if (pthread_create(&thread, &attr, body, nullptr) == 0) {
        pthread_join(thread, nullptr);
    }
    std::_Exit(0);
}

}  // namespace

TEST(LoadRunSignalReportDeathTest, TheSignalAndTheStackAreWrittenAndTheSignalStillEndsTheRun) {
    // Forked without a new exec: the armhf tests run under qemu-arm, which cannot exec the test program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const load_report::FatalSignal& fatal : load_report::kFatalSignals) {
        // The name line, then at least one frame as backtrace_symbols_fd writes it ("...[0xADDRESS]").
        const std::string report =
            std::string("load: killed by ") + fatal.name + "; the stack of the thread that took it:\n.*\\[0x[0-9a-f]+\\]";
        EXPECT_EXIT(DieOf(fatal.number), ::testing::KilledBySignal(fatal.number), report) << fatal.name;
    }
}

TEST(LoadRunSignalReportDeathTest, AThreadThatOverflowsItsStackIsStillReported) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(OverflowOnAThread(), ::testing::KilledBySignal(SIGSEGV),
                "load: killed by SIGSEGV; the stack of the thread that took it:\n");
}
