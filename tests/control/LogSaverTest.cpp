#include "control/LogSaver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bus/Adapter.h"
#include "control/DataFileBlocks.h"
#include "services/Log.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimThreads.h"
#include "regulation/Detector.h"

namespace {

// One channel with a detector on the hub's data path, the card in a scratch folder.
class LogSaverTest : public ::testing::Test {
protected:
    LogSaverTest() : root(MakeRoot()), files(root) {}
    ~LogSaverTest() override { std::filesystem::remove_all(root); }

    static std::string MakeRoot() {
        char tmpl[] = "/tmp/logsaver-XXXXXX";
        return ::mkdtemp(tmpl);
    }

    void SetUp() override {
        std::filesystem::create_directories(root + "/mnt/mmc");
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        chrom.SetDataSaveEnable(1);
        hub.SetChrom(&chrom);
        hub.SetGlobalTime(&rig.clock);
        first = AddDetector(0x01020304, 0);
        saver.SetLog(&log);
        saver.SetChrom(&chrom);
        saver.SetMainMutex(&mainMutex);
        saver.SetEvents(&events);
        saver.SetPlatform(files, clock, threads);
    }

    CDetector* AddDetector(uint32_t boardUnique, uint16_t number) {
        CDetector* detector = model_rig::Make<CDetector>(TYPE_DET, 0);
        detector->SetUniqueNumber(boardUnique);
        detector->SetEqualNumber(number);
        chrom.AddDetector(detector);
        return detector;
    }

    void Feed(CDetector* detector, int values, uint8_t mark = 1) {
        for (int k = 0; k < values; ++k) {
            hub.SaveDetectorValue(detector, static_cast<float>(k), mark);
        }
    }

    // The error notices posted so far, as "number:code".
    std::vector<std::string> Notices() {
        std::vector<std::string> posted;
        MessageRecord record;
        while (GetMessageCount(events) != 0) {
            PopMessageRecord(events, record);
            posted.push_back(std::to_string(record.number) + ":" + std::to_string(record.code));
        }
        return posted;
    }

    int Occurrences(const std::string& piece) const {
        const std::string text = console.Text();
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) {
            ++n;
        }
        return n;
    }

    std::string NotSavedNotice() {
        return std::to_string(chrom.GetChannel(0).GetUniqueNumber()) + ":" + std::to_string(CLogSaver::kErrorSDCard);
    }

