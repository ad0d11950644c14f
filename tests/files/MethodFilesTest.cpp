#include "files/MethodFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/InstrumentActions.h"
#include "control/AutoLoad.h"
#include "instrument/Panel.h"
#include "files/FakeMethodParams.h"
#include "files/MethodParams.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "accessories/ExtDev.h"
#include "files/MethodFormat.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ModelRig.h"
#include "platform/FileSystem.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimThreads.h"
#include "services/FileWriter.h"

namespace {

// An accessory that records the resets and copies of its method slots.
class RecordingExtDev : public CExtDev {
public:
    RecordingExtDev(uint16_t kind, uint8_t port) {
        SetType(TYPE_ED);
        SetSubType(kind);
        SetPortNumber(port);
    }
    void ResetMethod(uint8_t slot) override { calls.push_back("reset " + std::to_string(slot)); }
    void CopyMethod(uint8_t destination, uint8_t source) override {
        calls.push_back("copy " + std::to_string(destination) + "<" + std::to_string(source));
    }
    std::vector<std::string> calls;
};

// The simulated card, whose folder syncs fail while a test says so: the rename or unlink before it has landed.
class FolderSyncCard : public platform::sim::SimFileSystem {
public:
    using SimFileSystem::SimFileSystem;
    std::atomic<bool> failFolderSync{false};

protected:
    bool DoSyncDirectory(const std::string& hostDir) const override {
        if (failFolderSync.load()) {
            errno = EIO;
            return false;
        }
        return SimFileSystem::DoSyncDirectory(hostDir);
    }
};

class MethodFilesTest : public ::testing::Test {
protected:
    MethodFilesTest() {
        char tmpl[] = "/tmp/methodfiles-XXXXXX";
        root = ::mkdtemp(tmpl);
        auto simulated = std::make_unique<FolderSyncCard>(root);
        card = simulated.get();
        files = std::move(simulated);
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

    // The card itself is there; the methods directory only where a test makes it.
    void MountCard() const { std::filesystem::create_directories(root + "/mnt/mmc"); }
    void WriteMethod(const std::string& file, const std::string& name) const {
        Write(file, "[METHOD]\nName=" + name + "\n\n");
    }
    // The file names in listing order.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (uint8_t i = 0;; ++i) {
            std::string name = ReadMethodFileName(*files, i);
            if (name.empty()) {
                return names;
            }
            names.push_back(name);
        }
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    // The same card, for its hooks.
    FolderSyncCard* card = nullptr;
};

// A panel over an instrument of one channel and one valve, with its files under the test's directory.
class MethodLoadTest : public MethodFilesTest {
protected:
    MethodLoadTest() {
        std::filesystem::create_directories(root + kMethodsDir);
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        valve = model_rig::Make<CClapan>(TYPE_CLAPAN);
        chrom.AddClapan(valve);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().fileSystem = files.get();
    }
    // A method file put on the card, read into the panel's index as the start-up reads the card.
    void WriteMethod(const std::string& file, const std::string& name) {
        MethodFilesTest::WriteMethod(file, name);
        RescanMethodIndex(panel.GetMethodIndex(), *files);
    }
    // A valve programme of three switchings in `slot`, so a reset shows.
    void Program(uint8_t slot) { valve->SetProgram(slot, SwitchingProgram(3)); }
    // The card's worker on a thread of its own, its results applied under `mainMutex`. HoldWorker, called under
    // that lock, keeps it in a job until ReleaseWorker, so what is asked meanwhile stays queued; ReleaseWorker
    // lets it go and stops it once all is done.
    bool StartWorker() {
        workerGate = std::promise<void>();
        workerHeld = false;
        return panel.GetFileWriter().Start(workerClock, workerThreads, mainMutex);
    }
    void HoldWorker() {
        std::shared_future<void> opened = workerGate.get_future().share();
        workerHeld = true;
        panel.GetFileWriter().Run([opened] { opened.wait(); }, nullptr);
    }
    void ReleaseWorker() {
        if (workerHeld) {
            workerHeld = false;
            workerGate.set_value();
        }
        panel.GetFileWriter().Stop();
    }
    // A test that ends early still lets the worker go while the lock it applies under exists.
    ~MethodLoadTest() override { ReleaseWorker(); }

