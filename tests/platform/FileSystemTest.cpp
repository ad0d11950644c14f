#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>
#include <string>
#include <cstdlib>
#include <csignal>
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

// In two steps the new file waits beside the old one until it is committed, and a discarded one leaves nothing:
// a caller can move the old file between them, knowing the new one is on the medium.
TEST(FileSystemTest, APreparedReplacementGoesInOnlyWhenCommitted) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    ASSERT_TRUE(fs.MakeDirectories("/board"));
    const auto read = [&](const std::string& unitPath) {
        std::string text;
        EXPECT_TRUE(fs.ReadFile(unitPath, text)) << unitPath;
        return text;
    };
    ASSERT_TRUE(fs.ReplaceFile("/board/state", "old"));
    ASSERT_TRUE(fs.PrepareReplacement("/board/state", "new"));
    EXPECT_EQ(read("/board/state"), "old");
    EXPECT_EQ(read("/board/~state.tmp"), "new");
    fs.DiscardReplacement("/board/state");
    EXPECT_EQ(read("/board/state"), "old");
    EXPECT_FALSE(std::filesystem::exists(root + "/board/~state.tmp"));

    // The old file moved away in between: the new one takes the empty place.
    ASSERT_TRUE(fs.PrepareReplacement("/board/state", "new"));
    ASSERT_TRUE(fs.RenameFile("/board/state", "/board/state.bad"));
    EXPECT_TRUE(fs.CommitReplacement("/board/state"));
    EXPECT_EQ(read("/board/state"), "new");
    EXPECT_EQ(read("/board/state.bad"), "old");
    EXPECT_FALSE(std::filesystem::exists(root + "/board/~state.tmp"));

    // A commit that cannot rename removes the prepared file and leaves the place as it was.
    ASSERT_TRUE(fs.PrepareReplacement("/board/state", "lost"));
    fs.SetWriteProtected(true);
    errno = 0;
    EXPECT_FALSE(fs.CommitReplacement("/board/state"));
    EXPECT_EQ(errno, EROFS);
    fs.SetWriteProtected(false);
    EXPECT_EQ(read("/board/state"), "new");
    EXPECT_FALSE(std::filesystem::exists(root + "/board/~state.tmp"));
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

// A look tells nothing there only where the host says so (no entry, or a file where a folder of the path belongs);
// a look that fails otherwise cannot tell, with the reason, and so does every look while the knob of a host that
// cannot answer is set.
TEST(FileSystemTest, ALookThatFailsCannotTell) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    ASSERT_TRUE(fs.ReplaceFile("/plain", "x"));
    ASSERT_TRUE(fs.MakeDirectories("/folder"));
    ASSERT_EQ(::symlink("plain", (root + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (root + "/loop").c_str()), 0);
    using Found = platform::NameLook::Found;
    const struct {
        std::string path;
        Found found;
        int error;
    } cases[] = {
        {"/plain", Found::PlainFile, 0},
        {"/folder", Found::Other, 0},
        {"/link", Found::Other, 0},
        {"/missing", Found::Nothing, 0},
        {"/plain/below", Found::Nothing, 0},
        {"/loop/below", Found::CannotTell, ELOOP},
        {"/" + std::string(300, 'n'), Found::CannotTell, ENAMETOOLONG},
        {"/../plain", Found::CannotTell, EINVAL},
    };
    for (const auto& c : cases) {
        const platform::NameLook look = fs.Look(c.path);
        EXPECT_EQ(look.found, c.found) << c.path;
        EXPECT_EQ(look.error, c.error) << c.path;
    }
    for (const int error : {ENOMEM, EIO}) {
        fs.SetLookFailure(error);
        for (const char* path : {"/plain", "/missing"}) {
            const platform::NameLook look = fs.Look(path);
            EXPECT_EQ(look.found, Found::CannotTell) << path;
            EXPECT_EQ(look.error, error) << path;
        }
    }
    fs.SetLookFailure(0);
    EXPECT_EQ(fs.Look("/plain").found, Found::PlainFile);
    std::filesystem::remove_all(root);
}

TEST(FileSystemTest, ReadPartTakesThePiecesOfAFileInOrder) {
    char tmpl[] = "/tmp/fstest-XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem fs(root);
    std::string whole;
    for (int i = 0; i < 10000; ++i) {
        whole.push_back(static_cast<char>(i * 7));
    }
    ASSERT_TRUE(fs.ReplaceFile("/data", whole));
    const struct {
        uint64_t offset;
        size_t max;
        std::string expected;
    } cases[] = {
        {0, 5, whole.substr(0, 5)},
        {4095, 4098, whole.substr(4095, 4098)},  // across the reader's own pieces
        {9990, 100, whole.substr(9990)},         // short at the end
        {10000, 100, ""},
        {20000, 100, ""},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_TRUE(fs.ReadPart("/data", c.offset, c.max, text)) << c.offset;
        EXPECT_EQ(text, c.expected) << c.offset << " " << c.max;
    }
    std::string text = "kept";
    errno = 0;
    EXPECT_FALSE(fs.ReadPart("/missing", 0, 10, text));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(text, "kept");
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

// A power cut or a kill during a save leaves the old file or the new one, never a torn one: a child saves
// three files in a loop, each time whole with a version of its own length, and is killed with SIGKILL after
// a random number of its saves (taken from a pipe, so the point depends on no clock); each file then reads as
// one whole version.
TEST(FileSystemTest, AKillDuringReplacementsLeavesEveryFileWhole) {
    char tmpl[] = "/tmp/fskill-XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    platform::DirectoryFileSystem card(root);
    ASSERT_TRUE(card.MakeDirectories("/mnt/mmc/Archs"));
    const std::vector<std::string> paths = {"/mnt/mmc/Archs/1.ini", "/mnt/mmc/Archs/3.ini", "/mnt/mmc/Archs/2.ini"};
    // Version v: a header naming it, then v * 997 bytes of its letter, then an end line.
    const auto version = [](unsigned v) {
        return "[V]\nN=" + std::to_string(v) + "\n" + std::string(v % 7 * 997 + 13, static_cast<char>('a' + v % 26)) +
               "\nEND\n";
    };
    std::srand(86);
    for (int round = 0; round < 40; ++round) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            for (unsigned v = static_cast<unsigned>(round) * 1000;; ++v) {
                for (const std::string& path : paths) {
                    if (!card.ReplaceFile(path, version(v))) {
                        ::_exit(2);
                    }
                }
                const char tick = 1;
                if (::write(progress[1], &tick, 1) != 1) {
                    ::_exit(3);
                }
            }
        }
        ::close(progress[1]);
        const int saves = std::rand() % 4;
        for (int i = 0; i < saves; ++i) {
            char tick = 0;
            ASSERT_EQ(::read(progress[0], &tick, 1), 1);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        ::close(progress[0]);
        for (const std::string& path : paths) {
            std::string content;
            if (!card.ReadFile(path, content)) {
                EXPECT_EQ(round, 0) << path << " vanished";  // the very first save may not have landed
                continue;
            }
            const size_t number = content.find("N=");
            ASSERT_NE(number, std::string::npos) << path << " torn: " << content.substr(0, 40);
            const unsigned v = static_cast<unsigned>(std::stoul(content.substr(number + 2)));
            EXPECT_EQ(content, version(v)) << path << " torn in round " << round;
        }
    }
    std::filesystem::remove_all(root);
}
