// The architecture and configuration files when they are on the card but hold nothing the unit can read (empty,
// random bytes, no read permission): the unit keeps its defaults, says which file and why, lists it for the
// panel and sets the file aside as "1.bad" before any save can replace it; each read after says so again until a
// save writes a new file. A read the host is too short of resources to serve is said and listed the same way, but
// the file stays in its place until a save, which keeps it aside first. A file not there yet (a new card) or a
// folder in its place is no such fault.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "control/PanelRig.h"
#include "files/ArchitectureFile.h"
#include "files/ConfigFile.h"
#include "files/StartupFiles.h"
#include "model/Element.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/sim/SimThreads.h"

namespace unreadable_state_file_test {
namespace {

enum class Content { Empty, Random, NoPermission };

struct StateFile {
    const char* what;
    const char* path;
    const char* aside;
    // A file the user saved, which the read must not lose.
    const char* userText;
};

const StateFile kArch = {"architecture", "/mnt/mmc/Archs/1.ini", "/mnt/mmc/Archs/1.bad",
                         "[ARCH]\nName=1.ini\n\n[CHROM]\nDataSaveEnable=1\nTransPower=570\n\n"};
const StateFile kConfig = {"configuration", "/mnt/mmc/CONFIGS/1.ini", "/mnt/mmc/CONFIGS/1.bad",
                           "[CONFIG]\nName=1.ini\n\n[INPORT]\nNumber=0\n\n"};

class UnreadableStateFileTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        panel.Wiring().fileSystem = files.get();
        for (const char* dir : {"/mnt/mmc/Archs", "/mnt/mmc/CONFIGS"}) {
            ASSERT_TRUE(files->MakeDirectories(dir));
            // Open to the unprivileged reader of the no-permission case, which sets the file aside there.
            std::filesystem::permissions(Host(dir), std::filesystem::perms::all);
        }
    }

