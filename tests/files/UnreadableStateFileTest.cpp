// The architecture and configuration files when they are on the card but hold nothing the unit can read (empty,
// random bytes, no read permission): the unit keeps its defaults, says which file and why, lists it for the
// panel and sets the file aside as "1.bad" (then "1-2.bad" and on, never over one kept before) before any save
// can replace it; each read after says so again until a save writes a new file. A read the host is too short of
// resources to serve is said and listed the same way, but the file stays in its place until a save, which keeps
// it aside first. A file not there yet (a new card) or a folder in its place is no such fault.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    const char* folder;
    const char* path;
    const char* aside;
    // A file the user saved, which the read must not lose.
    const char* userText;

    // The n-th file kept aside for it: "1.bad", then "1-2.bad" and on.
    std::string Kept(int n) const {
        return n == 1 ? std::string(aside) : std::string(folder) + "/1-" + std::to_string(n) + ".bad";
    }
};

// How many files are kept aside for one state file at most.
constexpr int kKeptMax = 10;

// A read of a state file by the running unit.
struct Reading {
    const StateFile* file;
    const char* what;
    std::function<void()> read;
};

const StateFile kArch = {"architecture", "/mnt/mmc/Archs", "/mnt/mmc/Archs/1.ini", "/mnt/mmc/Archs/1.bad",
                         "[ARCH]\nName=1.ini\n\n[CHROM]\nDataSaveEnable=1\nTransPower=570\n\n"};
