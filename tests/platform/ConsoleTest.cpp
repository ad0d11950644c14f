/*
 * Tests for the console: each platform::sim::CaptureConsole replaces the console that
 * platform::Con() returns while it lives, and keeps the ordinary and error streams apart. Lines()
 * splits the ordinary text at its newlines, and Take() empties that text while the error text
 * stays. The tests check that formatted text is not cut, that lines from several threads stay
 * whole, that a raw write goes past the sink, that NUL bytes are dropped and that a line left open
 * is ended before another thread writes.
 */
#include "platform/Console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/CaptureConsole.h"

TEST(ConsoleTest, CapturesFormattedLinesAndErrors) {
    platform::sim::CaptureConsole console;
    platform::Con().Printf("StopAllDevices i_DeviceList->size() = %d\n", 3);
    platform::Con().Print("Привет\n");  // UTF-8 passes unchanged on the host
    platform::Con().PrintError("TIMES-1", ENOENT);
    // PrintError writes only to Stream::Err, as the message, ": " and the strerror text, so
    // Lines() holds just the two ordinary lines.
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"StopAllDevices i_DeviceList->size() = 3", "Привет"}));
    EXPECT_EQ(console.Text(platform::Console::Stream::Err), "TIMES-1: No such file or directory\n");
}

TEST(ConsoleTest, LongFormattedTextIsNotCut) {
    platform::sim::CaptureConsole console;
    // 2000 characters: formatting must not stop at any fixed buffer size.
    std::string big(2000, 'x');
    platform::Con().Printf("%s\n", big.c_str());
    EXPECT_EQ(console.Lines().at(0).size(), 2000u);
}

TEST(ConsoleTest, LinesOfThreadsDoNotInterleave) {
    platform::sim::CaptureConsole console;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                platform::Con().Printf("thread %d line %d of a fairly long console text\n", t, i);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::vector<std::string> lines = console.Lines();
    // 4 threads × 200 lines; each line must also end with its own tail, so a line split by another
    // thread's text fails.
    ASSERT_EQ(lines.size(), 800u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(" of a fairly long console text"), std::string::npos) << line;
    }
}

// A long run reads the capture as it goes: taken while threads write, no line is lost, repeated or cut, and
// the other stream stays.
TEST(ConsoleTest, TakingTheTextWhileThreadsWriteLosesNoLine) {
    platform::sim::CaptureConsole console;
    platform::Con().PrintError("kept", EIO);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                platform::Con().Printf("thread %d line %d\n", t, i);
            }
        });
    }
    std::string taken;
    // Takes interleaved with the writers, with yields so writers make progress between them.
    for (int k = 0; k < 200; ++k) {
        taken += console.Take();
        std::this_thread::yield();
    }
    for (std::thread& t : threads) {
        t.join();
    }
    taken += console.Take();
    // The final Take empties the ordinary stream, while the error line written before the threads
    // stays.
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(console.Text(platform::Console::Stream::Err), "kept: Input/output error\n");
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 500; ++i) {
            const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + "\n";
            const size_t at = taken.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            // A second match after the first would mean a line came out in two Takes.
            EXPECT_EQ(taken.find(line, at + 1), std::string::npos) << line;
        }
    }
    // 4 × 500 = 2000 newlines: nothing beyond the expected lines came out.
    EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), 2000);
}

TEST(ConsoleTest, SinkIsRemovedWhenTheCaptureEnds) {
    {
        platform::sim::CaptureConsole console;
        EXPECT_EQ(&platform::Con(), &console);
    }
    EXPECT_NE(dynamic_cast<platform::StdioConsole*>(&platform::Con()), nullptr);
}

// The fatal-signal handler's write: straight to stderr, past the sink.
TEST(ConsoleTest, RawWriteGoesStraightToStderr) {
    platform::sim::CaptureConsole console;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // stderr is saved and restored around the pipe. Closing the write end before reading means a
    // read of an empty pipe ends instead of blocking.
    int saved = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    platform::Console::WriteRaw("Signal 11 in activity 7\n");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char buf[64] = {};
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "Signal 11 in activity 7\n");
    // The sink's error stream stays empty: WriteRaw went only to the descriptor.
    EXPECT_EQ(console.Text(platform::Console::Stream::Err), "");
}

// A NUL from a fixed-size field printed whole, or a "%c" of a zero byte, never reaches the console.
TEST(ConsoleTest, NulBytesNeverReachTheConsole) {
    platform::sim::CaptureConsole console;
    const char field[8] = {'F', 'I', 'D', '\0', '\0', '\0', '\0', '\0'};
    platform::Con().Print(std::string_view(field, sizeof field));
    platform::Con().Printf("(%c)(%c)\n", 'x', 0);
    platform::Con().Print(std::string_view("\0\0", 2));  // nothing left to write
    platform::Con().PrintError(std::string("cut\0short", 9), EIO);
    // "FID" followed by five NULs prints as "FID", a %c of 0 gives "()", and the view of two NULs
    // writes nothing.
    EXPECT_EQ(console.Text(), "FID(x)()\n");
    // The 9-byte message keeps both halves with only the NUL dropped.
    EXPECT_EQ(console.Text(platform::Console::Stream::Err), "cutshort: Input/output error\n");
}

// One thread may build its line in pieces; a line it leaves open is ended before another thread writes there,
// and at the end of the program.
TEST(ConsoleTest, ALineLeftOpenIsEndedBeforeAnotherThreadWrites) {
    platform::sim::CaptureConsole console;
    platform::Con().Print("Devices: ");
    platform::Con().Print("(2 0 200)\n");
    platform::Con().Print("TYPE_NULL_COMMAND_SHUTDOWN");
    std::thread([] {
        platform::Con().Print("StopAllDevices\n");
        platform::Con().Print("left open");
    }).join();
    platform::Con().PrintError("other stream", EIO);
    platform::Con().Flush();
    platform::Con().Flush();
    // The main thread's open "TYPE_NULL_COMMAND_SHUTDOWN" is ended before the other thread's line.
    // "left open" is ended by Flush, the second Flush adds no empty line, and the error write
    // leaves the ordinary stream alone.
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"Devices: (2 0 200)", "TYPE_NULL_COMMAND_SHUTDOWN",
                                                         "StopAllDevices", "left open"}));
    EXPECT_EQ(console.Text().back(), '\n');
    EXPECT_EQ(console.Text(platform::Console::Stream::Err), "other stream: Input/output error\n");
}
