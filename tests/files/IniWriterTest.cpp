#include "files/IniWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimFileSystem.h"
#include "services/UnreadStateFiles.h"

namespace {

constexpr const char* kWriterDir = "/mnt/mmc/SETTINGS";
constexpr const char* kWriterFile = "/mnt/mmc/SETTINGS/1.ini";

class IniWriterFileTest : public ::testing::Test {
protected:
    IniWriterFileTest() {
        char tmpl[] = "/tmp/iniwriter-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
    }
    ~IniWriterFileTest() override { std::filesystem::remove_all(root); }

    std::string Read() const {
        std::ifstream in(root + kWriterFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Write(const std::string& text) const {
        return WriteIniFile(*files, panel, kWriterDir, kWriterFile, text, "Settings not saved");
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    CPanel panel;
};

// Lets a write run into the file size limit: the write stops short (EFBIG) instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST(IniWriterTest, SectionsKeysAndNumbersTakeTheSharedShape) {
    IniWriter w;
    w.Section("SETTINGS");
    w.Key("Language", "rus.ini");
    w.Number("Offset", -5);
    w.Unsigned("Serial", 4000000000u);
    w.Key("Name", "a\nb\tc");  // a control byte cannot start a line of its own
    w.End();
    EXPECT_EQ(w.Text(), "[SETTINGS]\nLanguage=rus.ini\nOffset=-5\nSerial=4000000000\nName=a b c\n\n");
}

TEST(IniWriterTest, LongNameStaysOneLineCutAtACharacterBoundary) {
    // 71 two-byte letters and a key at the end: 150 bytes, cut inside the 47th letter.
    std::string name;
    for (int i = 0; i < 71; ++i) {
        name += "Я";
    }
    name += "UseDAC=1";
    ASSERT_EQ(name.size(), 150u);
    IniWriter w;
    w.Section("METHOD");
    w.Key("Name", name);
    w.End();

    std::string value;
    int keyLines = 0;
    for (std::string_view line : IniSplitLines(w.Text())) {
        EXPECT_LE(line.size(), kIniWrittenLineMax + 1) << line;  // with its line feed
        std::string_view key;
        std::string_view v;
        if (IniParseKeyValue(line, key, v)) {
            ++keyLines;
            EXPECT_EQ(key, "Name");
            value = v;
        }
    }
    EXPECT_EQ(keyLines, 1);
    EXPECT_EQ(value.size(), 92u);
    EXPECT_EQ(name.rfind(value, 0), 0u);
    EXPECT_EQ(Utf8PrefixLength(value, value.size()), value.size());
}

TEST_F(IniWriterFileTest, WritesTheWholeFileAndMakesItsDirectory) {
    EXPECT_TRUE(Write("[A]\nK=1\n\n"));
    EXPECT_EQ(Read(), "[A]\nK=1\n\n");
}

TEST_F(IniWriterFileTest, FailedWriteLeavesTheOldFileWholeAndAnswersFalse) {
    ASSERT_TRUE(Write("[A]\nK=old\n\n"));
    const std::string longer = "[A]\nK=" + std::string(4096, 'n') + "\n\n";
    {
        // The temporary file takes 1 KiB and no more: the replacement breaks off in the middle.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(Write(longer));
    }
    EXPECT_EQ(Read(), "[A]\nK=old\n\n");
    EXPECT_TRUE(console.Contains("Settings not saved\n"));

    files->SetWriteProtected(true);
    EXPECT_FALSE(Write(longer));
    EXPECT_EQ(Read(), "[A]\nK=old\n\n");
    files->SetWriteProtected(false);

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root + kWriterDir)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // no temporary file is left beside it
}

TEST_F(IniWriterFileTest, CompleteWriteAnswersFalseWhileTheCardReportsAnError) {
    panel.Status().SetSDCardError();
    EXPECT_FALSE(Write("[A]\nK=2\n\n"));
    EXPECT_EQ(Read(), "[A]\nK=2\n\n");
}

TEST_F(IniWriterFileTest, DirectoryThatCannotBeMadeIsSaid) {
    std::filesystem::create_directories(root + "/mnt/mmc");
    std::ofstream(root + kWriterDir) << "a file where the folder belongs";
    EXPECT_FALSE(Write("[A]\nK=1\n\n"));
    EXPECT_TRUE(console.Contains("DIR not created\n"));
}

// A save that fails says on the console why, after the writer's own line: a full card, a write-protected one,
// a write cut short, a folder in the file's place or a file in the folder's.
TEST_F(IniWriterFileTest, AFailedWriteSaysWhy) {
    platform::sim::SimFileSystem card(root);
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<void()> after;
        const char* said;
    } cases[] = {
        {"full", [&] { card.SetFreeSpace(0); }, [&] { card.SetFreeSpace(-1); },
         "Settings not saved\nCannot write /mnt/mmc/SETTINGS/1.ini: No space left on device\n"},
        {"write-protected", [&] { card.SetWriteProtected(true); }, [&] { card.SetWriteProtected(false); },
         "Settings not saved\nCannot write /mnt/mmc/SETTINGS/1.ini: Read-only file system\n"},
        {"folder", [&] { std::filesystem::create_directories(root + kWriterFile); },
         [&] { std::filesystem::remove_all(root + kWriterFile); },
         "Settings not saved\nCannot write /mnt/mmc/SETTINGS/1.ini: Is a directory\n"},
        {"file in the folder's place",
         [&] {
             std::filesystem::remove_all(root + kWriterDir);
             std::ofstream(root + kWriterDir) << "x";
         },
         [&] { std::filesystem::remove(root + kWriterDir); },
         "DIR not created\nCannot write /mnt/mmc/SETTINGS: Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.Clear();
        c.before();
        EXPECT_FALSE(WriteIniFile(card, panel, kWriterDir, kWriterFile, "[A]\nK=1\n\n", "Settings not saved"));
        EXPECT_TRUE(console.Contains(c.said)) << console.Text();
        c.after();
    }
    {
        FileSizeLimit limit(1024);
        console.Clear();
        EXPECT_FALSE(Write("[A]\nK=" + std::string(4096, 'n') + "\n\n"));
    }
    EXPECT_TRUE(console.Contains("Settings not saved\nCannot write /mnt/mmc/SETTINGS/1.ini: File too large\n"));
}

namespace {

// A card that fails at the moment a save's prepared file is to take a place its old file has left: it refuses
// that rename and, where `staysFailed`, every change after it.
class CardFailingAtTheCommit : public platform::sim::SimFileSystem {
public:
    using SimFileSystem::SimFileSystem;
    bool staysFailed = false;

protected:
    int WriteRefusal() const override {
        if (failed_ && staysFailed) {
            return EIO;
        }
        if (!std::filesystem::exists(Root() + kWriterFile) &&
            std::filesystem::exists(Root() + std::string(kWriterDir) + "/~1.tmp")) {
            failed_ = true;
            return EIO;
        }
        return SimFileSystem::WriteRefusal();
    }

private:
    mutable bool failed_ = false;
};

}  // namespace

// The file the unit left unread has gone aside and the new one cannot take its place: it goes back, still marked,
// and nothing is said to be kept. Where it cannot go back either, it is said to be kept where it is, and unmarked:
// the next start names it as a file set aside.
TEST_F(IniWriterFileTest, AFileLeftUnreadGoesBackWhereTheNewOneCannotTakeItsPlace) {
    for (const bool staysFailed : {false, true}) {
        SCOPED_TRACE(staysFailed ? "the card refuses every change after" : "the card fails once");
        CardFailingAtTheCommit card(root);
        card.staysFailed = staysFailed;
        ASSERT_TRUE(card.MakeDirectories(kWriterDir));
        std::ofstream(root + kWriterFile) << "[A]\nK=user\n\n";
        UnreadStateFiles unread;
        unread.Mark(kWriterFile);
        console.Clear();

        EXPECT_EQ(WriteIniText(card, kWriterDir, kWriterFile, "[A]\nK=1\n\n", "Settings not saved", 0664, &unread),
                  EIO);
        EXPECT_TRUE(console.Contains("Settings not saved\nCannot write /mnt/mmc/SETTINGS/1.ini: Input/output error\n"))
            << console.Text();
        EXPECT_FALSE(std::filesystem::exists(root + kWriterDir + "/~1.tmp"));
        const std::string aside = std::string(kWriterDir) + "/1.bad";
        if (!staysFailed) {
            EXPECT_EQ(Read(), "[A]\nK=user\n\n");
            EXPECT_FALSE(std::filesystem::exists(root + aside));
            EXPECT_TRUE(unread.IsMarked(kWriterFile));
            EXPECT_FALSE(console.Contains("kept")) << console.Text();
        } else {
            EXPECT_FALSE(std::filesystem::exists(root + kWriterFile));
            std::ifstream in(root + aside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                      "[A]\nK=user\n\n");
            EXPECT_FALSE(unread.IsMarked(kWriterFile));
            EXPECT_TRUE(console.Contains("/mnt/mmc/SETTINGS/1.ini, which the unit could not read, is kept as " + aside +
                                         ": the save wrote nothing in its place\n"))
                << console.Text();
        }
        std::filesystem::remove(root + kWriterFile);
        std::filesystem::remove(root + aside);
    }
}