const StateFile kConfig = {"configuration", "/mnt/mmc/CONFIGS", "/mnt/mmc/CONFIGS/1.ini", "/mnt/mmc/CONFIGS/1.bad",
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
        return &file == &kArch ? ReadArchitecture(*files, *unitChrom, *unitPanel, 0)
                               : ReadConfig(*files, *unitChrom, *unitPanel, 0, 1);
    }
    // The read a board that reports late makes, on the card's worker.
    void ReadForLateBoard(const StateFile& file) {
        if (&file == &kArch) {
            ReadArchitectureFileOffLock(*unitPanel, 0x201);
        } else {
            ReadConfigFileOffLock(*unitPanel, 0x201, 0);
        }
    }
    bool Save(const StateFile& file) {
        return &file == &kArch ? SaveArchitecture(*files, *unitPanel) : SaveConfig(*files, unitChrom, *unitPanel);
    }
    // The save command of the file ("SA", "SC") from `source`, on the card's worker as the running unit does it;
    // its result byte.
    uint8_t SaveByCommand(const StateFile& file, uint16_t source) {
        constexpr uint32_t kSaveConfig = 8;
        constexpr uint32_t kSaveArch = 12;
        EXPECT_TRUE(unitPanel->GetFileWriter().Start(workerClock, workerThreads, mainMutex));
        {
            std::lock_guard<platform::Mutex> model(mainMutex);
            unitPanel->Status().SetCommandResult(2);
            unitPanel->RunCommand(TYPE_NULL, 0, &file == &kArch ? kSaveArch : kSaveConfig, 0, source);
        }
        unitPanel->GetFileWriter().Stop();
        return unitPanel->Status().GetCommandResult();
    }

    // The roads a save of the file comes by: written at once (as in the start-up), and the save command from a
    // PC and from the panel, on the card's worker. True when it answers that the file was written.
    struct Road {
        const char* what;
        std::function<bool(const StateFile&)> save;
    };
    std::vector<Road> SaveRoads() {
        return {
            {"written at once, as in the start-up", [this](const StateFile& f) { return Save(f); }},
            {"the save command from a PC", [this](const StateFile& f) { return SaveByCommand(f, 1) == 1; }},
            {"the save command from the panel",
             [this](const StateFile& f) { return SaveByCommand(f, panel_rig::kFromPanel) == 1; }},
        };
    }

    // The reads after the start: a late board's of either file, and the configuration's re-reads for an accessory,
    // a valve and a heated element.
    std::vector<Reading> LaterReads() {
        return {
            {&kArch, "a late board's read", [this] { ReadForLateBoard(kArch); }},
            {&kConfig, "a late board's read", [this] { ReadForLateBoard(kConfig); }},
            {&kConfig, "an accessory's re-read", [this] { ReadPeriferyConfigOffLock(*unitPanel, 0, 0); }},
            {&kConfig, "a valve's re-read", [this] { ReadTapConfigOffLock(*unitPanel, 1); }},
            {&kConfig, "a heated element's re-read", [this] { ReadThermElementConfigOffLock(*unitPanel, 0); }},
        };
    }

    // The unit ends and starts again on the same card: a new panel and model, which know nothing of the last run
    // but what the card holds.
    void Restart() {
        auto next = std::make_unique<Run>();
        next->chrom.SetUniqueNumber(900);
        PanelWiring& wiring = next->panel.Wiring();
        wiring.chrom = &next->chrom;
        wiring.globalTime = &running.clock;
        wiring.panelQueue = &messages;
        wiring.deviceList = &boards;
        wiring.extSignals = signals.get();
        wiring.fileSystem = files.get();
        next->panel.SetChannelCount(1);
        restarted = std::move(next);
        unitPanel = &restarted->panel;
        unitChrom = &restarted->chrom;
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
    // The running unit's panel and model: the rig's until the first restart.
    struct Run {
        CChromatograph chrom;
        CPanel panel;
    };
    std::unique_ptr<Run> restarted;
    CPanel* unitPanel = &panel;
    CChromatograph* unitChrom = &chrom;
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
            // One set aside at an earlier start, which stays: the new one goes under the next name.
            Place(file->aside, "older\n");
            if (c.content == Content::NoPermission) {
                std::filesystem::permissions(Host(file->path), std::filesystem::perms::none);
            }
            console.Take();
            const auto readAndSave = [&] {
                EXPECT_FALSE(Read(*file));
                EXPECT_TRUE(console.Contains(std::string(file->path) + " cannot be read (" + c.reason +
                                             "): the unit runs on its defaults; the file is kept as " +
                                             file->Kept(2) + "\n"))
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
            // The user's file is there as it was, and so is the one kept before.
            std::filesystem::permissions(Host(file->Kept(2)), std::filesystem::perms::owner_all);
            EXPECT_EQ(HostText(file->Kept(2)), bytes);
            EXPECT_EQ(HostText(file->aside), "older\n");
            std::filesystem::remove(Host(file->path));
            std::filesystem::remove(Host(file->aside));
            std::filesystem::remove(Host(file->Kept(2)));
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
    std::vector<Reading> readings = LaterReads();
    readings.push_back({&kArch, "the start's read", [this] { EXPECT_FALSE(Read(kArch)); }});
    readings.push_back({&kConfig, "the start's read", [this] { EXPECT_FALSE(Read(kConfig)); }});
    const std::vector<Road> roads = SaveRoads();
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

// A save that cannot write its new file, on a host still short of descriptors or memory or on a full card, moves
// nothing: the file the read left unread stays in its place as it was, still marked, the console says that the save
// failed and why and keeps nothing, and the next start, with the host serving, reads the file whole. So for the
// user's file that the start could not read, and for the unit's own file that a later read could not.
TEST_F(UnreadableStateFileTest, ASaveThatCannotWriteLeavesTheFileLeftUnreadInItsPlace) {
    std::vector<Reading> readings = LaterReads();
    readings.push_back({&kArch, "the start's read", [this] { EXPECT_FALSE(Read(kArch)); }});
    readings.push_back({&kConfig, "the start's read", [this] { EXPECT_FALSE(Read(kConfig)); }});
    // What the save meets: the host still short, with the read's error, or a full card after a read short of
    // descriptors.
    const struct {
        const char* what;
        int readError;
        std::function<void(bool)> set;
        int saveError;
    } meets[] = {
        {"still short of descriptors", EMFILE, [this](bool on) { files->SetOpenFailure(on ? EMFILE : 0); }, EMFILE},
        {"still short of system descriptors", ENFILE, [this](bool on) { files->SetOpenFailure(on ? ENFILE : 0); },
         ENFILE},
        {"still short of memory", ENOMEM, [this](bool on) { files->SetOpenFailure(on ? ENOMEM : 0); }, ENOMEM},
        {"a full card", EMFILE, [this](bool on) { files->SetFreeSpace(on ? 0 : -1); }, ENOSPC},
    };
    const std::vector<Road> roads = SaveRoads();
    for (const Reading& reading : readings) {
        const StateFile& file = *reading.file;
        const bool startRead = std::string(reading.what) == "the start's read";
        for (const auto& meet : meets) {
            for (const Road& road : roads) {
                SCOPED_TRACE(std::string(file.what) + ", " + reading.what + ", " + meet.what + ", " + road.what);
                if (startRead) {
                    Place(file.path, file.userText);
                } else {
                    ASSERT_TRUE(Save(file));
                }
                const std::string before = HostText(file.path);
                files->SetOpenFailure(meet.readError);
                reading.read();
                files->SetOpenFailure(0);
                ASSERT_TRUE(unitPanel->GetUnreadStateFiles().IsMarked(file.path));
                console.Take();

                meet.set(true);
                EXPECT_FALSE(road.save(file));
                meet.set(false);
                EXPECT_EQ(HostText(file.path), before);
                EXPECT_FALSE(Exists(file.aside));
                EXPECT_FALSE(Exists(std::string(file.folder) + "/~1.tmp"));
                EXPECT_TRUE(unitPanel->GetUnreadStateFiles().IsMarked(file.path));
                EXPECT_TRUE(console.Contains("Cannot write " + std::string(file.path) + ": " +
                                             std::strerror(meet.saveError) + "\n"))
                    << console.Text();
                EXPECT_FALSE(console.Contains("kept")) << console.Text();

                Restart();
                console.Take();
                EXPECT_TRUE(Read(file)) << console.Text();
                EXPECT_EQ(HostText(file.path), before);
                if (startRead && &file == &kArch) {
                    EXPECT_EQ(unitChrom->GetDataSaveEnable(), 1);
                }
                std::filesystem::remove(Host(file.path));
            }
        }
    }
}

// A save whose look at the file's place fails (a host short of memory, a card that cannot read its folder) cannot
// tell whether the file the read left unread is there, and the file is: the save writes nothing over it. It is
// refused and says why; the file stays in its place as it was, still marked. The next save, with the host serving,
// keeps it aside and writes the unit's file.
TEST_F(UnreadableStateFileTest, ASaveThatCannotLookAtThePlaceNeverWritesOverTheFile) {
    const std::vector<Road> roads = SaveRoads();
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const int lookError : {ENOMEM, EIO}) {
            for (const Road& road : roads) {
                SCOPED_TRACE(std::string(file->what) + ", " + std::strerror(lookError) + ", " + road.what);
                Place(file->path, file->userText);
                files->SetOpenFailure(ENOMEM);
                EXPECT_FALSE(Read(*file));
                files->SetOpenFailure(0);
                ASSERT_TRUE(unitPanel->GetUnreadStateFiles().IsMarked(file->path));
                console.Take();

                files->SetLookFailure(lookError);
                EXPECT_FALSE(road.save(*file));
                files->SetLookFailure(0);
                EXPECT_EQ(HostText(file->path), file->userText);
                EXPECT_FALSE(Exists(file->aside));
                EXPECT_FALSE(Exists(std::string(file->folder) + "/~1.tmp"));
                EXPECT_TRUE(unitPanel->GetUnreadStateFiles().IsMarked(file->path));
                EXPECT_TRUE(console.Contains(std::string(file->path) +
                                             ", which the unit could not read, cannot be kept aside (cannot look at " +
                                             file->path + ": " + std::strerror(lookError) +
                                             "): the save does not write over it\n"))
                    << console.Text();

                console.Take();
                EXPECT_TRUE(road.save(*file));
                EXPECT_EQ(HostText(file->aside), file->userText);
                EXPECT_TRUE(Exists(file->path));
                EXPECT_NE(HostText(file->path), file->userText);
                EXPECT_TRUE(console.Contains(std::string(file->path) + ", which the unit could not read, is kept as " +
                                             file->aside + " before the save writes a new one\n"))
                    << console.Text();

                panel.Status().TakeUnreadableFiles();
                std::filesystem::remove(Host(file->path));
                std::filesystem::remove(Host(file->aside));
            }
        }
    }
}