    std::string Host(const std::string& unitPath) const { return root.string() + unitPath; }
    bool Exists(const std::string& unitPath) const { return std::filesystem::exists(Host(unitPath)); }
    std::string HostText(const std::string& unitPath) const {
        std::ifstream in(Host(unitPath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Place(const std::string& unitPath, const std::string& bytes) const {
        std::ofstream(Host(unitPath), std::ios::binary | std::ios::trunc) << bytes;
    }

    bool Read(const StateFile& file) {
        return &file == &kArch ? ReadArchitecture(*files, chrom, panel, 0) : ReadConfig(*files, chrom, panel, 0, 1);
    }
    // The read a board that reports late makes, on the card's worker.
    void ReadForLateBoard(const StateFile& file) {
        if (&file == &kArch) {
            ReadArchitectureFileOffLock(panel, 0x201);
        } else {
            ReadConfigFileOffLock(panel, 0x201, 0);
        }
    }
    bool Save(const StateFile& file) {
        return &file == &kArch ? SaveArchitecture(*files, panel) : SaveConfig(*files, &chrom, panel);
    }
    // The save command of the file ("SA", "SC") from `source`, on the card's worker as the running unit does it;
    // its result byte.
    uint8_t SaveByCommand(const StateFile& file, uint16_t source) {
        constexpr uint32_t kSaveConfig = 8;
        constexpr uint32_t kSaveArch = 12;
        EXPECT_TRUE(panel.GetFileWriter().Start(workerClock, workerThreads, mainMutex));
        {
            std::lock_guard<platform::Mutex> model(mainMutex);
            panel.Status().SetCommandResult(2);
            panel.RunCommand(TYPE_NULL, 0, &file == &kArch ? kSaveArch : kSaveConfig, 0, source);
        }
        panel.GetFileWriter().Stop();
        return panel.Status().GetCommandResult();
    }

    // Runs `body` as a user the file's permissions hold back: root reads any file, so a root test runs it in a
    // child without privileges and fails when the child met a failure.
    static void WithoutPrivileges(const std::function<void()>& body) {
        if (::geteuid() != 0) {
            body();
            return;
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(3);
            }
            body();
            std::fflush(stdout);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 3: the privileges could not be dropped; 1: a failure, printed by the child.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    platform::SteadyClock workerClock;
    platform::sim::SimThreads workerThreads;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
};

std::string RandomBytes() {
    std::mt19937 random(92);
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes.push_back(static_cast<char>(random() & 0xFF));
    }
    return bytes;
}

}  // namespace

TEST_F(UnreadableStateFileTest, AFileThatCannotBeReadIsSaidListedAndKeptAsideBeforeASaveReplacesIt) {
    const struct {
        Content content;
        const char* reason;
    } contents[] = {
        {Content::Empty, "empty"},
        {Content::Random, "no section of its own"},
        {Content::NoPermission, "Permission denied"},
    };
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const auto& c : contents) {
            SCOPED_TRACE(std::string(file->what) + ", " + c.reason);
            const std::string bytes = c.content == Content::Empty    ? std::string()
                                      : c.content == Content::Random ? RandomBytes()
                                                                     : std::string(file->userText);
            Place(file->path, bytes);
            // One set aside at an earlier start: the newest unreadable file is the one kept.
            Place(file->aside, "older\n");
            if (c.content == Content::NoPermission) {
                std::filesystem::permissions(Host(file->path), std::filesystem::perms::none);
            }
            console.Take();
            const auto readAndSave = [&] {
                EXPECT_FALSE(Read(*file));
                EXPECT_TRUE(console.Contains(std::string(file->path) + " cannot be read (" + c.reason +
                                             "): the unit runs on its defaults; the file is kept as " + file->aside +
                                             "\n"))
                    << console.Text();
                EXPECT_FALSE(Exists(file->path));
                EXPECT_EQ(panel.Status().TakeUnreadableFiles(), std::vector<std::string>{file->path});
                // The defaults stay: nothing of the user's file is taken from one that could not be read.
                EXPECT_EQ(chrom.GetDataSaveEnable(), 0);
                EXPECT_EQ(chrom.GetInPortsCount(), 0);
                // The save writes what the unit runs on, beside the file set aside.
                EXPECT_TRUE(Save(*file));
                EXPECT_TRUE(Exists(file->path));
            };
            if (c.content == Content::NoPermission) {
                WithoutPrivileges(readAndSave);
            } else {
                readAndSave();
            }
            // The user's file is there as it was.
            std::filesystem::permissions(Host(file->aside), std::filesystem::perms::owner_all);
            EXPECT_EQ(HostText(file->aside), bytes);
            std::filesystem::remove(Host(file->path));
            std::filesystem::remove(Host(file->aside));
        }
    }
}

TEST_F(UnreadableStateFileTest, AFileNotThereYetOrAFolderInItsPlaceIsNoFault) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const bool folder : {false, true}) {
            SCOPED_TRACE(std::string(file->what) + (folder ? ", folder" : ", not there"));
            if (folder) {
                std::filesystem::create_directories(Host(file->path) + "/inner");
            }
            console.Take();
            EXPECT_FALSE(Read(*file));
            EXPECT_FALSE(console.Contains("cannot be read"));
            EXPECT_FALSE(Exists(file->aside));
            EXPECT_TRUE(panel.Status().TakeUnreadableFiles().empty());
            std::filesystem::remove_all(Host(file->path));
        }
    }
}

