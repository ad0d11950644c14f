#include "files/IniWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// A card that, where `failsAtTheCommit`, fails at the moment a save's prepared file is to take a place its old
// file has left: it refuses that rename and, where `staysFailed`, every change after it.
class CardFailingAtTheCommit : public platform::sim::SimFileSystem {
public:
    using SimFileSystem::SimFileSystem;
    bool failsAtTheCommit = true;
    bool staysFailed = false;
    bool Failed() const { return failed_; }

protected:
    int WriteRefusal() const override {
        if (failed_ && staysFailed) {
            return EIO;
        }
        if (failsAtTheCommit && !std::filesystem::exists(Root() + kWriterFile) &&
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

// The file the unit left unread has gone aside and the save's commit fails. Where the new file did not take the
// place, the file goes back, still marked, and nothing is said to be kept; where it cannot go back either, it is
// said to be kept where it is, and unmarked: the next start names it as a file set aside. A look that cannot tell
// (the host short of memory) never has it go back over the new file, nor takes the mark off a file that may be
// back in its place: where the move back landed but its folder's sync failed, it is back, still marked, and not
// said to be kept; where the commit's rename landed but its folder's sync failed, it stays aside, said to be kept,
// beside the new file.
TEST_F(IniWriterFileTest, AFileLeftUnreadGoesBackWhereTheNewOneCannotTakeItsPlace) {
    const std::string user = "[A]\nK=user\n\n";
    const std::string own = "[A]\nK=1\n\n";
    const std::string aside = std::string(kWriterDir) + "/1.bad";
    // The host runs short of descriptors and memory at the sync after the failed commit: the move back's.
    const auto shortOnceCommitFailed = [](CardFailingAtTheCommit& card) {
        card.SetSyncHook([&card] {
            if (card.Failed()) {
                card.SetOpenFailure(EMFILE);
                card.SetLookFailure(ENOMEM);
            }
        });
    };
    // The commit's rename has landed once the new file is in the place with the user's beside it.
    const auto shortOnceCommitLanded = [this, aside](CardFailingAtTheCommit& card) {
        card.SetSyncHook([this, &card, aside] {
            if (std::filesystem::exists(root + kWriterFile) && std::filesystem::exists(root + aside)) {
                card.SetOpenFailure(EMFILE);
                card.SetLookFailure(ENOMEM);
            }
        });
    };
    const struct {
        const char* what;
        bool commitFails;
        bool staysFailed;
        std::function<void(CardFailingAtTheCommit&)> arrange;
        int error;
        // What the place and the name kept aside hold after (empty: nothing), and whether the file stays marked.
        std::string inPlace;
        std::string keptAside;
        bool marked;
        std::string said;
    } cases[] = {
        {"the card fails once", true, false, nullptr, EIO, user, "", true, ""},
        {"the card refuses every change after", true, true, nullptr, EIO, "", user, false,
         "/mnt/mmc/SETTINGS/1.ini, which the unit could not read, is kept as " + aside +
             ": the save wrote nothing in its place\n"},
        {"the move back lands, then its folder's sync and every look fail", true, false, shortOnceCommitFailed, EIO,
         user, "", true,
         "/mnt/mmc/SETTINGS/1.ini, which the unit could not read, is back in its place or kept as " + aside +
             ": the unit cannot tell which (Cannot allocate memory)\n"},
        {"the commit lands, then its folder's sync and every look fail", false, false, shortOnceCommitLanded, EMFILE,
         own, user, true,
         "/mnt/mmc/SETTINGS/1.ini, which the unit could not read, is kept as " + aside +
             ": the save cannot tell whether its new file is in place (Cannot allocate memory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CardFailingAtTheCommit card(root);
        card.failsAtTheCommit = c.commitFails;
        card.staysFailed = c.staysFailed;
        if (c.arrange) {
            c.arrange(card);
        }
        ASSERT_TRUE(card.MakeDirectories(kWriterDir));
        std::ofstream(root + kWriterFile) << user;
        UnreadStateFiles unread;
        unread.Mark(kWriterFile);
        console.Clear();

        EXPECT_EQ(WriteIniText(card, kWriterDir, kWriterFile, own, "Settings not saved", 0664, &unread), c.error);
        card.SetSyncHook(nullptr);
        card.SetOpenFailure(0);
        card.SetLookFailure(0);
        EXPECT_TRUE(console.Contains("Settings not saved\nCannot write /mnt/mmc/SETTINGS/1.ini: " +
                                     std::string(std::strerror(c.error)) + "\n"))
            << console.Text();
        EXPECT_FALSE(std::filesystem::exists(root + kWriterDir + "/~1.tmp"));
        const auto text = [&](const std::string& unitPath) {
            std::ifstream in(root + unitPath);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(std::filesystem::exists(root + kWriterFile), !c.inPlace.empty());
        EXPECT_EQ(text(kWriterFile), c.inPlace);
        EXPECT_EQ(std::filesystem::exists(root + aside), !c.keptAside.empty());
        EXPECT_EQ(text(aside), c.keptAside);
        EXPECT_EQ(unread.IsMarked(kWriterFile), c.marked);
        if (c.said.empty()) {
            EXPECT_FALSE(console.Contains("kept")) << console.Text();
        } else {
            EXPECT_TRUE(console.Contains(c.said)) << console.Text();
        }
        std::filesystem::remove(root + kWriterFile);
        std::filesystem::remove(root + aside);
    }
}