// A look at a name for a file kept aside that fails cannot tell whether a file kept before is there: nothing is
// moved over it. A file at fault that the read cannot set aside so stays in its place, marked, and says why; the
// next save with the host serving keeps it one above the file kept before.
TEST_F(UnreadableStateFileTest, ALookThatFailsAtAKeptNameMovesNothingOverAFileKeptBefore) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        SCOPED_TRACE(file->what);
        Place(file->aside, "kept before\n");
        const std::string bytes = RandomBytes();
        Place(file->path, bytes);
        console.Take();
        files->SetLookFailure(ENOMEM);
        EXPECT_FALSE(Read(*file));
        files->SetLookFailure(0);
        EXPECT_TRUE(console.Contains(std::string(file->path) +
                                     " cannot be read (no section of its own): the unit runs on its defaults; it "
                                     "cannot be kept aside: cannot look at " +
                                     file->Kept(kKeptMax) + ": Cannot allocate memory\n"))
            << console.Text();
        EXPECT_EQ(HostText(file->aside), "kept before\n");
        EXPECT_EQ(HostText(file->path), bytes);
        EXPECT_TRUE(unitPanel->GetUnreadStateFiles().IsMarked(file->path));

        EXPECT_TRUE(Save(*file));
        EXPECT_EQ(HostText(file->aside), "kept before\n");
        EXPECT_EQ(HostText(file->Kept(2)), bytes);
        panel.Status().TakeUnreadableFiles();
        std::filesystem::remove(Host(file->path));
        std::filesystem::remove(Host(file->aside));
        std::filesystem::remove(Host(file->Kept(2)));
    }
}