// A file set aside is no longer in its place at the next read, at a start or for a late board: that read names it
// as the first did, without renaming anything, until a save writes a new file.
TEST_F(UnreadableStateFileTest, AFileSetAsideIsNamedAtEachReadUntilASaveWritesANewOne) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const bool lateBoard : {false, true}) {
            SCOPED_TRACE(std::string(file->what) + (lateBoard ? ", late board" : ", start"));
            // `applied`: what a start's read answers.
            const auto readAgain = [&](bool applied) {
                if (lateBoard) {
                    ReadForLateBoard(*file);
                } else {
                    EXPECT_EQ(Read(*file), applied);
                }
            };
            Place(file->path, RandomBytes());
            EXPECT_FALSE(Read(*file));
            ASSERT_TRUE(Exists(file->aside));
            panel.Status().TakeUnreadableFiles();
            console.Take();

            readAgain(false);
            EXPECT_TRUE(console.Contains(std::string(file->path) +
                                         " was set aside earlier as unreadable and is kept as " + file->aside +
                                         ": the unit runs on its defaults\n"))
                << console.Text();
            EXPECT_EQ(panel.Status().TakeUnreadableFiles(), std::vector<std::string>{file->path});
            EXPECT_EQ(HostText(file->aside), RandomBytes());
            EXPECT_FALSE(Exists(file->path));
            EXPECT_EQ(chrom.GetDataSaveEnable(), 0);

            // A save writes a new file: the one set aside is history, and reads say nothing of it.
            ASSERT_TRUE(Save(*file));
            console.Take();
            readAgain(true);
            EXPECT_FALSE(console.Contains(file->aside)) << console.Text();
            EXPECT_TRUE(panel.Status().TakeUnreadableFiles().empty());
            EXPECT_EQ(HostText(file->aside), RandomBytes());
            std::filesystem::remove(Host(file->path));
            std::filesystem::remove(Host(file->aside));
        }
    }
}

// A read that fails for the host's want of descriptors or memory is no fault of the file: it is said and listed,
// the unit runs on its defaults, and the file stays in its place for the next read to take.
TEST_F(UnreadableStateFileTest, AReadTheHostIsTooShortToServeLeavesTheFileInItsPlace) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const int error : {EMFILE, ENFILE, ENOMEM}) {
            SCOPED_TRACE(std::string(file->what) + ", " + std::strerror(error));
            Place(file->path, file->userText);
            console.Take();
            files->SetOpenFailure(error);
            EXPECT_FALSE(Read(*file));
            files->SetOpenFailure(0);
            EXPECT_TRUE(console.Contains(std::string(file->path) +
                                         " cannot be read for want of the host's resources (" + std::strerror(error) +
                                         "): the unit runs on its defaults; the file stays where it is\n"))
                << console.Text();
            EXPECT_EQ(panel.Status().TakeUnreadableFiles(), std::vector<std::string>{file->path});
            EXPECT_EQ(chrom.GetDataSaveEnable(), 0);
            EXPECT_EQ(HostText(file->path), file->userText);
            EXPECT_FALSE(Exists(file->aside));

            EXPECT_TRUE(Read(*file));
            if (file == &kArch) {
                EXPECT_EQ(chrom.GetDataSaveEnable(), 1);
                chrom.SetDataSaveEnable(0);
            }
            std::filesystem::remove(Host(file->path));
        }
    }
}

// A file the host could not read stays in its place, and the unit runs without what it holds: the first save, by
// any road, keeps the user's file as "1.bad" before it writes what the unit runs on, and says so; a later save
// leaves "1.bad" alone. Whichever read it was: the start's, a late board's, or the configuration's re-read for an
// accessory, a valve or a heated element.
TEST_F(UnreadableStateFileTest, ASaveKeepsAFileTheHostCouldNotReadAsideBeforeItWrites) {
    struct Reading {
        const StateFile* file;
        const char* what;
        std::function<void()> read;
    };
    const Reading readings[] = {
        {&kArch, "the start's read", [this] { EXPECT_FALSE(Read(kArch)); }},
        {&kArch, "a late board's read", [this] { ReadForLateBoard(kArch); }},
        {&kConfig, "the start's read", [this] { EXPECT_FALSE(Read(kConfig)); }},
        {&kConfig, "a late board's read", [this] { ReadForLateBoard(kConfig); }},
        {&kConfig, "an accessory's re-read", [this] { ReadPeriferyConfigOffLock(panel, 0, 0); }},
        {&kConfig, "a valve's re-read", [this] { ReadTapConfigOffLock(panel, 1); }},
        {&kConfig, "a heated element's re-read", [this] { ReadThermElementConfigOffLock(panel, 0); }},
    };
    struct Road {
        const char* what;
        std::function<bool(const StateFile&)> save;
    };
    const Road roads[] = {
        {"written at once, as in the start-up", [this](const StateFile& f) { return Save(f); }},
        {"the save command from a PC", [this](const StateFile& f) { return SaveByCommand(f, 1) == 1; }},
        {"the save command from the panel",
         [this](const StateFile& f) { return SaveByCommand(f, panel_rig::kFromPanel) == 1; }},
    };
    for (const Reading& reading : readings) {
        const StateFile& file = *reading.file;
        for (const int error : {EMFILE, ENFILE, ENOMEM}) {
            for (const Road& road : roads) {
                SCOPED_TRACE(std::string(file.what) + ", " + reading.what + ", " + std::strerror(error) + ", " +
                             road.what);
                Place(file.path, file.userText);
                files->SetOpenFailure(error);
                reading.read();
                files->SetOpenFailure(0);
                ASSERT_EQ(HostText(file.path), file.userText);
                console.Take();

                EXPECT_TRUE(road.save(file));
                EXPECT_EQ(HostText(file.aside), file.userText);
                EXPECT_TRUE(Exists(file.path));
                EXPECT_NE(HostText(file.path), file.userText);
                EXPECT_TRUE(console.Contains(std::string(file.path) + ", which the unit could not read, is kept as " +
                                             file.aside + " before the save writes a new one\n"))
                    << console.Text();
                // The file in place is the unit's own now: the next save writes over it alone.
                console.Take();
                EXPECT_TRUE(road.save(file));
                EXPECT_EQ(HostText(file.aside), file.userText);
                EXPECT_FALSE(console.Contains("which the unit could not read")) << console.Text();

                panel.Status().TakeUnreadableFiles();
                std::filesystem::remove(Host(file.path));
                std::filesystem::remove(Host(file.aside));
            }
        }
    }
}

