#include "platform/sim/SimFileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Threads.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"

// A card with little room left takes what fits, then refuses with ENOSPC, and a full one creates no file.
TEST(SimFileSystemTest, TheFreeSpaceCutsWritesAndCreates) {
    char tmpl[] = "/tmp/simfs-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::sim::SimFileSystem card(root);
    ASSERT_TRUE(card.MakeDirectories("/mnt/mmc"));
    card.SetFreeSpace(6);
    const int fd = card.CreateNew("/mnt/mmc/a");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(card.WriteSome(fd, "abcd", 4), 4);
    EXPECT_EQ(card.WriteSome(fd, "efgh", 4), 2);
    errno = 0;
    EXPECT_EQ(card.WriteSome(fd, "ij", 2), -1);
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(root + "/mnt/mmc/a"), 6u);
    EXPECT_EQ(card.FreeSpace(), 0);
    errno = 0;
    EXPECT_EQ(card.CreateNew("/mnt/mmc/b"), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/b"));
    card.SetFreeSpace(-1);
    const int again = card.CreateNew("/mnt/mmc/b");
    EXPECT_GE(again, 0);
    ::close(again);
    std::filesystem::remove_all(root);
}

// A full card takes no state file either, and says so as a full card; what needs no room it still takes.
TEST(SimFileSystemTest, AFullCardRefusesAReplacementAsFull) {
    char tmpl[] = "/tmp/simfs-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::sim::SimFileSystem card(root);
    ASSERT_TRUE(card.MakeDirectories("/mnt/mmc"));
    card.SetFreeSpace(0);
    errno = 0;
    EXPECT_FALSE(card.ReplaceFile("/mnt/mmc/state", "x"));
    EXPECT_EQ(errno, ENOSPC);
    // A rename or a removal needs no room: a full card still takes them.
    {
        std::ofstream(root + "/mnt/mmc/old") << "old";
    }
    EXPECT_TRUE(card.RenameFile("/mnt/mmc/old", "/mnt/mmc/old.bad"));
    EXPECT_TRUE(card.RemoveFile("/mnt/mmc/old.bad"));
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/old.bad"));
    card.SetFreeSpace(-1);
    card.SetWriteProtected(true);
    errno = 0;
    EXPECT_FALSE(card.ReplaceFile("/mnt/mmc/state", "x"));
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/state"));
    std::filesystem::remove_all(root);
}

// The lock check sees every call that reaches the card, by path or by descriptor, and records only those
// made while it says the caller holds the lock.
TEST(SimFileSystemTest, TheLockCheckRecordsTheCallsMadeWhileHeld) {
    char tmpl[] = "/tmp/simfs-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::sim::SimFileSystem card(root);
    bool held = false;
    card.SetLockCheck([&held] { return held; });
    ASSERT_TRUE(card.MakeDirectories("/mnt/mmc"));
    ASSERT_TRUE(card.ReplaceFile("/mnt/mmc/a", "x"));
    EXPECT_TRUE(card.LockedCalls().empty());
    held = true;
    std::string content;
    EXPECT_TRUE(card.ReadFile("/mnt/mmc/a", content));
    const int fd = card.CreateNew("/mnt/mmc/b");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(card.WriteSome(fd, "y", 1), 1);
    ::close(fd);
    EXPECT_EQ(card.LockedCalls(), (std::vector<std::string>{"path /mnt/mmc/a", "path /mnt/mmc/b",
                                                            "write fd " + std::to_string(fd)}));
    std::filesystem::remove_all(root);
}

// The card's latency holds the writing thread for exactly its time in the unit's clock: a state file's save is
// one write and two syncs (the file's and its folder's), a data file's write and sync one each.
TEST(SimFileSystemTest, TheLatencyHoldsEachWriteAndSyncOnTheUnitsClock) {
    char tmpl[] = "/tmp/simfs-XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    platform::sim::SimFileSystem card(root);
    ASSERT_TRUE(card.MakeDirectories("/mnt/mmc"));
    platform::sim::ManualClock clock;
    platform::sim::SimThreads threads;
    card.SetLatency(clock, 20000, 100000);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<uint64_t> steps;  // the pauses, in order
    };
    const Case cases[] = {
        {"a replacement", [&] { EXPECT_TRUE(card.ReplaceFile("/mnt/mmc/state", "text")); }, {20000, 100000, 100000}},
        {"a data file's write and sync",
         [&] {
             const int fd = card.CreateNew("/mnt/mmc/data");
             EXPECT_EQ(card.WriteSome(fd, "abcd", 4), 4);
             EXPECT_TRUE(card.Sync(fd));
             ::close(fd);
         },
         {20000, 100000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> done{false};
        platform::Thread writer;
        const uint64_t start = clock.Now();
        ASSERT_TRUE(threads.Start(writer, "writer", platform::Scheduling{}, [&] {
            c.act();
            done.store(true);
        }));
        uint64_t elapsed = 0;
        for (const uint64_t pause : c.steps) {
            ASSERT_TRUE(clock.WaitForSleepers(1));
            clock.Advance(pause - 1);
            ASSERT_TRUE(clock.WaitForSleepers(1));
            EXPECT_FALSE(done.load());
            clock.Advance(1);
            elapsed += pause;
        }
        writer.Join();
        EXPECT_TRUE(done.load());
        EXPECT_EQ(clock.Now() - start, elapsed);
    }
    std::filesystem::remove_all(root);
}