// A mark on a file that is not in its place (a read short of descriptors cannot tell whether one is there) keeps
// nothing and refuses nothing: the save writes, though every name for a file kept aside is taken.
TEST_F(UnreadableStateFileTest, AMarkWithNoFileInItsPlaceHoldsNoSaveOff) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        SCOPED_TRACE(file->what);
        for (int n = 1; n <= kKeptMax; ++n) {
            Place(file->Kept(n), "kept before\n");
        }
        files->SetOpenFailure(EMFILE);
        EXPECT_FALSE(Read(*file));
        files->SetOpenFailure(0);
        console.Take();
        EXPECT_TRUE(Save(*file));
        EXPECT_TRUE(Exists(file->path));
        EXPECT_FALSE(console.Contains("kept")) << console.Text();
        EXPECT_FALSE(unitPanel->GetUnreadStateFiles().IsMarked(file->path));
        for (int n = 1; n <= kKeptMax; ++n) {
            EXPECT_EQ(HostText(file->Kept(n)), "kept before\n");
        }
        panel.Status().TakeUnreadableFiles();
        std::filesystem::remove(Host(file->path));
        for (int n = 1; n <= kKeptMax; ++n) {
            std::filesystem::remove(Host(file->Kept(n)));
        }
    }
}

// A file kept aside goes one above the highest name taken, not under the lowest free one, so the highest is always
// the newest: with only "1-2.bad" on the card the next is "1-3.bad", by a read that sets a file at fault aside and
// by a save that keeps a file the host could not read; a read that then finds no file names "1-3.bad".
TEST_F(UnreadableStateFileTest, AFileKeptAsideGoesOneAboveTheHighestNameTaken) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        for (const bool bySave : {false, true}) {
            SCOPED_TRACE(std::string(file->what) + (bySave ? ", a save" : ", a read"));
            Place(file->Kept(2), "kept before\n");
            const std::string bytes = bySave ? std::string(file->userText) : RandomBytes();
            Place(file->path, bytes);
            console.Take();
            files->SetOpenFailure(bySave ? EMFILE : 0);
            EXPECT_FALSE(Read(*file));
            files->SetOpenFailure(0);
            if (bySave) {
                EXPECT_TRUE(Save(*file));
                EXPECT_TRUE(console.Contains(" is kept as " + file->Kept(3) + " before")) << console.Text();
                std::filesystem::remove(Host(file->path));
            } else {
                EXPECT_TRUE(console.Contains("the file is kept as " + file->Kept(3) + "\n")) << console.Text();
            }
            EXPECT_EQ(HostText(file->Kept(3)), bytes);
            EXPECT_FALSE(Exists(file->aside));
            EXPECT_EQ(HostText(file->Kept(2)), "kept before\n");

            console.Take();
            EXPECT_FALSE(Read(*file));
            EXPECT_TRUE(console.Contains(" was set aside earlier as unreadable and is kept as " + file->Kept(3) + ":"))
                << console.Text();
            panel.Status().TakeUnreadableFiles();
            std::filesystem::remove(Host(file->Kept(2)));
            std::filesystem::remove(Host(file->Kept(3)));
        }
    }
}

