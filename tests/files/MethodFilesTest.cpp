#include "files/MethodFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/Panel.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"

namespace {

class MethodFilesTest : public ::testing::Test {
protected:
    MethodFilesTest() {
        char tmpl[] = "/tmp/methodfiles-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
    }
    ~MethodFilesTest() override { std::filesystem::remove_all(root); }

    std::string MethodPath(const std::string& name) const { return root + kMethodsDir + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(root + kMethodsDir);
        std::ofstream(MethodPath(name)) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(MethodPath(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
};

}  // namespace

TEST_F(MethodFilesTest, CurrentMethodFileKeepsOnlyItsHeader) {
    Write("newMtd.ini", "[METHOD]\nName=old\n\n[CHANNEL]\nAnalysisTime=5\n");
    CPanel panel;
    panel.SetFileSystem(*files);
    panel.CleanCurrMethodFile();
    EXPECT_EQ(Read("newMtd.ini"), "[METHOD]\nName=newMtd.ini\n\n");
    EXPECT_EQ(console.Text(), "RUN: CleanMethodFile\nCleanMethodFile: Finished\n");
}

TEST_F(MethodFilesTest, MissingFileIsNotCreatedAndNamesStayInTheDirectory) {
    CleanMethodFile(*files, "1");
    EXPECT_TRUE(console.Contains("1\nОшибка при открытии каталога /mnt/mmc/Methods/\n"));

    Write("2", "x");
    Write("../outside", "keep");
    console.Clear();
    for (const char* name : {"1", "../outside", "", ".."}) {
        CleanMethodFile(*files, name);
    }
    EXPECT_FALSE(std::filesystem::exists(MethodPath("1")));
    EXPECT_EQ(Read("../outside"), "keep");
    EXPECT_EQ(console.Lines().size(), 8u);
    EXPECT_EQ(console.Lines()[1], "int file_handle: File not opened");
}
