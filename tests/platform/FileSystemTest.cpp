#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

TEST(FileSystemTest, ReplaceFileSwapsTheWholeFileOrLeavesTheOldOne) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    ASSERT_TRUE(fs.MakeDirectories("/board"));
    auto read = [&](const std::string& unitPath) {
        std::string text;
        if (FILE* f = std::fopen((root + unitPath).c_str(), "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF;) {
                text.push_back(static_cast<char>(c));
            }
            std::fclose(f);
        }
        return text;
    };
    ASSERT_TRUE(fs.ReplaceFile("/board/state", std::string("old\0one", 7)));
    mode_t old = ::umask(0);
    const bool replaced = fs.ReplaceFile("/board/state", "new");
    ::umask(old);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(read("/board/state"), "new");
    EXPECT_FALSE(std::filesystem::exists(root + "/board/~state.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat((root + "/board/state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    // A folder in place of the temporary file: the write fails and the old content stays.
    ASSERT_TRUE(fs.MakeDirectories("/board/~state.tmp"));
    EXPECT_FALSE(fs.ReplaceFile("/board/state", "lost"));
    EXPECT_EQ(read("/board/state"), "new");
    // A full or write-protected card of the simulation refuses it the same way.
    std::filesystem::remove(root + "/board/~state.tmp");
    fs.SetWriteProtected(true);
    EXPECT_FALSE(fs.ReplaceFile("/board/state", "lost"));
    EXPECT_EQ(read("/board/state"), "new");
    fs.SetWriteProtected(false);
    EXPECT_TRUE(fs.ReplaceFile("/board/state", "again"));
    EXPECT_EQ(read("/board/state"), "again");
    EXPECT_FALSE(fs.ReplaceFile("/board/../state", "x"));
    EXPECT_FALSE(fs.ReplaceFile("/nowhere/state", "x"));
    std::filesystem::remove_all(root);
}

// Why a replacement failed stays in errno for the console line that says it, whatever the clean-up met.
TEST(FileSystemTest, AFailedReplacementSaysWhy) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    ASSERT_TRUE(fs.MakeDirectories("/board/state"));  // a folder holds the file's name
    errno = 0;
    EXPECT_FALSE(fs.ReplaceFile("/board/state", "x"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(std::filesystem::exists(root + "/board/~state.tmp"));
    errno = 0;
    EXPECT_FALSE(fs.ReplaceFile("/nowhere/state", "x"));
    EXPECT_EQ(errno, ENOENT);
    fs.SetWriteProtected(true);
    errno = 0;
    EXPECT_FALSE(fs.ReplaceFile("/board/other", "x"));
    EXPECT_EQ(errno, EROFS);
    std::filesystem::remove_all(root);
}

// A reader takes a plain file whole; anything else in its place is refused at once, with the reason, and
// leaves the reader's text as it was: a folder (which a stream would throw on), a pipe (which would hold the
// reader until someone writes), nothing at all.
TEST(FileSystemTest, ReadFileTakesOnlyAPlainFile) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    ASSERT_TRUE(fs.ReplaceFile("/plain", std::string("a\0b\n", 4)));
    std::string text;
    ASSERT_TRUE(fs.ReadFile("/plain", text));
    EXPECT_EQ(text, std::string("a\0b\n", 4));
    const std::string big(100000, 'x');
    ASSERT_TRUE(fs.ReplaceFile("/big", big));
    ASSERT_TRUE(fs.ReadFile("/big", text));
    EXPECT_EQ(text, big);
    ASSERT_TRUE(fs.ReplaceFile("/empty", ""));
    ASSERT_TRUE(fs.ReadFile("/empty", text));
    EXPECT_EQ(text, "");

    ASSERT_TRUE(fs.MakeDirectories("/folder"));
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    const struct {
        const char* path;
        int error;
    } refused[] = {{"/folder", EISDIR}, {"/pipe", EINVAL}, {"/missing", ENOENT}, {"/../plain", EINVAL}};
    for (const auto& c : refused) {
        text = "kept";
        errno = 0;
        EXPECT_FALSE(fs.ReadFile(c.path, text)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_EQ(text, "kept") << c.path;
    }
    std::filesystem::remove_all(root);
}

TEST(FileSystemTest, CreateNewNeverTakesAFileThatIsThere) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    ASSERT_TRUE(fs.MakeDirectories("/data"));
    const int fd = fs.CreateNew("/data/1.cnt");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs.WriteSome(fd, "abcd", 4), 4);
    EXPECT_TRUE(fs.Truncate(fd, 2));
    EXPECT_TRUE(fs.Sync(fd));
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(root + "/data/1.cnt"), 2u);
    errno = 0;
    EXPECT_EQ(fs.CreateNew("/data/1.cnt"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(std::filesystem::file_size(root + "/data/1.cnt"), 2u);
    EXPECT_EQ(fs.CreateNew("/data/../1.cnt"), -1);
    std::filesystem::remove_all(root);
}