// Where the file left unread cannot be kept aside (every name for a file kept aside is taken, or the card refuses
// the rename once the new file is ready), the save does not write over it: it is refused and says why, and the file
// waits in its place for a save that can keep it. A card that refuses every write keeps the file in its place too,
// and a file at fault that the read could not set aside is refused in the same way.
TEST_F(UnreadableStateFileTest, AFileLeftUnreadThatCannotBeKeptAsideIsNotWrittenOver) {
    struct Obstacle {
        const char* what;
        std::function<void(const StateFile&)> raise;
        std::function<void(const StateFile&)> clear;
        // What the console says of the refused save, and where the file goes once the obstacle is cleared.
        std::function<std::string(const StateFile&)> line;
        int keptAt;
    };
    const auto keptBefore = [](int n) { return "kept before " + std::to_string(n) + "\n"; };
    const auto notKept = [](const StateFile& f, const std::string& why) {
        return std::string(f.path) + ", which the unit could not read, cannot be kept " + why +
               ": the save does not write over it\n";
    };
    const Obstacle obstacles[] = {
        {"every name taken",
         [&](const StateFile& f) {
             for (int n = 1; n <= kKeptMax; ++n) {
                 Place(f.Kept(n), keptBefore(n));
             }
         },
         [&](const StateFile& f) { std::filesystem::remove(Host(f.Kept(kKeptMax))); },
         [&](const StateFile& f) {
             return notKept(f, "aside (" + f.Kept(kKeptMax) + ", the last name for a file kept aside, is taken)");
         },
         kKeptMax},
        // The new file is flushed, then the card goes write-protected: the rename aside is refused.
        {"the card refuses the rename",
         [&](const StateFile&) { files->SetSyncHook([this] { files->SetWriteProtected(true); }); },
         [&](const StateFile&) {
             files->SetSyncHook(nullptr);
             files->SetWriteProtected(false);
         },
         [&](const StateFile& f) { return notKept(f, "as " + std::string(f.aside) + " (Read-only file system)"); },
         1},
        {"the card refuses every write", [&](const StateFile&) { files->SetWriteProtected(true); },
         [&](const StateFile&) { files->SetWriteProtected(false); },
         [](const StateFile& f) { return "Cannot write " + std::string(f.path) + ": Read-only file system\n"; }, 1},
    };
    for (const Obstacle& obstacle : obstacles) {
        for (const StateFile* file : {&kArch, &kConfig}) {
            for (const bool hostShort : {true, false}) {
                SCOPED_TRACE(std::string(obstacle.what) + ", " + file->what +
                             (hostShort ? ", host short of descriptors" : ", file at fault"));
                const std::string bytes = hostShort ? std::string(file->userText) : RandomBytes();
                Place(file->path, bytes);
                // The read of a file at fault cannot set it aside either: every name is taken, or the card is
                // write-protected while it reads.
                const bool namesTaken = obstacle.keptAt == kKeptMax;
                if (namesTaken) {
                    obstacle.raise(*file);
                }
                files->SetOpenFailure(hostShort ? EMFILE : 0);
                files->SetWriteProtected(!hostShort && !namesTaken);
                EXPECT_FALSE(Read(*file));
                files->SetOpenFailure(0);
                files->SetWriteProtected(false);
                ASSERT_EQ(HostText(file->path), bytes);
                if (!hostShort) {
                    EXPECT_TRUE(console.Contains(std::string(file->path) + " cannot be read (no section of its own): "
                                                 "the unit runs on its defaults; it cannot be kept "))
                        << console.Text();
                }
                if (!namesTaken) {
                    obstacle.raise(*file);
                }
                console.Take();

                EXPECT_FALSE(Save(*file));
                files->SetSyncHook(nullptr);
                EXPECT_EQ(HostText(file->path), bytes);
                EXPECT_EQ(Exists(file->aside), namesTaken);
                EXPECT_FALSE(Exists(std::string(file->folder) + "/~1.tmp"));
                EXPECT_TRUE(console.Contains(obstacle.line(*file))) << console.Text();
                EXPECT_FALSE(console.Contains(" is kept as ")) << console.Text();

                obstacle.clear(*file);
                EXPECT_TRUE(Save(*file));
                EXPECT_EQ(HostText(file->Kept(obstacle.keptAt)), bytes);
                EXPECT_NE(HostText(file->path), bytes);
                for (int n = 1; n < obstacle.keptAt; ++n) {
                    EXPECT_EQ(HostText(file->Kept(n)), keptBefore(n));
                }

                panel.Status().TakeUnreadableFiles();
                std::filesystem::remove(Host(file->path));
                for (int n = 1; n <= kKeptMax; ++n) {
                    std::filesystem::remove(Host(file->Kept(n)));
                }
            }
        }
    }
}

