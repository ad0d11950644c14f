#include "services/Log.h"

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
    void SetUp() override {
        char tmpl[] = "/tmp/logtest-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        log.SetFileSystem(*files);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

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
    EXPECT_EQ(SizeOf("/mnt/mmc/Logs/Action.log"), 0);
    EXPECT_EQ(SizeOf("/mnt/mmc/Logs/Bus.log"), 0);

    struct stat st {};
    ASSERT_EQ(::stat((root + "/mnt/mmc/Logs/Bus.log").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0600, 0u);  // never created with mode 0
}

TEST_F(LogTest, ThreadMarkKeepsTheLastCode) {
    EXPECT_EQ(log.GetThreadMark(), 0);
    log.SetThreadMark(8);
    log.SetThreadMark(3);
    EXPECT_EQ(log.GetThreadMark(), 3);
}