    model_rig::RunningClock rig;
    CChromatograph chrom;
    CClapan* valve = nullptr;
    CPanel panel;
    files_test::FakeMethodParams params;
    platform::SteadyClock workerClock;
    platform::sim::SimThreads workerThreads;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    std::promise<void> workerGate;
    bool workerHeld = false;
};

}  // namespace

TEST_F(MethodFilesTest, CurrentMethodFileKeepsOnlyItsHeader) {
    Write("newMtd.ini", "[METHOD]\nName=old\n\n[CHANNEL]\nAnalysisTime=5\n");
    CPanel panel;
    panel.Wiring().fileSystem = files.get();
    CleanCurrMethodFile(panel);
    EXPECT_EQ(Read("newMtd.ini"), "[METHOD]\nName=newMtd.ini\n\n");
    EXPECT_EQ(console.Text(), "RUN: CleanMethodFile\nCleanMethodFile: Finished\n");
}

TEST_F(MethodFilesTest, MissingFileIsNotCreatedAndNamesStayInTheDirectory) {
    MethodIndex methods;
    CleanMethodFile(*files, methods, "1");
    EXPECT_TRUE(console.Contains("1\nОшибка при открытии каталога /mnt/mmc/Methods/\n"));

    Write("2", "x");
    Write("../outside", "keep");
    console.Clear();
    for (const char* name : {"1", "../outside", "", ".."}) {
        CleanMethodFile(*files, methods, name);
    }
    EXPECT_FALSE(std::filesystem::exists(MethodPath("1")));
    EXPECT_EQ(Read("../outside"), "keep");
    EXPECT_EQ(console.Lines().size(), 8u);
    EXPECT_EQ(console.Lines()[1], "int file_handle: File not opened");
    EXPECT_EQ(methods.Count(), 0u);
}

TEST_F(MethodFilesTest, EmptyDirectoryHasNoMethodsAndSavesIntoFileOne) {
    MountCard();
    EXPECT_EQ(MethodCount(*files), 0);  // creates the directory
    EXPECT_EQ(MethodName(*files, 0), "");
    std::string file;
    EXPECT_TRUE(MethodFileForName(*files, "A", file));
    EXPECT_EQ(file, "1");
    EXPECT_EQ(NewestMethodFile(*files), "");
}

TEST_F(MethodFilesTest, MissingDirectoryIsReportedWhereItIsNotCreated) {
    EXPECT_EQ(MethodName(*files, 0), "");
    EXPECT_EQ(console.Text(), "DIR not created\n");
    console.Clear();
    std::string file = "kept";
    EXPECT_FALSE(MethodFileForName(*files, "A", file));
    EXPECT_EQ(file, "kept");
    EXPECT_EQ(console.Text(), "Ошибка при открытии каталога /mnt/mmc/Methods/\n");
    console.Clear();
    EXPECT_EQ(MethodCount(*files), 0);  // no card to make it on
    EXPECT_EQ(console.Text(), "DIR not created\n");
}

TEST_F(MethodFilesTest, NamesAndFilesAreFoundByListingPosition) {
    WriteMethod("2", "Beta");
    Write("4", "no header\n");
    Write("7", "[METHOD]\nName=Gamma\n[TAP]\nName=x\n");
    const std::vector<std::string> listing = Listing();
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(MethodCount(*files), 3);
    for (uint8_t i = 0; i < 3; ++i) {
        const std::string& file = listing[i];
        const std::string expected = file == "2" ? "Beta" : file == "7" ? "Gamma" : "4";
        EXPECT_EQ(MethodName(*files, i), expected);
    }
    EXPECT_EQ(MethodName(*files, 3), "");
    EXPECT_EQ(MethodNameOfFile(*files, "7"), "Gamma");
    EXPECT_EQ(MethodNameOfFile(*files, "../Methods/7"), "");
    EXPECT_EQ(MethodFileOfName(*files, "Gamma"), "7");
    EXPECT_TRUE(MethodExists(*files, "Beta"));
    EXPECT_FALSE(MethodExists(*files, "beta"));
    EXPECT_FALSE(MethodExists(*files, ""));
}