// The user's file kept aside once, the unit's own written in its place, and a later read of that one the host
// cannot serve (a late board's, or a re-read of the configuration): the save keeps the unit's file under the next
// name and leaves the user's where it is; a folder in the place of a name is passed over. A read that finds no
// file in its place names the newest kept.
TEST_F(UnreadableStateFileTest, ASecondKeepAsideGoesUnderTheNextNameAndLeavesTheFirst) {
    for (const Reading& second : LaterReads()) {
        const StateFile& file = *second.file;
        for (const bool hostShort : {true, false}) {
            SCOPED_TRACE(std::string(file.what) + ", " + second.what +
                         (hostShort ? ", first read short of descriptors" : ", first file at fault"));
            const std::string bytes = hostShort ? std::string(file.userText) : RandomBytes();
            Place(file.path, bytes);
            files->SetOpenFailure(hostShort ? EMFILE : 0);
            EXPECT_FALSE(Read(file));
            files->SetOpenFailure(0);
            ASSERT_TRUE(Save(file));
            ASSERT_EQ(HostText(file.aside), bytes);
            const std::string own = HostText(file.path);
            ASSERT_NE(own, bytes);

            const auto readShortAndSave = [&] {
                files->SetOpenFailure(EMFILE);
                second.read();
                files->SetOpenFailure(0);
                console.Take();
                EXPECT_TRUE(Save(file));
            };
            readShortAndSave();
            EXPECT_TRUE(console.Contains(std::string(file.path) + ", which the unit could not read, is kept as " +
                                         file.Kept(2) + " before the save writes a new one\n"))
                << console.Text();
            EXPECT_EQ(HostText(file.aside), bytes);
            EXPECT_EQ(HostText(file.Kept(2)), own);
            EXPECT_TRUE(Exists(file.path));

            std::filesystem::create_directories(Host(file.Kept(3)));
            readShortAndSave();
            EXPECT_TRUE(console.Contains(" is kept as " + file.Kept(4) + " before")) << console.Text();
            EXPECT_EQ(HostText(file.aside), bytes);
            EXPECT_EQ(HostText(file.Kept(2)), own);
            EXPECT_EQ(HostText(file.Kept(4)), own);

            std::filesystem::remove(Host(file.path));
            console.Take();
            EXPECT_FALSE(Read(file));
            EXPECT_TRUE(console.Contains(std::string(file.path) +
                                         " was set aside earlier as unreadable and is kept as " + file.Kept(4) +
                                         ": the unit runs on its defaults\n"))
                << console.Text();

            panel.Status().TakeUnreadableFiles();
            for (int n = 1; n <= 4; ++n) {
                std::filesystem::remove(Host(file.Kept(n)));
            }
        }
    }
}

