/*
 * Checks Mutex's rank order and hold statistic. Locks taken Main, then Bus, then Other print
 * nothing, as do two Other locks taken together. In builds where kOrderChecked is set, taking a
 * lower rank while holding a later one prints one ERROR line naming both. With SetHoldClock
 * swapped for a settable nanosecond counter, MaxHoldMicros keeps the longest lock-to-unlock span,
 * whether taken by lock or try_lock, until ResetHoldStatistic sets it back to 0.
 */
#include "platform/Mutex.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/sim/CaptureConsole.h"

using platform::Mutex;

namespace {
// queue and table share the rank Other, so either may be taken while the other is held.
struct Locks {
    Mutex main{Mutex::Rank::Main, "mainMutex"};
    Mutex bus{Mutex::Rank::Bus, "busMutex"};
    Mutex queue{Mutex::Rank::Other, "queueMutex"};
    Mutex table{Mutex::Rank::Other, "tableMutex"};
};
}  // namespace

TEST(MutexTest, TheHouseOrderIsSilent) {
    platform::sim::CaptureConsole console;
    Locks l;
    {
        std::lock_guard<Mutex> a(l.main);
        std::lock_guard<Mutex> b(l.bus);
        std::lock_guard<Mutex> c(l.queue);
        std::lock_guard<Mutex> d(l.table);
    }
    {
        std::lock_guard<Mutex> b(l.bus);
        std::lock_guard<Mutex> c(l.table);
    }
    std::lock_guard<Mutex> a(l.main);
    EXPECT_EQ(console.Text(), "");
}

TEST(MutexTest, AnInversionIsReported) {
    if (!Mutex::kOrderChecked) {
        GTEST_SKIP() << "the lock order is checked in debug builds";
    }
    struct Case {
        const char* first;
        const char* second;
        const char* line;
    };
    const Case cases[] = {
        {"bus", "main", "ERROR: lock order: mainMutex taken while holding busMutex\n"},
        {"queue", "main", "ERROR: lock order: mainMutex taken while holding queueMutex\n"},
        {"queue", "bus", "ERROR: lock order: busMutex taken while holding queueMutex\n"},
    };
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        Locks l;
        // Any name other than "main" or "bus" picks the queue lock.
        auto pick = [&](const std::string& name) -> Mutex& {
            return name == "main" ? l.main : name == "bus" ? l.bus : l.queue;
        };
        {
            std::lock_guard<Mutex> a(pick(c.first));
            std::lock_guard<Mutex> b(pick(c.second));
        }
        EXPECT_EQ(console.Text(), c.line) << c.first << " then " << c.second;
        // Once both are let go, the right order is silent again (fresh locks: the thread sanitizer
        // would see the pair above taken both ways).
        Locks again;
        std::lock_guard<Mutex> a(again.main);
        std::lock_guard<Mutex> b(again.bus);
        EXPECT_EQ(console.Text(), c.line);
    }
}

namespace {
// Nanoseconds set by hand, so each hold lasts exactly what the test adds.
int64_t mutexTestNanos = 0;
int64_t MutexTestClock() { return mutexTestNanos; }
}  // namespace

TEST(MutexTest, TheLongestHoldIsKeptUntilReset) {
    // SetHoldClock returns the previous clock, which is restored at the end so later tests time
    // with it.
    const Mutex::HoldClock before = Mutex::SetHoldClock(&MutexTestClock);
    Mutex lock(Mutex::Rank::Other, "heldMutex");
    auto hold = [&](int64_t micros, bool trying) {
        if (trying) {
            ASSERT_TRUE(lock.try_lock());
        } else {
            lock.lock();
        }
        mutexTestNanos += micros * 1000;
        lock.unlock();
        // The 50 ms between an unlock and the next lock must not count toward any hold.
        mutexTestNanos += 50000000;  // time between holds is no hold
    };
    EXPECT_EQ(lock.MaxHoldMicros(), 0u);
    hold(7000, false);
    hold(300, false);
    // The maximum stays at 7000; the holds are not summed (not 7300).
    EXPECT_EQ(lock.MaxHoldMicros(), 7000u);
    // A hold taken with try_lock is timed the same way.
    hold(9000, true);
    EXPECT_EQ(lock.MaxHoldMicros(), 9000u);
    lock.ResetHoldStatistic();
    EXPECT_EQ(lock.MaxHoldMicros(), 0u);
    hold(20, false);
    EXPECT_EQ(lock.MaxHoldMicros(), 20u);
    Mutex::SetHoldClock(before);
}