    std::string DataFile(const std::string& name) {
        std::ifstream in(root + "/mnt/mmc/Data/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void Touch(const std::string& name) {
        std::filesystem::create_directories(root + "/mnt/mmc/Data");
        std::ofstream(root + "/mnt/mmc/Data/" + name) << "x";
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    std::string root;
    platform::sim::SimFileSystem files;
    platform::sim::ManualClock clock;
    platform::sim::SimThreads threads;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CLog log;
    EventQueue events;
    CChromatograph chrom;
    CAdapter hub;
    CDetector* first = nullptr;
    CLogSaver saver;
};

}  // namespace

TEST_F(LogSaverTest, ACardWithoutTheFolderGetsItAndTheFirstFileWithBlocksOfTheRun) {
    Feed(first, 137);
    Feed(first, 1, 0);  // the run ends: the last 37 values go out as a shorter block
    saver.SavePass();

    CChannel& channel = chrom.GetChannel(0);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/mnt/mmc/Data"));
    EXPECT_EQ(channel.GetLastDetSaveFileName(), "1");
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
    EXPECT_EQ(channel.GetDetSaveFileHandle(), -1);
    const std::string data = DataFile("1.cnt");
    ASSERT_EQ(data.size(), 408u + 156u);
    EXPECT_EQ(data.substr(0, 8), std::string("\x01\x02\x03\x04\x00\x01\x01\x64", 8));
    EXPECT_EQ(data.substr(408, 8), std::string("\x01\x02\x03\x04\x00\x01\x01\x25", 8));
    EXPECT_TRUE(console.Contains("SaveDataProc write 408  bytes\n"));
    EXPECT_TRUE(console.Contains("SaveDataProc write 156  bytes\n"));
    EXPECT_TRUE(console.Contains("SaveDataProc CloseDetSaveFile\n"));
    EXPECT_EQ(log.GetThreadMark(), CLogSaver::kActivityCode);
}

TEST_F(LogSaverTest, TheNextNumberIsOneAboveTheHighestLeadingNumber) {
    struct Case {
        std::vector<std::string> present;
        std::string next;
    };
    const Case cases[] = {
        {{}, "1"},
        {{"7.cnt", "12.cnt"}, "13"},
        {{"notes.txt", "abc5.cnt"}, "1"},
        {{"3.cnt", "20x"}, "21"},
        // A signed name counts 0 too: it must not wrap the number round onto a file already there.
        {{"-1.cnt", "4.cnt"}, "5"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(root + "/mnt/mmc/Data");
        std::filesystem::create_directories(root + "/mnt/mmc/Data");
        for (const std::string& name : c.present) {
            Touch(name);
        }
        std::string name;
        int fd = -1;
        saver.OpenNewDataFile(name, fd);
        EXPECT_EQ(name, c.next);
        EXPECT_GE(fd, 0);
        ::close(fd);
        EXPECT_TRUE(std::filesystem::exists(root + "/mnt/mmc/Data/" + c.next + ".cnt"));
        EXPECT_EQ((std::filesystem::status(root + "/mnt/mmc/Data/" + c.next + ".cnt").permissions() &
                   std::filesystem::perms::others_write),
                  std::filesystem::perms::none);
    }
}

TEST_F(LogSaverTest, TwoDetectorsKeepTheFileOpenUntilBothEnded) {
    CDetector* second = AddDetector(0x0A0B0C0D, 1);
    Feed(first, 100);
    Feed(second, 100);
    saver.SavePass();
    CChannel& channel = chrom.GetChannel(0);
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 1);

    Feed(first, 1, 0);
    saver.SavePass();
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 1);

    Feed(second, 10);
    Feed(second, 1, 0);
    saver.SavePass();
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
    EXPECT_EQ(DataFile("1.cnt").size(), 408u + 408u + 48u);
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/Data/2.cnt"));
}

TEST_F(LogSaverTest, SavingOffLeavesTheQueueAndTheOpenFileAlone) {
    Feed(first, 100);
    saver.SavePass();
    CChannel& channel = chrom.GetChannel(0);
    ASSERT_EQ(channel.IsDetSaveFileOpened(), 1);
    Feed(first, 100);
    Feed(first, 1, 0);
    chrom.SetDataSaveEnable(0);
    saver.SavePass();
    EXPECT_EQ(channel.GetDetSaveDataCount(), 1u);
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 1);
    EXPECT_EQ(DataFile("1.cnt").size(), 408u);
    chrom.SetDataSaveEnable(1);
    saver.SavePass();
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
    EXPECT_EQ(DataFile("1.cnt").size(), 816u);
}

// Without a folder to write in, no block lands anywhere: the run's data are said to be lost once, on the
// console and as the channel's error, and the channel still ends its file when the run ends.
TEST_F(LogSaverTest, AFolderThatCannotBeMadeSaysOnceThatNothingIsSavedAndStillCloses) {
    std::filesystem::remove_all(root + "/mnt/mmc");
    Feed(first, 100);
    saver.SavePass();
    Feed(first, 100);
    Feed(first, 1, 0);
    saver.SavePass();
    EXPECT_TRUE(console.Contains("DIR not created\n"));
    EXPECT_EQ(Occurrences("are not saved"), 1);
    EXPECT_FALSE(console.Contains("SaveDataProc write "));
    EXPECT_EQ(Notices(), std::vector<std::string>{NotSavedNotice()});
    EXPECT_EQ(chrom.GetChannel(0).IsDetSaveFileOpened(), 0);
    EXPECT_EQ(chrom.GetChannel(0).GetDetSaveDataCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc"));
}

// A full card: no file can be made. The run is said to be lost once, and the next run, on a card with room
// again, gets its file.
TEST_F(LogSaverTest, AFullCardSaysOnceThatTheRunIsNotSavedAndTheNextRunSavesAgain) {
    files.SetFreeSpace(0);
    Feed(first, 100);
    saver.SavePass();
    CChannel& channel = chrom.GetChannel(0);
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 1);
    EXPECT_EQ(channel.GetDetSaveFileHandle(), -1);
    Feed(first, 100);
    Feed(first, 1, 0);
    saver.SavePass();
    EXPECT_EQ(Occurrences("SaveDataProc: the data of channel "), 1);
    EXPECT_TRUE(console.Contains("are not saved: no data file (No space left on device)\n"));
    EXPECT_EQ(Notices(), std::vector<std::string>{NotSavedNotice()});
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(root + "/mnt/mmc/Data"));

    files.SetFreeSpace(-1);
    Feed(first, 100);
    Feed(first, 1, 0);
    saver.SavePass();
    EXPECT_EQ(DataFile("1.cnt").size(), 408u);
    EXPECT_TRUE(Notices().empty());
}

