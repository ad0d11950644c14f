#include "platform/sim/SimFileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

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

// A full card takes no state file either, and says so as a full card.
TEST(SimFileSystemTest, AFullCardRefusesAReplacementAsFull) {
    char tmpl[] = "/tmp/simfs-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::sim::SimFileSystem card(root);
    ASSERT_TRUE(card.MakeDirectories("/mnt/mmc"));
    card.SetFreeSpace(0);
    errno = 0;
    EXPECT_FALSE(card.ReplaceFile("/mnt/mmc/state", "x"));
    EXPECT_EQ(errno, ENOSPC);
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
