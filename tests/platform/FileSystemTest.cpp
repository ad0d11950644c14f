#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

TEST(FileSystemTest, UnitPathsResolveUnderTheDataDirectory) {
    platform::DirectoryFileSystem fs("/data/unit/");
    EXPECT_EQ(fs.Resolve("/mnt/mmc/Logs/Action.log").value(), "/data/unit/mnt/mmc/Logs/Action.log");
    EXPECT_EQ(fs.Resolve("/root/Langs/rus.ini").value(), "/data/unit/root/Langs/rus.ini");
}

TEST(FileSystemTest, PathsThatCouldLeaveTheTreeAreRefused) {
    platform::DirectoryFileSystem fs("/data/unit");
    const char* bad[] = {"", "mnt/mmc/x", "/mnt/mmc/../../etc/passwd", "/..", "/mnt/usb/..", "/a/../b"};
    for (const char* path : bad) {
        EXPECT_FALSE(fs.Resolve(path).has_value()) << path;
    }
    EXPECT_TRUE(fs.Resolve("/mnt/mmc/a..b").has_value());
}

TEST(FileSystemTest, InstrumentPathsStayAsTheyAre) {
    platform::RootFileSystem fs;
    EXPECT_EQ(fs.Resolve("/mnt/mmc/config.ini").value(), "/mnt/mmc/config.ini");
}

TEST(FileSystemTest, MakeDirectoriesCreatesParentsWithGroupWrite) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    mode_t old = ::umask(0);
    EXPECT_TRUE(fs.MakeDirectories("/mnt/mmc/Logs"));
    EXPECT_TRUE(fs.MakeDirectories("/mnt/mmc/Logs"));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/mnt/mmc/Logs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0775u);
    EXPECT_FALSE(fs.MakeDirectories("/mnt/../x"));
    std::filesystem::remove_all(root);
}