TEST_F(MethodFilesTest, SaveChoosesTheFileOfTheNameOrTheLowestFreeOne) {
    WriteMethod("1", "A");
    WriteMethod("2", "B");
    WriteMethod("4", "Same");
    WriteMethod("9", "Same");
    std::string file;
    ASSERT_TRUE(MethodFileForName(*files, "New", file));
    EXPECT_EQ(file, "3");
    WriteMethod("3", "New");
    ASSERT_TRUE(MethodFileForName(*files, "Other", file));
    EXPECT_EQ(file, "5");
    // Two files of one name: the later in listing order holds it.
    std::vector<std::string> listing = Listing();
    const auto later = std::find(listing.begin(), listing.end(), "4") > std::find(listing.begin(), listing.end(), "9")
                           ? "4"
                           : "9";
    EXPECT_EQ(MethodFileOfName(*files, "Same"), later);
    ASSERT_TRUE(MethodFileForName(*files, "Same", file));
    EXPECT_EQ(file, later);
}

TEST_F(MethodFilesTest, NoMethodIsOverwrittenWhenAllNineteenFilesAreTaken) {
    for (int n = 1; n <= 19; ++n) {
        const std::string file = std::to_string(n);
        WriteMethod(file, std::string("M").append(file));
    }
    std::string file;
    EXPECT_FALSE(MethodFileForName(*files, "Fresh", file));
    EXPECT_TRUE(console.Contains("Method don't saved: the files 1 to 19 all hold other methods\n"));
    ASSERT_TRUE(MethodFileForName(*files, "M19", file));  // a method already there is still rewritten
    EXPECT_EQ(file, "19");
}

// A position names a file by its number, whatever order the card lists its entries in (on the card's FAT
// every rewrite moves a file's entry), so a PC's "load/delete method i" after a save still names the file it
// listed. Names that are no numbers come after the numbered files.
TEST_F(MethodFilesTest, PositionsFollowTheFileNumbers) {
    for (const char* name : {"12", "notes", "3", "100", "1", "20", "05", "2"}) {
        WriteMethod(name, std::string("M") + name);
    }
    const std::vector<std::string> sorted = {"1", "2", "3", "05", "12", "20", "100", "notes"};
    EXPECT_EQ(Listing(), sorted);
    EXPECT_EQ(MethodName(*files, 3), "M05");
    // Rewritten files keep their positions.
    for (const char* name : {"1", "20", "notes"}) {
        WriteMethod(name, std::string("N") + name);
    }
    EXPECT_EQ(Listing(), sorted);
    CPanel panel;
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    ASSERT_TRUE(DeleteMethod(*files, panel, 5));
    EXPECT_FALSE(std::filesystem::exists(MethodPath("20")));
    EXPECT_EQ(MethodCount(*files), 7u);
}

// More methods than a byte counts: every one is counted and named, none of the lists comes out empty.
TEST_F(MethodFilesTest, MoreThanTwoHundredAndFiftyFiveMethodsAreAllCounted) {
    for (int n = 1; n <= 256; ++n) {
        WriteMethod(std::to_string(n), "M" + std::to_string(n));
    }
    EXPECT_EQ(MethodCount(*files), 256u);
    EXPECT_EQ(MethodName(*files, 255), "M256");
    EXPECT_EQ(ReadMethodFileName(*files, 255), "256");
}

TEST_F(MethodFilesTest, DeleteRemovesOnlyTheFileAtThePosition) {
    MountCard();
    WriteMethod("1", "A");
    WriteMethod("2", "B");
    CPanel panel;
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    EXPECT_TRUE(DeleteMethod(*files, panel, 2));
    EXPECT_EQ(MethodCount(*files), 2);
    const std::string first = Listing()[0];
    EXPECT_TRUE(DeleteMethod(*files, panel, 0));
    EXPECT_EQ(Listing(), std::vector<std::string>{first == "1" ? "2" : "1"});
    panel.Status().SetSDCardError();
    EXPECT_FALSE(DeleteMethod(*files, panel, 0));
    EXPECT_EQ(MethodCount(*files), 0);
}

