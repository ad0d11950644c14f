#include "services/FileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimThreads.h"

namespace {

// A card in /tmp, the writer's thread and the model's lock; a gate job holds the worker while a test
// queues behind it, so what is "not yet written" does not depend on the host's speed.
class FileWriterTest : public ::testing::Test {
protected:
    FileWriterTest() : root_(MakeRoot()), card_(root_) {
        card_.MakeDirectories("/mnt/mmc");
        // The worker writes without the model's lock.
        card_.SetLockCheck([this] { return mainMutex_.HeldByCaller(); });
    }
    ~FileWriterTest() override {
        writer_.Stop();
        std::filesystem::remove_all(root_);
    }

    static std::string MakeRoot() {
        char tmpl[] = "/tmp/filewriter-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return made != nullptr ? made : "";
    }

    void Start() { ASSERT_TRUE(writer_.Start(clock_, threads_, mainMutex_)); }

    // Holds the worker in a job of its own until Open.
    void Close() {
        gate_ = std::promise<void>();
        std::shared_future<void> opened = gate_.get_future().share();
        auto entered = std::make_shared<std::promise<void>>();
        std::future<void> inside = entered->get_future();
        std::lock_guard<platform::Mutex> model(mainMutex_);
        writer_.Run(
            [opened, entered] {
                entered->set_value();
                opened.wait();
            },
            nullptr);
        held_ = std::move(inside);
    }
    void WaitClosed() { held_.wait(); }
    void Open() { gate_.set_value(); }

    // Queues a replacement as a caller does (under the lock); its result lands in `results`.
    void Save(const std::string& path, const std::string& content) {
        std::lock_guard<platform::Mutex> model(mainMutex_);
        writer_.Replace(
            path, content,
            [this, path](const std::string& text) {
                {
                    std::lock_guard<std::mutex> hold(written_);
                    writes_.push_back(path + "=" + text);
                }
                return card_.ReplaceFile(path, text) ? 0 : errno;
            },
            [this, path](int error) {
                // Results are applied under the model's lock, on the worker.
                EXPECT_TRUE(mainMutex_.HeldByCaller());
                results_.push_back(path + ":" + std::to_string(error));
            });
    }