// A host that runs short of descriptors once the new file is flushed refuses the folder's sync after the
// keep-aside's rename, since the sync opens the folder: the file has moved all the same, so it is kept, and the new
// file goes in its place, though its own folder sync fails too and the save answers that it failed. The next save
// writes over the unit's own file alone.
TEST_F(UnreadableStateFileTest, AKeepAsideWhoseFolderSyncFailedHasKeptTheFile) {
    for (const StateFile* file : {&kArch, &kConfig}) {
        SCOPED_TRACE(file->what);
        Place(file->path, file->userText);
        files->SetOpenFailure(EMFILE);
        EXPECT_FALSE(Read(*file));
        files->SetOpenFailure(0);
        console.Take();
        files->SetSyncHook([this] { files->SetOpenFailure(EMFILE); });
        EXPECT_FALSE(Save(*file));
        files->SetSyncHook(nullptr);
        files->SetOpenFailure(0);
        EXPECT_TRUE(console.Contains(std::string(file->path) + ", which the unit could not read, is kept as " +
                                     file->aside + " before the save writes a new one\n"))
            << console.Text();
        EXPECT_TRUE(console.Contains("Cannot write " + std::string(file->path) + ": Too many open files\n"))
            << console.Text();
        EXPECT_FALSE(console.Contains("cannot be kept")) << console.Text();
        EXPECT_EQ(HostText(file->aside), file->userText);
        ASSERT_TRUE(Exists(file->path));
        const std::string own = HostText(file->path);
        EXPECT_NE(own, file->userText);

        console.Take();
        EXPECT_TRUE(Save(*file));
        EXPECT_FALSE(console.Contains("which the unit could not read")) << console.Text();
        EXPECT_EQ(HostText(file->aside), file->userText);
        EXPECT_EQ(HostText(file->path), own);
        EXPECT_FALSE(Exists(file->Kept(2)));

        panel.Status().TakeUnreadableFiles();
        std::filesystem::remove(Host(file->path));
        std::filesystem::remove(Host(file->aside));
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

// A long run of steps from a fixed seed on both files. While the unit is off the user places texts it can read
// and texts at fault, and takes the kept files off a card that has no name left for them; each start reads both
// files, with the host serving the reads or short of descriptors or memory; late boards' reads and the
// configuration's re-reads run, some while the host is short; saves come by every road, some while the host is
// short; and during reads and saves the looks at names fail now and then (a host short of memory, a card's I/O
// error). After every step each text the user placed is still on the card whole (unless a start read it whole: the
// unit runs on it then, and a save writes it anew), and every file kept aside before is there as it was. After every
// save, whatever it answered, the file's place holds a file where it held one (the new one, or, where the save
// failed, the one that was there); and every start whose reads the host serves reads the newest whole text that the
// user placed or a save wrote there, unless the user placed a text at fault after it.
TEST_F(UnreadableStateFileTest, NoRunOfReadsSavesAndStartsLosesATextTheUserPlaced) {
    std::mt19937 random(2026);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto someFailure = [&] {
        constexpr int kFailures[] = {0, 0, EMFILE, ENFILE, ENOMEM};
        return kFailures[pick(5)];
    };
    // What a look at a name meets: mostly an answer.
    const auto someLookFailure = [&] {
        constexpr int kFailures[] = {0, 0, 0, 0, 0, 0, ENOMEM, EIO};
        return kFailures[pick(8)];
    };
    const StateFile* const both[] = {&kArch, &kConfig};
    // The texts the user placed that no start has read whole.
    std::map<const StateFile*, std::vector<std::string>> userTexts;
    // The newest whole text the user placed or a save wrote in the file's place; none after a text at fault.
    std::map<const StateFile*, std::optional<std::string>> newestWhole;
    int placed = 0;
    const auto placeUserText = [&](const StateFile& file) {
        ++placed;
        std::string text;
        newestWhole[&file].reset();
        switch (pick(3)) {
            case 0:
                text = file.userText;
                text.insert(text.find("\n\n"), "\nPlaced=" + std::to_string(placed));
                newestWhole[&file] = text;
                break;
            case 1: {
                std::mt19937 bytes(static_cast<unsigned>(placed));
                for (int i = 0; i < 512; ++i) {
                    text.push_back(static_cast<char>(bytes() & 0xFF));
                }
                break;
            }
            default:
                text = std::string(static_cast<size_t>(placed), ' ') + "\n";
                break;
        }
        Place(file.path, text);
        userTexts[&file].push_back(text);
    };
    const auto isUserText = [&](const StateFile& file, const std::string& text) {
        const std::vector<std::string>& texts = userTexts[&file];
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    const auto keptFiles = [&] {
        std::map<std::string, std::string> kept;
        for (const StateFile* file : both) {
            for (int n = 1; n <= kKeptMax + 1; ++n) {
                if (Exists(file->Kept(n))) {
                    kept[file->Kept(n)] = HostText(file->Kept(n));
                }
            }
        }
        return kept;
    };
    int step = -1;
    // `serving`: the host serves every read.
    const auto startReads = [&](bool serving) {
        for (const StateFile* file : both) {
            const std::string before = Exists(file->path) ? HostText(file->path) : std::string();
            const int failure = serving ? 0 : someFailure();
            files->SetOpenFailure(failure);
            const bool readWhole = Read(*file);
            files->SetOpenFailure(0);
            if (readWhole) {
                std::erase(userTexts[file], before);
            }
            if (const std::optional<std::string>& newest = newestWhole[file]; newest && failure == 0) {
                EXPECT_TRUE(Exists(file->path) && before == *newest)
                    << "step " << step << ": the start does not find the newest whole text in " << file->path << ":\n"
                    << newest->substr(0, 80);
                EXPECT_TRUE(readWhole) << "step " << step << ": the start did not read " << file->path;
            }
        }
    };
    const auto unitFileSaves = [&](const StateFile& file) {
        switch (pick(3)) {
            case 0:
                return Save(file);
            case 1:
                return SaveByCommand(file, 1) == 1;
            default:
                return SaveByCommand(file, panel_rig::kFromPanel) == 1;
        }
    };

    const std::vector<Reading> laterReads = LaterReads();
    for (const StateFile* file : both) {
        placeUserText(*file);
    }
    startReads(false);
    // A user who saw a save fail often restarts the unit next, on a host that serves again, and places nothing.
    bool restartNext = false;
    for (step = 0; step < 400; ++step) {
        const StateFile* file = both[pick(2)];
        std::map<std::string, std::string> keptBefore = keptFiles();
        // What the host refuses during the step (the start's reads draw their own).
        int failure = someFailure();
        int lookFailure = someLookFailure();
        std::string what;
        const bool afterFailedSave = restartNext;
        const int kind = restartNext ? 5 : pick(6);
        restartNext = false;
        switch (kind) {
            case 0:
            case 1: {
                const Reading& reading = laterReads[static_cast<size_t>(pick(static_cast<int>(laterReads.size())))];
                what = reading.what;
                file = reading.file;
                files->SetOpenFailure(failure);
                files->SetLookFailure(lookFailure);
                reading.read();
                break;
            }
            case 2:
            case 3:
            case 4:
            {
                what = "a save";
                failure = pick(4) == 0 ? failure : 0;
                const bool heldOne = Exists(file->path);
                const std::string held = heldOne ? HostText(file->path) : std::string();
                files->SetOpenFailure(failure);
                files->SetLookFailure(lookFailure);
                const bool written = unitFileSaves(*file);
                files->SetOpenFailure(0);
                files->SetLookFailure(0);
                if (written) {
                    EXPECT_FALSE(isUserText(*file, HostText(file->path))) << "step " << step;
                    newestWhole[file] = HostText(file->path);
                } else {
                    if (heldOne) {
                        EXPECT_TRUE(Exists(file->path) && HostText(file->path) == held)
                            << "step " << step << ": a save that failed took the file from " << file->path;
                    }
                    restartNext = pick(2) == 0;
                }
                break;
            }
            default:
                what = "a start";
                failure = 0;
                lookFailure = 0;
                Restart();
                for (const StateFile* f : both) {
                    if (Exists(f->Kept(kKeptMax)) && pick(2) == 0) {
                        for (int n = 1; n <= kKeptMax; ++n) {
                            std::filesystem::remove(Host(f->Kept(n)));
                        }
                        std::erase_if(userTexts[f], [&](const std::string& text) {
                            return !Exists(f->path) || HostText(f->path) != text;
                        });
                    }
                    if (!afterFailedSave && pick(2) == 0 &&
                        (!Exists(f->path) || !isUserText(*f, HostText(f->path)))) {
                        placeUserText(*f);
                    }
                }
                keptBefore = keptFiles();
                startReads(afterFailedSave);
                break;
        }
        files->SetOpenFailure(0);
        files->SetLookFailure(0);
        unitPanel->Status().TakeUnreadableFiles();
        console.Take();

        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + " of the " + file->what + " file, " +
                     (failure != 0 ? std::strerror(failure) : "the host serving") +
                     (lookFailure != 0 ? std::string(", looks failing: ") + std::strerror(lookFailure) : ""));
        const std::map<std::string, std::string> keptAfter = keptFiles();
        for (const auto& [name, text] : keptBefore) {
            const auto after = keptAfter.find(name);
            EXPECT_TRUE(after != keptAfter.end() && after->second == text) << name << " is gone or changed";
        }
        for (const StateFile* f : both) {
            EXPECT_FALSE(Exists(f->Kept(kKeptMax + 1)));
            std::vector<std::string> onCard;
            if (Exists(f->path)) {
                onCard.push_back(HostText(f->path));
            }
            for (const auto& [name, text] : keptAfter) {
                if (name.starts_with(f->folder)) {
                    onCard.push_back(text);
                }
            }
            for (const std::string& text : userTexts[f]) {
                EXPECT_NE(std::find(onCard.begin(), onCard.end(), text), onCard.end())
                    << "a text the user placed in " << f->path << " is gone:\n" << text.substr(0, 80);
            }
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace unreadable_state_file_test