TEST_F(MethodFilesTest, NewestFileIsTheFirstOfTheLatestTime) {
    MountCard();
    WriteMethod("1", "A");
    WriteMethod("2", "B");
    WriteMethod("3", "C");
    const auto base = std::filesystem::last_write_time(MethodPath("1"));
    std::filesystem::last_write_time(MethodPath("1"), base - std::chrono::hours(1));
    std::filesystem::last_write_time(MethodPath("2"), base);
    std::filesystem::last_write_time(MethodPath("3"), base);
    const std::vector<std::string> listing = Listing();
    const auto two = std::find(listing.begin(), listing.end(), "2");
    const auto three = std::find(listing.begin(), listing.end(), "3");
    EXPECT_EQ(NewestMethodFile(*files), two < three ? "2" : "3");
}

// A power cut inside a replacement leaves its temporary file beside the methods, newer than all of them and
// cut short; earlier firmware named it "<file>.tmp". No lister takes it for a method, so a start that loads
// the newest method does not load half of one.
TEST_F(MethodFilesTest, ATemporaryFileLeftByAPowerCutIsNoMethod) {
    MountCard();
    for (const std::string leftover : {"~2.tmp", "2.tmp"}) {
        WriteMethod("1", "A");
        WriteMethod("2", "B");
        Write(leftover, "[METHOD]\nName=B\n[CHAN");
        const auto base = std::filesystem::last_write_time(MethodPath("1"));
        std::filesystem::last_write_time(MethodPath("1"), base - std::chrono::hours(2));
        std::filesystem::last_write_time(MethodPath("2"), base - std::chrono::hours(1));
        std::filesystem::last_write_time(MethodPath(leftover), base);

        EXPECT_EQ(MethodCount(*files), 2) << leftover;
        std::vector<std::string> listing = Listing();
        std::sort(listing.begin(), listing.end());
        EXPECT_EQ(listing, (std::vector<std::string>{"1", "2"})) << leftover;
        EXPECT_EQ(MethodName(*files, 2), "") << leftover;
        EXPECT_EQ(MethodFileOfName(*files, "B"), "2") << leftover;
        EXPECT_EQ(NewestMethodFile(*files), "2") << leftover;
        std::filesystem::remove(MethodPath(leftover));
    }
}

