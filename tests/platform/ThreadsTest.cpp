/*
 * Tests the thread starter in four ways. Start must apply its scheduling inside the new thread
 * before the body runs. The simulated starter must record a priority under the full name. A start
 * into a Thread not yet joined, or a join from the thread itself, must be refused with an ERROR
 * line on the console. The static asserts let a Thread be moved by construction but not by
 * assignment.
 */
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimThreads.h"

namespace {

// Remembers every scheduling asked for, and from which thread.
class RecordingThreads : public platform::Threads {
public:
    std::vector<int> Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

protected:
    // Records the FIFO priority only when called from the thread being scheduled, and -1
    // otherwise, so a test can tell scheduling applied in the new thread from scheduling applied
    // by the starter. Returning true lets Start go on.
    bool ApplyScheduling(pthread_t thread, const std::string&, platform::Scheduling scheduling) override {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.push_back(pthread_equal(thread, pthread_self()) ? scheduling.fifoPriority : -1);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<int> asked_;
};

}  // namespace

// A time-sharing thread started by a FIFO thread would inherit FIFO unless its policy is set as well.
TEST(ThreadsTest, EveryStartAppliesItsSchedulingInTheNewThreadBeforeTheBody) {
    RecordingThreads threads;
    std::vector<int> seenByBody;
    platform::Thread a;
    platform::Thread b;
    // The body reads Asked() itself, so seeing {0} there shows the scheduling was applied before
    // the body ran.
    ASSERT_TRUE(threads.Start(a, "TimeSharing", platform::Scheduling{0}, [&] { seenByBody = threads.Asked(); }));
    a.Join();
    EXPECT_EQ(seenByBody, std::vector<int>{0});
    ASSERT_TRUE(threads.Start(b, "Fifo", platform::Scheduling{50}, [] {}));
    b.Join();
    EXPECT_EQ(threads.Asked(), (std::vector<int>{0, 50}));
}

TEST(ThreadsTest, SimulatedThreadsRecordALongNameUnderItsFullName) {
    platform::sim::SimThreads threads;
    platform::Thread t;
    ASSERT_TRUE(threads.Start(t, "BusShedulerCycleProc", platform::Scheduling{99}, [] {}));
    t.Join();
    EXPECT_EQ(threads.RequestedPriority("BusShedulerCycleProc"), 99);
    // The 15-character prefix of the name gets priority 0, so the name was recorded without being
    // shortened.
    EXPECT_EQ(threads.RequestedPriority("BusShedulerCycl"), 0);
}

TEST(ThreadsTest, StartIntoAThreadNotYetJoinedIsRefusedAndSaid) {
    platform::sim::CaptureConsole console;
    platform::sim::SimThreads threads;
    platform::Thread t;
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    ASSERT_TRUE(threads.Start(t, "First", {}, [&] {
        ++runs;
        while (!release.load()) {
            std::this_thread::yield();
        }
    }));
    // The first body is still spinning, so t is not joined yet. The refused start must not run its
    // body, which runs == 1 and StartCount() == 1 confirm.
    EXPECT_FALSE(threads.Start(t, "Second", {}, [&] { ++runs; }));
    EXPECT_TRUE(console.Contains("ERROR: Threads::Start: Second: the thread before it was not joined\n"));
    release.store(true);
    EXPECT_TRUE(t.Join());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(threads.StartCount(), 1);
}

// Overwriting a running thread would end the process; it does not compile.
static_assert(!std::is_move_assignable_v<platform::Thread>);
static_assert(std::is_move_constructible_v<platform::Thread>);

TEST(ThreadsTest, JoinFromTheThreadItselfIsRefusedAndSaid) {
    platform::sim::CaptureConsole console;
    platform::sim::SimThreads threads;
    platform::Thread t;
    std::atomic<bool> started{false};
    std::atomic<int> selfJoin{-1};
    ASSERT_TRUE(threads.Start(t, "SelfJoin", {}, [&] {
        while (!started.load()) {
            std::this_thread::yield();
        }
        // Join on t from inside its own body must return false, and the outer Join still succeeds
        // afterwards.
        selfJoin.store(t.Join() ? 1 : 0);
    }));
    started.store(true);
    EXPECT_TRUE(t.Join());
    EXPECT_EQ(selfJoin.load(), 0);
    EXPECT_TRUE(console.Contains("ERROR: Thread::Join: a thread cannot wait for itself\n"));
}
