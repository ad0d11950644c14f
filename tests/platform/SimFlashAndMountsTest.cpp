/*
 * Exercises the simulated flash partition and mount table over a fresh temporary directory for
 * each test. The fixture makes the directory, wraps it in a DirectoryFileSystem that both
 * simulations are built on, and deletes the whole tree in TearDown, so nothing a test writes
 * outlives it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/sim/SimFlashPartition.h"
#include "platform/sim/SimMounts.h"

namespace {

class SimFlashAndMountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/flashXXXXXX";
        // mkdtemp rewrites the X's in place, so pattern holds the created directory's name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        files = std::make_unique<platform::DirectoryFileSystem>(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
};

TEST_F(SimFlashAndMountsTest, PartitionIsAFileUnderTheDataDirectory) {
    platform::sim::SimFlashPartition flash(*files, 16);
    // Capacity stays 0 until Open succeeds; the 16 given to the constructor only shows after.
    EXPECT_EQ(flash.Capacity(), 0u);
    ASSERT_EQ(flash.Open(), 0);
    EXPECT_EQ(flash.Capacity(), 16u);
    const std::vector<uint8_t> image{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(flash.Write(image.data(), 4), 0);
    // The second write lands right after the first, so the partition now holds all six bytes in
    // order.
    EXPECT_EQ(flash.Write(image.data() + 4, 2), 0);
    std::vector<uint8_t> back(6);
    EXPECT_EQ(flash.ReadBack(0, back.data(), 6), 0);
    EXPECT_EQ(back, image);
    // Offset 4 plus 6 bytes reaches byte 10, past the 6 written, so the read fails with EIO
    // instead of coming back short.
    EXPECT_EQ(flash.ReadBack(4, back.data(), 6), EIO);
    EXPECT_EQ(flash.Close(), 0);
    EXPECT_EQ(flash.HostPath(), root + "/dev/mtd2");
    std::ifstream file(flash.HostPath(), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), image);
}

TEST_F(SimFlashAndMountsTest, KnobsRefuseTheOpenAndCutWritesShort) {
    platform::sim::SimFlashPartition flash(*files, 8);
    flash.SetOpenError(EACCES);
    EXPECT_EQ(flash.Open(), EACCES);
    EXPECT_FALSE(flash.IsOpen());
    flash.SetOpenError(0);
    ASSERT_EQ(flash.Open(), 0);
    const std::vector<uint8_t> image(10, 7);
    flash.SetWriteLimit(3);
    // A limit of 3 under the 4 requested cuts the write and reports EIO; the next line counts
    // those 3 bytes as written.
    EXPECT_EQ(flash.Write(image.data(), 4), EIO);
    flash.SetWriteLimit(-1);
    EXPECT_EQ(flash.Write(image.data(), 6), ENOSPC);  // 3 + 6 passes the 8 bytes the partition holds
}

TEST_F(SimFlashAndMountsTest, UsbStickMountsOnlyWhenPresent) {
    platform::sim::SimMounts mounts(*files);
    EXPECT_EQ(mounts.Mount("/mnt/usb"), ENODEV);
    EXPECT_FALSE(mounts.IsMounted("/mnt/usb"));
    mounts.SetUsbStickPresent(true);
    EXPECT_EQ(mounts.Mount("/mnt/usb"), 0);
    EXPECT_TRUE(mounts.IsMounted("/mnt/usb"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/mnt/usb"));
    // Only /mnt/usb is mounted by the stick; any other mount point gets ENOENT even while it is
    // present.
    EXPECT_EQ(mounts.Mount("/mnt/other"), ENOENT);
    EXPECT_EQ(mounts.Unmount("/mnt/usb"), 0);
    EXPECT_FALSE(mounts.IsMounted("/mnt/usb"));
}

}  // namespace