TEST_F(MethodFilesTest, DeleteConfigRemovesMethodsAndConfiguration) {
    WriteMethod("1", "A");
    std::filesystem::create_directories(root + "/mnt/mmc/CONFIGS");
    std::ofstream(root + "/mnt/mmc/CONFIGS/1.ini") << "[CHROM]\n";
    CPanel panel;
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    ASSERT_EQ(panel.GetMethodIndex().Count(), 1u);
    DeleteConfigFromSD(*files, panel);
    EXPECT_EQ(MethodCount(*files), 0);
    EXPECT_EQ(panel.GetMethodIndex().Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/CONFIGS/1.ini"));
    EXPECT_TRUE(console.Contains("DeleteConfigFromSD: Finished\n"));

    // What could not be removed (a folder that is not empty) stays listed, as it stays on the card.
    WriteMethod("1", "A");
    std::filesystem::create_directories(MethodPath("2") + "/inside");
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    DeleteConfigFromSD(*files, panel);
    EXPECT_EQ(panel.GetMethodIndex().ListedNames(), std::vector<std::string>{"2"});
}

TEST_F(MethodLoadTest, SaveWritesTheWholeFileUnderTheChosenName) {
    WriteMethod("1", "A");
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    std::string file;
    ASSERT_TRUE(SaveMethod(*files, "", 4, panel, params, file));
    EXPECT_EQ(file, "2");
    EXPECT_EQ(Read("2").rfind("[METHOD]\nName=new\n\n[CHANNEL]\n", 0), 0u);
    EXPECT_TRUE(console.Contains("SaveMethod:RUN methodName = \nmethodfilename 2\n"));

    // A name cannot add lines to the file.
    ASSERT_TRUE(SaveMethod(*files, "B\n[TAP]", 4, panel, params, file));
    EXPECT_EQ(MethodNameOfFile(*files, file), "B [TAP]");

    panel.Status().SetSDCardError();
    EXPECT_FALSE(SaveMethod(*files, "new", 4, panel, params, file));
    EXPECT_EQ(file, "2");  // written all the same
}

TEST_F(MethodLoadTest, LongNameIsSavedAsOneLineAndFindsItsFileAgain) {
    const std::string name = std::string(142, 'm') + "UseDAC=1";
    std::string file;
    ASSERT_TRUE(SaveMethod(*files, name, 4, panel, params, file));
    const std::string stored = std::string(93, 'm');  // "Name=" and the name fill a 98-byte line
    EXPECT_EQ(MethodNameOfFile(*files, file), stored);
    EXPECT_EQ(Read(file).find("UseDAC"), std::string::npos);
    // The same name saved again goes into the same file, not into a new one.
    std::string again;
    ASSERT_TRUE(SaveMethod(*files, name, 4, panel, params, again));
    EXPECT_EQ(again, file);
    EXPECT_EQ(MethodCount(*files), 1);
}

TEST_F(MethodLoadTest, SaveWithoutInstrumentWritesNothing) {
    CPanel bare;
    std::string file;
    EXPECT_FALSE(SaveMethod(*files, "A", 4, bare, params, file));
    EXPECT_EQ(file, "1");
    EXPECT_TRUE(console.Contains("Method don't saved: Data empty\n"));
    EXPECT_EQ(MethodCount(*files), 0);
}

TEST_F(MethodLoadTest, LoadingResetsTheSlotFirst) {
    Program(0);
    Program(4);
    ReadMethod(*files, "5", chrom, panel, params);  // no such file
    EXPECT_EQ(valve->GetSwitchingsCount(0), 1);
    EXPECT_EQ(valve->GetSwitchingsCount(4), 3);
    EXPECT_FALSE(console.Contains("ReadMethod: Finished"));

    Program(0);
    ReadMethod(*files, "..", chrom, panel, params);
    EXPECT_EQ(valve->GetSwitchingsCount(0), 3);
    EXPECT_TRUE(console.Contains("7\nReadMethod compare ..\n"));
    ReadMethod(*files, "", chrom, panel, params);
    EXPECT_TRUE(console.Contains("6\nДлина имени файла 0 /mnt/mmc/Methods/\n"));

    ReadMethodByIndex(3, chrom, panel, params, 4);  // beyond the last file
    EXPECT_EQ(valve->GetSwitchingsCount(4), 1);
    EXPECT_TRUE(console.Contains("ReadMethod: Finished\n"));
    EXPECT_TRUE(params.writes.empty());
}

TEST_F(MethodLoadTest, LoadAppliesTheFileToTheAskedSlot) {
    const uint32_t channel = chrom.GetChannel(0).GetUniqueNumber();
    chrom.GetChannel(0).SetStartNumber(0);
    Write("3", "[METHOD]\nName=T\n\n[CHANNEL]\nStartNumber=0\nWaitingTime=2\n\n");
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    ReadMethod(*files, "3", chrom, panel, params);
    ReadMethodByIndex(0, chrom, panel, params, 2);
    const std::vector<files_test::FakeMethodParams::Write> expected = {
        {{0, channel, 204, 0}, "2", false, 0},
        {{2, channel, 204, 0}, "2", false, 0},
    };
    EXPECT_EQ(params.writes, expected);
}

TEST_F(MethodLoadTest, PanelSavesTheNewMethodAndLoadsItAsCurrent) {
    WriteMethod("1", "A");
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    panel.Methods().SetNewMethodName("Fresh");
    EXPECT_EQ(SaveNewMethod(panel), 1);
    EXPECT_EQ(panel.Methods().GetNewMethodFile(), "2");
    EXPECT_EQ(MethodNameOfFile(*files, "2"), "Fresh");

    panel.Methods().SetCurrMethodName("A");
    EXPECT_EQ(SaveCurrMethod(panel), 1);
    EXPECT_EQ(MethodCount(*files), 2);  // rewrote file 1

    Program(0);
    LoadNewMethod(panel);
    EXPECT_EQ(panel.Methods().GetCurrMethodName(), "Fresh");
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(valve->GetSwitchingsCount(0), 1);
}

// A load by name while the unit serves (the auto-load method at a blowing run's end, the new method taken
// into use) makes no file call under the model's lock: it loads the text the index keeps, or what a save still
// queued on the card's worker will write.
TEST_F(MethodLoadTest, LoadsByNameUnderTheLockTakeTheKeptTextNotTheCard) {
    TimeValue& working = chrom.GetChannel(0).GetMethod(METHOD_SLOT_WORK).GetWaitingTime();
    TimeValue& fresh = chrom.GetChannel(0).GetMethod(METHOD_SLOT_NEW).GetWaitingTime();
    MountCard();
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    chrom.GetChannel(0).GetMethod(METHOD_SLOT_CURR).GetWaitingTime().Set(6000);
    panel.Methods().SetCurrMethodName("Auto");
    ASSERT_EQ(SaveCurrMethod(panel), 1);  // before the worker runs: on the card and in the index at once
    chrom.SetAutoLoadMethodName("Auto");

    card->SetLockCheck([this] { return mainMutex.HeldByCaller(); });
    ASSERT_TRUE(StartWorker());
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        // The worker is kept busy, so the save below is still queued when the load runs.
        HoldWorker();
        working.Set(0);
        RunAutoLoadMethod(panel);
        EXPECT_EQ(working.Get(), 6000u);
        EXPECT_EQ(panel.Methods().GetCurrMethodName(), "1");

        fresh.Set(12000);
        panel.Methods().SetNewMethodName("Fresh");
        SaveNewMethod(panel);
        EXPECT_EQ(panel.Methods().GetNewMethodFile(), "2");
        LoadNewMethod(panel);
        EXPECT_EQ(working.Get(), 12000u);
        EXPECT_EQ(panel.Methods().GetCurrMethodName(), "Fresh");
        EXPECT_EQ(panel.Status().GetCommandResult(), 1);
        // The panel's command that applies the new method loads it the same way.
        working.Set(0);
        panel.Methods().SetApplyMethod(1);
        panel.RunCommand(TYPE_NULL, 0, 6, 0, kSourceUnit);
        EXPECT_EQ(working.Get(), 12000u);
    }
    ReleaseWorker();
    EXPECT_EQ(MethodNameOfFile(*files, "2"), "Fresh");
    EXPECT_TRUE(card->LockedCalls().empty()) << card->LockedCalls().front();
    // Once landed, the new method loads from the index as it was written.
    working.Set(0);
    LoadNewMethod(panel);
    EXPECT_EQ(working.Get(), 12000u);
}