// Where the file left unread cannot be kept aside (a folder stands in the place of "1.bad"), the save does not
// write over it: it is refused, and the file waits in its place for a save that can keep it.
TEST_F(UnreadableStateFileTest, AFileLeftUnreadThatCannotBeKeptAsideIsNotWrittenOver) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const bool hostShort : {true, false}) {
            SCOPED_TRACE(std::string(file->what) + (hostShort ? ", host short of descriptors" : ", file at fault"));
            const std::string bytes = hostShort ? std::string(file->userText) : RandomBytes();
            Place(file->path, bytes);
            std::filesystem::create_directories(Host(file->aside) + "/inner");
            files->SetOpenFailure(hostShort ? EMFILE : 0);
            EXPECT_FALSE(Read(*file));
            files->SetOpenFailure(0);
            ASSERT_EQ(HostText(file->path), bytes);
            console.Take();

            EXPECT_FALSE(Save(*file));
            EXPECT_EQ(HostText(file->path), bytes);
            EXPECT_TRUE(console.Contains(std::string(file->path) +
                                         ", which the unit could not read, cannot be kept as " + file->aside + " ("))
                << console.Text();
            EXPECT_TRUE(console.Contains("): the save does not write over it\n")) << console.Text();

            std::filesystem::remove_all(Host(file->aside));
            EXPECT_TRUE(Save(*file));
            EXPECT_EQ(HostText(file->aside), bytes);
            EXPECT_NE(HostText(file->path), bytes);

            panel.Status().TakeUnreadableFiles();
            std::filesystem::remove(Host(file->path));
            std::filesystem::remove(Host(file->aside));
        }
    }
}

// A board that reports after the start-up reads both files again, on the card's worker: a file that went bad
// meanwhile is set aside there in the same way.
TEST_F(UnreadableStateFileTest, TheReadsForALateBoardSetAnUnreadableFileAsideToo) {
    Place(kArch.path, RandomBytes());
    Place(kConfig.path, "\n \n");
    ReadArchitectureFileOffLock(panel, 0x201);
    ReadConfigFileOffLock(panel, 0x201, 0);
    EXPECT_EQ(HostText(kArch.aside), RandomBytes());
    EXPECT_EQ(HostText(kConfig.aside), "\n \n");
    EXPECT_TRUE(console.Contains("/mnt/mmc/CONFIGS/1.ini cannot be read (empty)"));
    EXPECT_EQ(panel.Status().TakeUnreadableFiles(), (std::vector<std::string>{kArch.path, kConfig.path}));
}

}  // namespace unreadable_state_file_test