// The card fills in the middle of a record: the file ends at the last whole record, so a reader never finds
// a record shifted by a cut one, and the rest of the run is said to be lost once.
TEST_F(LogSaverTest, ACardThatFillsEndsTheFileAtTheLastWholeRecord) {
    const int64_t frees[] = {408 + 100, 408, 408 + 407};
    for (int64_t free : frees) {
        std::filesystem::remove_all(root + "/mnt/mmc/Data");
        console.Clear();
        files.SetFreeSpace(free);
        Feed(first, 300);
        saver.SavePass();
        Feed(first, 100);
        Feed(first, 1, 0);
        saver.SavePass();
        const std::string path = root + "/mnt/mmc/Data/1.cnt";
        EXPECT_EQ(std::filesystem::file_size(path), 408u) << free;
        EXPECT_EQ(BlocksOf(path)[0x01020304], std::vector<size_t>{408}) << free;
        EXPECT_EQ(Occurrences("are not saved: 1.cnt ends at 408 bytes\n"), 1) << free;
        EXPECT_EQ(Notices(), std::vector<std::string>{NotSavedNotice()}) << free;
        EXPECT_EQ(chrom.GetChannel(0).IsDetSaveFileOpened(), 0) << free;
        EXPECT_EQ(chrom.GetChannel(0).GetLastDetSaveFileName(), "1") << free;
    }
}

namespace {
// A card on which another writer takes the first number the saver picks, just before the saver creates it.
class NumberTakenFiles : public platform::sim::SimFileSystem {
public:
    using SimFileSystem::SimFileSystem;
    mutable int creates = 0;

protected:
    int DoCreateNew(const std::string& hostPath) const override {
        if (creates++ == 0) {
            std::ofstream(hostPath) << "older run";
        }
        return SimFileSystem::DoCreateNew(hostPath);
    }
};
}  // namespace

TEST_F(LogSaverTest, ANumberAlreadyTakenIsNotTruncatedButPassedOver) {
    NumberTakenFiles taken(root);
    saver.SetPlatform(taken, clock, threads);
    Touch("4.cnt");
    std::string name;
    int fd = -1;
    saver.OpenNewDataFile(name, fd);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(name, "6");
    EXPECT_EQ(DataFile("5.cnt"), "older run");
    EXPECT_TRUE(std::filesystem::exists(root + "/mnt/mmc/Data/6.cnt"));
}

// The bus thread and the main loop must not wait on the card: every write happens with mainMutex free.
TEST_F(LogSaverTest, RecordsAreWrittenWithTheModelLockFree) {
    int writes = 0;
    int lockedWrites = 0;
    files.SetWriteHook([&] {
        ++writes;
        if (mainMutex.try_lock()) {
            mainMutex.unlock();
        } else {
            ++lockedWrites;
        }
    });
    Feed(first, 300);
    Feed(first, 1, 0);
    saver.SavePass();
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(lockedWrites, 0);
    EXPECT_EQ(DataFile("1.cnt").size(), 3u * 408u);
}