    std::string Card(const std::string& path) const {
        std::ifstream in(root_ + path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string root_;
    platform::sim::SimFileSystem card_;
    platform::SteadyClock clock_;
    platform::sim::SimThreads threads_;
    platform::Mutex mainMutex_{platform::Mutex::Rank::Main, "mainMutex"};
    FileWriter writer_;
    std::promise<void> gate_;
    std::future<void> held_;
    std::mutex written_;
    std::vector<std::string> writes_;
    std::vector<std::string> results_;  // touched only under mainMutex
};

// Writes of one file keep their order: a write queued while the one before is on the card follows it, and
// the file ends with the later snapshot.
TEST_F(FileWriterTest, WritesOfOneFileKeepTheirOrder) {
    Start();
    Close();
    WaitClosed();
    Save("/mnt/mmc/a", "1");
    Save("/mnt/mmc/b", "x");
    Open();
    writer_.Stop();
    EXPECT_TRUE(card_.LockedCalls().empty());
    Save("/mnt/mmc/a", "2");  // after the stop: written at once (under the caller's lock), after the first
    EXPECT_EQ(writes_, (std::vector<std::string>{"/mnt/mmc/a=1", "/mnt/mmc/b=x", "/mnt/mmc/a=2"}));
    EXPECT_EQ(results_, (std::vector<std::string>{"/mnt/mmc/a:0", "/mnt/mmc/b:0", "/mnt/mmc/a:0"}));
    EXPECT_EQ(Card("/mnt/mmc/a"), "2");
}

// A later snapshot of a file whose queued write has not begun, and is the last job queued, takes its place:
// the card is written once, with the later one, and both callers hear that result. A job queued in between
// keeps the later snapshot behind it, so every caller hears its answer in the order asked.
TEST_F(FileWriterTest, ALaterSnapshotReplacesTheLastQueuedWriteOfItsFile) {
    Start();
    Close();
    WaitClosed();
    Save("/mnt/mmc/a", "1");
    Save("/mnt/mmc/a", "2");
    Save("/mnt/mmc/b", "x");
    Save("/mnt/mmc/a", "3");
    Save("/mnt/mmc/a", "4");
    EXPECT_EQ(writer_.Pending(), 4u);  // the gate, a, b and a
    Open();
    writer_.Stop();
    EXPECT_EQ(writes_, (std::vector<std::string>{"/mnt/mmc/a=2", "/mnt/mmc/b=x", "/mnt/mmc/a=4"}));
    EXPECT_EQ(results_, (std::vector<std::string>{"/mnt/mmc/a:0", "/mnt/mmc/a:0", "/mnt/mmc/b:0", "/mnt/mmc/a:0",
                                                  "/mnt/mmc/a:0"}));
    EXPECT_EQ(Card("/mnt/mmc/a"), "4");
    EXPECT_EQ(Card("/mnt/mmc/b"), "x");
}

// A save asked after a job that clears the folder lands after that job, not merged into the save asked before
// it: the file holds the later save, and each caller hears its answer in the order asked.
TEST_F(FileWriterTest, ASaveAfterAClearingJobLandsAfterIt) {
    struct Case {
        const char* what;
        std::function<void()> clear;  // queued under the lock; its answer adds "cleared"
    };
    const auto clearCard = [this] {
        for (const char* name : {"/mnt/mmc/a", "/mnt/mmc/b"}) {
            card_.RemoveFile(name);
        }
    };
    const Case cases[] = {
        {"work with its result", [&] { writer_.Run(clearCard, [this] { results_.push_back("cleared"); }); }},
        {"a removal of another path",
         [&] {
             writer_.Remove(
                 "/mnt/mmc/", [&](const std::string&) { clearCard(); return 0; },
                 [this](int) { results_.push_back("cleared"); });
         }},
    };
    for (const Case& c : cases) {
        results_.clear();
        Start();
        Close();
        WaitClosed();
        Save("/mnt/mmc/a", "1");
        {
            std::lock_guard<platform::Mutex> model(mainMutex_);
            c.clear();
        }
        Save("/mnt/mmc/a", "2");
        Open();
        writer_.Stop();
        EXPECT_EQ(Card("/mnt/mmc/a"), "2") << c.what;
        EXPECT_EQ(results_, (std::vector<std::string>{"/mnt/mmc/a:0", "cleared", "/mnt/mmc/a:0"})) << c.what;
    }
}

// Until a write lands, a reader under the lock gets the snapshot (the last queued one); a removal reads as
// gone; once landed, nothing is queued and the card holds it.
TEST_F(FileWriterTest, AReaderGetsTheSnapshotUntilTheWriteLands) {
    ASSERT_TRUE(card_.ReplaceFile("/mnt/mmc/a", "old"));
    ASSERT_TRUE(card_.ReplaceFile("/mnt/mmc/gone", "here"));
    Start();
    Close();
    WaitClosed();
    Save("/mnt/mmc/a", "new");
    Save("/mnt/mmc/a", "newer");
    {
        std::lock_guard<platform::Mutex> model(mainMutex_);
        writer_.Remove(
            "/mnt/mmc/gone", [this](const std::string&) { return card_.RemoveFile("/mnt/mmc/gone") ? 0 : errno; },
            nullptr);
        std::string content;
        bool removed = true;
        EXPECT_TRUE(writer_.Queued("/mnt/mmc/a", content, removed));
        EXPECT_EQ(content, "newer");
        EXPECT_FALSE(removed);
        EXPECT_TRUE(writer_.Queued("/mnt/mmc/gone", content, removed));
        EXPECT_TRUE(removed);
        EXPECT_FALSE(writer_.Queued("/mnt/mmc/other", content, removed));
    }
    EXPECT_EQ(Card("/mnt/mmc/a"), "old");
    Open();
    writer_.Stop();
    std::string content;
    bool removed = false;
    EXPECT_FALSE(writer_.Queued("/mnt/mmc/a", content, removed));
    EXPECT_EQ(Card("/mnt/mmc/a"), "newer");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/mnt/mmc/gone"));
}

// A write the card refuses is reported with its reason, and the old file stays; the next one is reported
// written.
TEST_F(FileWriterTest, ARefusedWriteIsReportedWithItsReason) {
    ASSERT_TRUE(card_.ReplaceFile("/mnt/mmc/a", "old"));
    Start();
    card_.SetWriteProtected(true);
    Save("/mnt/mmc/a", "new");
    writer_.Stop();
    card_.SetWriteProtected(false);
    Save("/mnt/mmc/b", "x");
    EXPECT_EQ(results_, (std::vector<std::string>{"/mnt/mmc/a:" + std::to_string(EROFS), "/mnt/mmc/b:0"}));
    EXPECT_EQ(Card("/mnt/mmc/a"), "old");
}

// An orderly stop writes every queued snapshot before the worker ends; off the lock work is done and its
// result applied under the lock, in queue order with the writes.
TEST_F(FileWriterTest, AStopWritesTheQueueFirst) {
    Start();
    Close();
    WaitClosed();
    for (int i = 0; i < 5; ++i) {
        Save("/mnt/mmc/" + std::to_string(i), "v" + std::to_string(i));
    }
    std::string read;
    {
        std::lock_guard<platform::Mutex> model(mainMutex_);
        auto text = std::make_shared<std::string>();
        writer_.Run([this, text] { card_.ReadFile("/mnt/mmc/4", *text); },
                    [this, text, &read] {
                        EXPECT_TRUE(mainMutex_.HeldByCaller());
                        read = *text;
                    });
    }
    Open();
    writer_.Stop();
    EXPECT_EQ(results_.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Card("/mnt/mmc/" + std::to_string(i)), "v" + std::to_string(i));
    }
    EXPECT_EQ(read, "v4");
    EXPECT_EQ(writer_.Pending(), 0u);
    EXPECT_TRUE(card_.LockedCalls().empty());
}

// Without its thread (before the start-up starts it, after the end) a save is done at once, its result
// heard before the call returns.
TEST_F(FileWriterTest, WithoutItsThreadASaveIsDoneAtOnce) {
    Save("/mnt/mmc/a", "1");
    EXPECT_EQ(results_, (std::vector<std::string>{"/mnt/mmc/a:0"}));
    EXPECT_EQ(Card("/mnt/mmc/a"), "1");
    EXPECT_EQ(writer_.Pending(), 0u);
}

// A job queued while the worker stops, just before the queue is looked at, is not lost: it is done at once,
// as after the stop, and heard once; nothing stays queued.
TEST_F(FileWriterTest, AJobQueuedAsTheWorkerStopsIsDone) {
    Start();
    bool stopped = false;
    writer_.SetQueueingHook([&] {
        if (!stopped) {
            stopped = true;
            writer_.Stop();
        }
    });
    int heard = 0;
    writer_.Replace(
        "/mnt/mmc/a", "1", [this](const std::string& text) { return card_.ReplaceFile("/mnt/mmc/a", text) ? 0 : errno; },
        [&heard](int error) {
            EXPECT_EQ(error, 0);
            ++heard;
        });
    writer_.SetQueueingHook(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(writer_.Running());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(writer_.Pending(), 0u);
    EXPECT_EQ(Card("/mnt/mmc/a"), "1");
}

}  // namespace