TEST_F(MethodLoadTest, DetectedAccessoryTakesOnlyItsOwnSection) {
    auto* other = new RecordingExtDev(EXT_DEV_AS, 2);
    auto* detected = new RecordingExtDev(EXT_DEV_AS, 3);
    chrom.AddExtDev(other);
    chrom.AddExtDev(detected);
    Write("1", "[METHOD]\nName=P\n\n[ALS]\nPortNumber=2\nLastVial=5\n\n[ALS]\nPortNumber=3\nLastVial=6\n\n");
    ReadPeriferyMethod(*files, "1", chrom, params, 3);
    ASSERT_EQ(params.writes.size(), 1u);
    EXPECT_EQ(params.writes[0].address.Number, detected->GetUniqueNumber());
    EXPECT_EQ(params.writes[0].text, "6");
    EXPECT_TRUE(other->calls.empty());  // the other accessory keeps its working method
    EXPECT_EQ(detected->calls, (std::vector<std::string>{"reset 0", "copy 1<0", "copy 2<0", "copy 3<0"}));

    ReadPeriferyMethod(*files, "9", chrom, params, 3);
    EXPECT_TRUE(console.Contains("ReadPeriferyMethod: Finished false\n"));
}

// A section whose PortNumber is given again belongs to the device of the last one: the values after it never
// reach the device an earlier one named.
TEST_F(MethodLoadTest, AccessorySectionFollowsItsLastPortNumber) {
    auto* first = new RecordingExtDev(EXT_DEV_AS, 2);
    chrom.AddExtDev(first);
    chrom.AddExtDev(new RecordingExtDev(EXT_DEV_HSS, 4));
    const char* texts[] = {
        "[ALS]\nPortNumber=2\nPortNumber=3\nLastVial=6\n",  // no device on port 3
        "[ALS]\nPortNumber=2\nPortNumber=4\nLastVial=6\n",  // a device of another kind on port 4
    };
    for (const char* text : texts) {
        for (const uint16_t port : {uint16_t{3}, uint16_t{4}, kAllPorts}) {
            params.writes.clear();
            ReadPeriferyMethodFromFile(text, chrom, params, 4, port);
            EXPECT_TRUE(params.writes.empty()) << text << " port " << port;
        }
    }
}

