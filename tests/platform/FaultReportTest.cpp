/*
 * Checks that FormatFaultLine gives the same text and length as snprintf with the handler's
 * format, and that a short buffer is cut but stays terminated. It also checks that
 * kReportedSignals holds signals 1 to 31 once each except 14 and 16, and that IsFaultSignal picks
 * out SIGILL, SIGBUS, SIGFPE and SIGSEGV.
 */
#include "platform/FaultReport.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>

TEST(FaultReportTest, TheLineReadsAsThePrintfFormatWould) {
    struct Case {
        int signal;
        int32_t word;
        int code;
        uint8_t activity;
    };
    // Each field is pushed to its extremes: negative and limit words, a negative code, and the
    // largest activity byte.
    const Case cases[] = {
        {SIGSEGV, 0, 1, 9}, {SIGINT, 4711, 0, 0}, {SIGBUS, -16, -6, 255}, {SIGFPE, INT32_MIN, 7, 3},
        {SIGTERM, INT32_MAX, 0, 12},
    };
    for (const Case& c : cases) {
        char expected[128];
        // The word appears twice in the line, as the second and fourth number.
        std::snprintf(expected, sizeof expected, "sig_handler = %d %d %d %d ct= %d\n", c.signal, c.word, c.code,
                      c.word, c.activity);
        char line[96];
        const size_t length = platform::FormatFaultLine(line, sizeof line, c.signal, c.word, c.code, c.activity);
        EXPECT_EQ(std::string(line), expected);
        EXPECT_EQ(length, std::string(expected).size());
    }
}

TEST(FaultReportTest, AShortBufferIsCutAndStaysTerminated) {
    char line[10];
    // Filling the buffer first means any terminator found afterwards was written by
    // FormatFaultLine.
    std::fill(std::begin(line), std::end(line), 'x');
    // Ten bytes hold nine characters plus the terminator, and the returned 9 counts what was
    // written, not the full line's length.
    EXPECT_EQ(platform::FormatFaultLine(line, sizeof line, SIGSEGV, 1234, 1, 2), 9u);
    EXPECT_EQ(std::string(line), "sig_handl");
}

TEST(FaultReportTest, EverySignalButAlarmAndStackFaultIsReportedOnce) {
    const std::set<int> reported(std::begin(platform::kReportedSignals), std::end(platform::kReportedSignals));
    // The set's size equals the array's size only if the array holds no duplicate.
    EXPECT_EQ(reported.size(), std::size(platform::kReportedSignals));
    EXPECT_EQ(reported.size(), 29u);
    for (int signal = 1; signal <= 31; ++signal) {
        EXPECT_EQ(reported.count(signal) == 1, signal != 14 && signal != 16) << signal;
    }
    // Only the faults of the running code end the process after their report.
    for (const int signal : platform::kReportedSignals) {
        EXPECT_EQ(platform::IsFaultSignal(signal),
                  signal == SIGILL || signal == SIGBUS || signal == SIGFPE || signal == SIGSEGV)
            << signal;
    }
}
