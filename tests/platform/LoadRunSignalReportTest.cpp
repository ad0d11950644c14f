// The load program's report of a fatal signal, in a child process of its own: the run's output must say which
// signal ended it and where, and the run must still end by that signal.
#include "bench/load/FatalSignalReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

void DieOf(int number) {
    load_report::InstallFatalSignalReport();
    std::raise(number);
    // Reached only when the handler returned instead of ending the process.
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
