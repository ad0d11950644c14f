// The stepped clock keeping its threads in lockstep: one thread at a time in a fixed order, the clock moving
// only when none can go on, waits on locks, descriptors and other threads counted in the clock's time.
#include "platform/Lockstep.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Mutex.h"
#include "platform/Threads.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"

namespace {

using platform::sim::ManualClock;
using namespace std::chrono_literals;

// Real-time bound for Settle and RunFor; when it passes, they fail and name the thread still
// running.
constexpr auto kHangLimit = 60s;

class LockstepTest : public ::testing::Test {
protected:
    LockstepTest() {
        // The clock is put in step first, because the threads take clock.InStep() to follow it.
        clock.KeepInStep();
        threads.KeepInStep(clock.InStep());
    }
    ~LockstepTest() override {
        // Stopping the token ends every sleep, so each thread can return before the loop below
        // joins it.
        clock.RequestStop(stop);
        clock.ReleaseThreads();
        for (platform::Thread& thread : started) {
            thread.Join();
        }
    }
    // Starts a thread at that priority, kept in step.
    void Start(const std::string& name, int priority, std::function<void()> body) {
        // A deque keeps references to earlier Thread objects valid as more are added, so
        // started.back() stays usable.
        started.emplace_back();
        // ASSERT_TRUE here returns only from Start; the test body keeps running.
        ASSERT_TRUE(threads.Start(started.back(), name, platform::Scheduling{priority}, std::move(body)));
    }
    void Settle() {
        std::string running;
        ASSERT_TRUE(clock.Settle(kHangLimit, running)) << running;
    }
    void RunFor(uint64_t micros) {
        std::string running;
        ASSERT_TRUE(clock.RunFor(micros, kHangLimit, running)) << running;
    }
    // What the threads noted, in the order they did.
    std::vector<std::string> Noted() {
        std::lock_guard<std::mutex> lock(notedMutex);
        return noted;
    }
    void Note(const std::string& what) {
        std::lock_guard<std::mutex> lock(notedMutex);
        noted.push_back(what);
    }

    // The clock starts at 1000, which is why the expected times below are offset by 1000.
    ManualClock clock{1000};
    platform::sim::SimThreads threads;
    std::deque<platform::Thread> started;
    // Ends every thread's sleep at the teardown.
    platform::StopToken stop;
    std::mutex notedMutex;
    std::vector<std::string> noted;
};

}  // namespace

TEST_F(LockstepTest, ThreadsDueTogetherRunOneAtATimeByPriorityThenByStart) {
    // Each notes its name, sleeps to the same deadline and notes again; the first started lowest.
    for (const auto& [name, priority] : {std::pair{"low", 0}, {"high", 99}, {"mid", 1}, {"low2", 0}}) {
        // The name is copied into the lambda because the pair's pointer does not outlive the loop.
        Start(name, priority, [this, name = std::string(name)] {
            Note(name);
            if (clock.SleepUntil(2000, stop)) {
                Note(name + "+");
            }
        });
    }
    RunFor(5000);
    // Priority decides first (99, then 1); the two priority-0 threads keep their start order, both
    // before the deadline and after it.
    EXPECT_EQ(Noted(), (std::vector<std::string>{"high", "mid", "low", "low2", "high+", "mid+", "low+", "low2+"}));
    // RunFor moves the clock its full 5000 even after every thread has finished: 1000 + 5000 =
    // 6000.
    EXPECT_EQ(clock.Now(), 6000u);
}

TEST_F(LockstepTest, TheClockMovesToEachDeadlineInTurnAndNotBeyondTheStep) {
    std::vector<uint64_t> woke;
    Start("paced", 0, [&] {
        platform::Periodic pace(clock, 90);
        while (pace.Wait(stop)) {
            woke.push_back(clock.Now());
        }
    });
    RunFor(300);
    // With a period of 90 from 1000, the wakes come at 1090, 1180 and 1270; the next, at 1360,
    // lies past the step's end.
    EXPECT_EQ(woke, (std::vector<uint64_t>{1090, 1180, 1270}));
    EXPECT_EQ(clock.Now(), 1300u);
}

TEST_F(LockstepTest, AWaiterForALockHeldThroughASleepLetsTheClockMove) {
    platform::Mutex lock(platform::Mutex::Rank::Main, "model");
    std::atomic<uint64_t> tookAt{0};
    Start("holder", 99, [&] {
        std::lock_guard<platform::Mutex> hold(lock);
        // The higher-priority holder runs first and sleeps holding the lock; the waiter blocked on
        // it still counts as waiting, so the clock reaches 1500.
        clock.SleepUntil(clock.Now() + 500, stop);
    });
    Start("waiter", 0, [&] {
        std::lock_guard<platform::Mutex> hold(lock);
        tookAt.store(clock.Now());
    });
    RunFor(1000);
    EXPECT_EQ(tookAt.load(), 1500u);
}

TEST_F(LockstepTest, ADescriptorWaitEndsOnDataBeforeTheClockMovesAndTimesOutInClockTime) {
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::vector<std::pair<platform::WaitResult, uint64_t>> waits;
    Start("reader", 0, [&] {
        for (int i = 0; i < 2; ++i) {
            pollfd entry{pair[0], POLLIN, 0};
            // The timeout of 1000 ends the second wait at 1001000, which is 1,000,000 clock
            // microseconds after it began at 1000.
            const platform::WaitResult result = platform::WaitDescriptors(&entry, 1, stop, 1000);
            char byte = 0;
            if (result == platform::WaitResult::Ready) {
                EXPECT_EQ(::read(pair[0], &byte, 1), 1);
            }
            waits.emplace_back(result, clock.Now());
        }
    });
    // The first Settle lets the reader block on the socket before any byte is written.
    Settle();
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    Settle();
    ASSERT_EQ(waits.size(), 1u);
    // The byte ends the wait while the clock still reads 1000.
    EXPECT_EQ(waits[0], std::pair(platform::WaitResult::Ready, uint64_t{1000}));
    RunFor(1000000);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[1], std::pair(platform::WaitResult::TimedOut, uint64_t{1001000}));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_F(LockstepTest, AJoinOfAThreadAsleepOnTheClockLetsTheClockMove) {
    std::atomic<uint64_t> joinedAt{0};
    Start("parent", 0, [&] {
        platform::Thread child;
        threads.Start(child, "child", platform::Scheduling{}, [&] {
            platform::StopToken never;
            // The child uses a token of its own that never stops, so only its 700 of clock time
            // ends the sleep: 1000 + 700 = 1700.
            clock.SleepUntil(clock.Now() + 700, never);
        });
        // The join counts as a wait, so the clock can move on to the child's deadline.
        child.Join();
        joinedAt.store(clock.Now());
    });
    RunFor(1000);
    EXPECT_EQ(joinedAt.load(), 1700u);
}

TEST_F(LockstepTest, AThreadThatNeverComesToWaitForTheClockIsNamed) {
    // It waits for something the clock does not know of, as a thread blocked in a call the unit should not make.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A wait on a future is unknown to the clock, so the thread never reaches a point where the
    // clock may move.
    Start("blocked", 0, [released] { released.wait(); });
    std::string running;
    EXPECT_FALSE(clock.Settle(50ms, running));
    // The report must begin with the thread's name followed by " (".
    EXPECT_EQ(running.rfind("blocked (", 0), 0u) << running;
    // Releasing the future lets the thread end, so the teardown's join can return.
    release.set_value();
}