// The command routine saves and loads through the panel's own parameter access: a working value written to
// a file comes back from it after it was changed.
TEST_F(MethodLoadTest, CommandSavesTheWorkingValuesAndTheFileBringsThemBack) {
    CChannel& channel = chrom.GetChannel(0);
    const uint32_t number = channel.GetUniqueNumber();
    std::string read;
    SetParametr(panel, METHOD_SLOT_WORK, number, 203, 0, ParamValue::Text("12.5"), kSourceUnit);
    ASSERT_EQ(GetParametr(panel, METHOD_SLOT_WORK, number, 203, 0, read, kSourceUnit), "12.5");

    constexpr uint32_t kInstrumentClass = 10;
    constexpr uint32_t kSaveMethod = 38;
    panel.RunCommand(kInstrumentClass, 0, kSaveMethod, 0, kSourceUnit);
    const std::string file = MethodFileOfName(*files, chrom.GetMethodName(METHOD_SLOT_WORK));
    ASSERT_FALSE(file.empty());
    EXPECT_NE(Read(file).find("AnalysisTime=12.5"), std::string::npos) << Read(file);

    SetParametr(panel, METHOD_SLOT_WORK, number, 203, 0, ParamValue::Text("3"), kSourceUnit);
    PanelMethodParams params(panel);
    ReadMethod(*files, file, chrom, panel, params);
    EXPECT_EQ(GetParametr(panel, METHOD_SLOT_WORK, number, 203, 0, read, kSourceUnit), "12.5");
}

// Saves still queued on the card's worker count as on the card when the next save chooses its file: a second
// new method does not take the file of the first, and a name saved again goes to the file queued for it.
TEST_F(MethodLoadTest, QueuedSavesChooseTheirFilesAsIfLanded) {
    WriteMethod("1", "A");
    ASSERT_TRUE(StartWorker());
    std::vector<std::string> chosen;
    std::vector<bool> results;
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        HoldWorker();
        for (const char* name : {"B", "C", "B"}) {
            std::string file;
            SaveMethod(*files, name, 4, panel, params, file, [&results](bool written) { results.push_back(written); });
            chosen.push_back(file);
        }
        EXPECT_TRUE(results.empty());
    }
    ReleaseWorker();
    EXPECT_EQ(chosen, (std::vector<std::string>{"2", "3", "2"}));
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(MethodNameOfFile(*files, "2"), "B");
    EXPECT_EQ(MethodNameOfFile(*files, "3"), "C");
}

// A load by position under the model's lock makes no file call: it reads what a save still queued on the card's
// worker will write, what the index kept once it has landed, and nothing for a file whose removal is queued.
TEST_F(MethodLoadTest, ALoadByPositionReadsTheQueuedSaveThenTheKeptTextWithoutTheCard) {
    const uint32_t channel = chrom.GetChannel(0).GetUniqueNumber();
    chrom.GetChannel(0).SetStartNumber(0);
    Write("1", "[METHOD]\nName=A\n\n[CHANNEL]\nStartNumber=0\nWaitingTime=2\n\n");
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    ASSERT_TRUE(StartWorker());
    // The waiting time each load wrote into slot 2 ("" when the load wrote none).
    const auto loadedWaitingTime = [&] {
        params.writes.clear();
        ReadMethodByIndex(0, chrom, panel, params, 2);
        for (const auto& write : params.writes) {
            if (write.address.Class == 2 && write.address.Number == channel && write.address.Param == 204) {
                return write.text;
            }
        }
        return std::string();
    };
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        HoldWorker();
        EXPECT_EQ(loadedWaitingTime(), "2");
        params.Answer(4, channel, 204, "9");
        std::string file;
        SaveMethod(*files, "A", 4, panel, params, file);
        ASSERT_EQ(file, "1");
        // The card is not looked at: the file gone from it changes nothing.
        std::filesystem::remove(MethodPath("1"));
        EXPECT_EQ(loadedWaitingTime(), "9");
    }
    ReleaseWorker();
    ASSERT_TRUE(std::filesystem::exists(MethodPath("1")));
    std::filesystem::remove(MethodPath("1"));
    EXPECT_EQ(loadedWaitingTime(), "9");

    ASSERT_TRUE(StartWorker());
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        HoldWorker();
        DeleteMethod(*files, panel, 0);
        EXPECT_EQ(loadedWaitingTime(), "");
    }
    ReleaseWorker();
    EXPECT_EQ(panel.GetMethodIndex().Count(), 0u);
}

