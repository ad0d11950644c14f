/*
 * Checks how CLog opens its two logs, Action.log and Bus.log in /mnt/mmc/Logs, through a
 * DirectoryFileSystem rooted in a scratch folder under /tmp, and what it prints to a captured
 * console. Each log is seen through a descriptor, which is -1 when not open, and a FILE pointer,
 * which is null when not open. The fixture hands the log its file system before any test opens the
 * logs. Each test gets a fresh folder that TearDown removes.
 */
#include "services/Log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place and creates the folder; unit paths such as
    // /mnt/mmc/Logs then live under it.
    void SetUp() override {
        char tmpl[] = "/tmp/logtest-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        log.SetFileSystem(*files);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Answers -1 when stat fails, so a missing file is not read as an empty one.
    off_t SizeOf(const std::string& unitPath) {
        struct stat st {};
        return ::stat((root + unitPath).c_str(), &st) == 0 ? st.st_size : -1;
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    CLog log;
};

}  // namespace

TEST_F(LogTest, WithoutLogsFolderNothingOpensAndNothingIsPrinted) {
    log.OpenLogFiles();
    EXPECT_EQ(log.GetActionLogHandle(), -1);
    EXPECT_EQ(log.GetBusLogHandle(), -1);
    EXPECT_EQ(log.GetActionLogFile(), nullptr);
    EXPECT_EQ(log.GetBusLogFile(), nullptr);
    EXPECT_EQ(console.Text(), "");
    log.CloseEventsLogFile();  // nothing open: nothing to do
}

TEST_F(LogTest, CreatesBothFilesEmptyAndKeepsThemEmpty) {
    ASSERT_TRUE(files->MakeDirectories("/mnt/mmc/Logs"));
    {
        // A log left over from an earlier run is truncated.
        FILE* old = std::fopen((root + "/mnt/mmc/Logs/Action.log").c_str(), "w");
        std::fputs("old", old);
        std::fclose(old);
    }
    // Both logs open in order, Action before Bus, each first as a descriptor and then as a FILE,
    // as the expected console lines show.
    log.OpenLogFiles();
    EXPECT_NE(log.GetActionLogHandle(), -1);
    EXPECT_NE(log.GetBusLogFile(), nullptr);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"OpenEventsLogHandle: opened", "OpenEventsLogFile: opened",
                                                        "OpenBusLogHandle: opened", "OpenBusLogFile: opened"}));
    log.AddEvent("GlobalTime 1");
    log.AddBusEvent("trace");
    log.CloseEventsLogFile();
    EXPECT_EQ(log.GetActionLogFile(), nullptr);
    EXPECT_EQ(log.GetActionLogHandle(), -1);
    log.CloseEventsLogFile();  // a second close touches no descriptor
    // The stale text was truncated and neither added line reached the disk, so both files are zero
    // bytes.
    EXPECT_EQ(SizeOf("/mnt/mmc/Logs/Action.log"), 0);
    EXPECT_EQ(SizeOf("/mnt/mmc/Logs/Bus.log"), 0);

    struct stat st {};
    ASSERT_EQ(::stat((root + "/mnt/mmc/Logs/Bus.log").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0600, 0u);  // never created with mode 0
}

// Something that is no plain file in a log's place is never opened (a pipe would hold the start-up until
// someone read it, or take the log's lines), and the console says that log is not kept; the other log opens.
TEST_F(LogTest, OnlyAPlainFileIsOpenedAsALog) {
    enum class InPlace { PipeWithoutReader, PipeWithReader, Folder };
    const struct {
        const char* what;
        InPlace thing;
        const char* unitPath;
    } cases[] = {
        {"pipe nobody reads", InPlace::PipeWithoutReader, CLog::kActionLogPath},
        {"pipe with a reader", InPlace::PipeWithReader, CLog::kBusLogPath},
        {"folder", InPlace::Folder, CLog::kActionLogPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass starts from a fresh Logs folder, so the previous pass's pipe or folder is
        // gone.
        std::filesystem::remove_all(root + "/mnt/mmc/Logs");
        ASSERT_TRUE(files->MakeDirectories("/mnt/mmc/Logs"));
        const std::string host = root + c.unitPath;
        int reader = -1;
        if (c.thing == InPlace::Folder) {
            ASSERT_TRUE(files->MakeDirectories(c.unitPath));
        } else {
            ASSERT_EQ(::mkfifo(host.c_str(), 0664), 0);
            if (c.thing == InPlace::PipeWithReader) {
                // O_NONBLOCK lets the reading end of the pipe open without waiting for a writer.
                reader = ::open(host.c_str(), O_RDONLY | O_NONBLOCK);
                ASSERT_NE(reader, -1);
            }
        }
        console.Take();
        log.SetFileSystem(*files);
        log.OpenLogFiles();
        // Only the log whose place holds the odd thing must stay closed; the other log must still
        // get a descriptor.
        const bool action = std::string(c.unitPath) == CLog::kActionLogPath;
        EXPECT_EQ(action ? log.GetActionLogHandle() : log.GetBusLogHandle(), -1);
        EXPECT_EQ(action ? log.GetActionLogFile() : log.GetBusLogFile(), nullptr);
        EXPECT_NE(action ? log.GetBusLogHandle() : log.GetActionLogHandle(), -1);
        EXPECT_TRUE(console.Contains(std::string(c.unitPath) + " is no plain file: the log is not kept\n"));
        // Closes both logs before the pipe's reader is closed and the folder is rebuilt for the
        // next pass.
        log.Close();
        if (reader != -1) {
            ::close(reader);
        }
    }
}

// The mark starts at 0, and a later set replaces an earlier one.
TEST_F(LogTest, ThreadMarkKeepsTheLastCode) {
    EXPECT_EQ(log.GetThreadMark(), 0);
    log.SetThreadMark(8);
    log.SetThreadMark(3);
    EXPECT_EQ(log.GetThreadMark(), 3);
}