// Every pass that wrote to a run's file flushes it to the card, with the model lock free, so a power cut loses
// at most the last pass of the run; a pass with nothing for the file leaves it alone, and the run's end
// flushes it once more as it closes.
TEST_F(LogSaverTest, EachPassFlushesWhatItWroteWithTheModelLockFree) {
    int syncs = 0;
    int lockedSyncs = 0;
    files.SetSyncHook([&] {
        ++syncs;
        if (mainMutex.try_lock()) {
            mainMutex.unlock();
        } else {
            ++lockedSyncs;
        }
    });
    const struct {
        const char* what;
        int values;
        bool runEnds;
        int syncs;  // in all, after the pass
    } passes[] = {
        {"a block of the run", 100, false, 1},
        {"nothing new", 0, false, 1},
        {"two more blocks", 200, false, 2},
        {"the run's end", 0, true, 3},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.what);
        Feed(first, pass.values);
        if (pass.runEnds) {
            Feed(first, 1, 0);
        }
        saver.SavePass();
        EXPECT_EQ(syncs, pass.syncs);
    }
    EXPECT_EQ(lockedSyncs, 0);
    EXPECT_EQ(DataFile("1.cnt").size(), 3u * 408u);
}

TEST_F(LogSaverTest, TheThreadPassesEveryThirtySecondsAndStops) {
    Feed(first, 100);
    saver.Start();
    EXPECT_TRUE(console.Contains("SaveDataProc created!!!\n"));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_TRUE(console.Contains("CLogSaver: SaveDataProc: HELLO pid = "));
    EXPECT_EQ(DataFile("1.cnt").size(), 408u);
    Feed(first, 100);
    clock.Advance(CLogSaver::kPassMicros - 1);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(DataFile("1.cnt").size(), 408u);
    clock.Advance(1);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    {
        std::lock_guard<platform::Mutex> guard(mainMutex);
        EXPECT_EQ(chrom.GetChannel(0).GetDetSaveDataCount(), 0u);
    }
    EXPECT_EQ(DataFile("1.cnt").size(), 816u);
    saver.Stop();
}

// An orderly end comes between two passes: what was queued since the last one reaches the card, and every
// open file is flushed and closed, the run's name kept for a restore. A run still under way ends its file at
// its last whole block; while saving is off the queue is left as it is, but the open file still closes.
TEST_F(LogSaverTest, AStopWritesWhatWasQueuedSinceTheLastPassAndClosesTheFiles) {
    struct Case {
        const char* what;
        int values;      // fed after the first pass, which wrote one block
        bool runEnds;
        bool savingOn;
        size_t written;  // bytes on the card after the stop
        size_t left;     // records still queued
    };
    const Case cases[] = {
        {"a run that ended", 137, true, true, 408 + 408 + 156, 0},
        {"a run under way", 250, false, true, 3 * 408, 0},
        {"saving off", 100, true, false, 408, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root + "/mnt/mmc/Data");
        CChannel& channel = chrom.GetChannel(0);
        channel.SetLastDetSaveFileName("");
        chrom.SetDataSaveEnable(1);
        Feed(first, 100);
        saver.Start();
        ASSERT_TRUE(clock.WaitForSleepers(1));
        ASSERT_EQ(DataFile("1.cnt").size(), 408u);
        {
            std::lock_guard<platform::Mutex> guard(mainMutex);
            Feed(first, c.values);
            if (c.runEnds) {
                Feed(first, 1, 0);
            }
            chrom.SetDataSaveEnable(c.savingOn ? 1 : 0);
        }
        clock.Advance(CLogSaver::kPassMicros / 2);
        saver.Stop();
        EXPECT_EQ(DataFile("1.cnt").size(), c.written);
        EXPECT_EQ(channel.GetDetSaveDataCount(), c.left);
        EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
        EXPECT_EQ(channel.GetDetSaveFileHandle(), -1);
        EXPECT_EQ(channel.GetLastDetSaveFileName(), "1");
        EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/Data/2.cnt"));
        while (channel.PopDetSaveData()) {
        }
        Feed(first, 1, 0);  // the detector's run ends for the next case
        while (channel.PopDetSaveData()) {
        }
    }
}