// The method index lists what is on the card, whatever the result reported: a save the card took while its
// error flag is set, or one whose folder sync failed after the rename, is listed (so the next new method takes
// another file), and a removal whose folder sync failed after the unlink is no longer listed. A write the card
// refused leaves the index as it was.
TEST_F(MethodLoadTest, TheIndexFollowsTheCardWhenASaveOrRemovalIsReportedFailed) {
    struct Case {
        const char* what;
        bool cardError;
        bool folderSyncFails;
        bool writeProtected;
        std::vector<std::string> listedAfterSave;
        std::vector<std::string> listedAfterDelete;
    };
    // The error flag stays once set: its case comes last.
    const Case cases[] = {
        {"the card refuses writes", false, false, true, {"A"}, {"A"}},
        {"the folder sync fails", false, true, false, {"A", "B"}, {"B", "C"}},
        {"the card's error flag set", true, false, false, {"A", "B"}, {"B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root + kMethodsDir);
        WriteMethod("1", "A");
        if (c.cardError) {
            panel.Status().SetSDCardError();
        }
        card->failFolderSync = c.folderSyncFails;
        files->SetWriteProtected(c.writeProtected);
        std::string file;
        std::vector<bool> results;
        const SaveDone heard = [&results](bool written) { results.push_back(written); };
        SaveMethod(*files, "B", 4, panel, params, file, heard);
        EXPECT_EQ(file, "2");
        EXPECT_EQ(panel.GetMethodIndex().ListedNames(), c.listedAfterSave);
        // The next new method does not overwrite a file the card took.
        SaveMethod(*files, "C", 4, panel, params, file, heard);
        EXPECT_EQ(file, c.writeProtected ? "2" : "3");
        DeleteMethod(*files, panel, 0, heard);
        EXPECT_EQ(panel.GetMethodIndex().ListedNames(), c.listedAfterDelete);
        EXPECT_EQ(results, (std::vector<bool>{false, false, false}));

        card->failFolderSync = false;
        files->SetWriteProtected(false);
        MethodIndex scanned;
        RescanMethodIndex(scanned, *files);
        EXPECT_EQ(panel.GetMethodIndex().ListedNames(), scanned.ListedNames()) << "the index is not the card";
    }
}

// A PC pairs the answers to its saves with its requests by their order: a save refused at once (no file left for
// a new method) is answered after the saves queued before it, and a save asked after it after it.
TEST_F(MethodLoadTest, ARefusedSaveIsAnsweredInItsPlaceAmongTheQueuedSaves) {
    for (unsigned n = 1; n <= kMaxMethodFiles; ++n) {
        MethodFilesTest::WriteMethod(std::to_string(n), "M" + std::to_string(n));
    }
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    ASSERT_TRUE(StartWorker());
    std::vector<std::string> answers;
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        HoldWorker();
        for (const char* name : {"M5", "Twentieth", "M7"}) {
            std::string file;
            SaveMethod(*files, name, 4, panel, params, file,
                       [&answers, name](bool written) { answers.push_back(name + std::string(written ? " 1" : " 0")); });
        }
        EXPECT_TRUE(answers.empty()) << "answered while the saves before it wait";
    }
    ReleaseWorker();
    EXPECT_EQ(answers, (std::vector<std::string>{"M5 1", "Twentieth 0", "M7 1"}));
    EXPECT_TRUE(console.Contains("Method don't saved: the files 1 to 19 all hold other methods\n"));
}
