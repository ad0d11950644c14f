// A clock that moves only when a test or the simulation steps it, so timed behaviour gives the same verdict
// on any host.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "platform/Clock.h"
#include "platform/Lockstep.h"

namespace platform::sim {

// A clock that moves only when told to. Threads sleeping on it wake when Advance passes their deadline;
// WaitForSleepers lets a test know that every thread has finished its pass and is asleep again.
//
// Kept in step (KeepInStep), it knows every thread started on the platform from then on and lets one of them
// run at a time (see Lockstep.h): Settle runs them turn by turn until none can go on without the clock,
// RunFor moves the clock from one deadline to the next, settling at each. A test's figures in unit time are
// then the same on a slow host as on a fast one. ReleaseThreads ends the stepping (a test's teardown): the
// threads then run side by side and wake on their deadlines as without it.
class ManualClock : public Clock, public Lockstep {
public:
    explicit ManualClock(uint64_t startMicros = 0);
    ~ManualClock() override;

    void Advance(uint64_t micros);
    void AdvanceMillis(uint64_t millis) { Advance(millis * 1000); }
    // Makes the tick counter fail with this error number (0: work again).
    void SetTicksFail(int errnum) { ticksFail_.store(errnum); }

    // Waits, at most `timeout` of real time, until exactly `count` threads sleep on this clock and none of
    // them is due. False on timeout.
    bool WaitForSleepers(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // How many threads sleep on this clock now; `due` tells whether one of them has been woken but has not
    // run yet.
    int Sleeping(bool& due);

    // From now on the threads the platform starts are kept in step.
    void KeepInStep() { inStep_.store(true); }
    Lockstep* InStep() override { return inStep_.load() ? this : nullptr; }
    LockstepThread* Admit(const std::string& name, int fifoPriority) override;
    // Lets every thread kept in step run on its own from now on.
    void ReleaseThreads();

    // Gives the threads kept in step their turns until none can go on without the clock moving. Only a hung
    // thread makes it give up: after `hangLimit` of real time in one turn it answers false and describes the
    // thread in `running`.
    bool Settle(std::chrono::milliseconds hangLimit, std::string& running);
    // Moves time on by `micros` from one deadline of a thread to the next, settling before each move and at
    // the end; false (with `running` as Settle) when a thread hung.
    bool RunFor(uint64_t micros, std::chrono::milliseconds hangLimit, std::string& running);
    // Settles, then moves to the earliest deadline a thread waits for, at most `micros` on; false as Settle.
    bool RunToNextDeadline(uint64_t micros, std::chrono::milliseconds hangLimit, std::string& running);

protected:
    uint64_t DoNow() override { return now_.load(); }
    int DoReadTicks(uint32_t& hundredths) override;
    void DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline) override;
    void OnSleepStart(uint64_t deadline, const StopToken& stop) override;
    void OnSleepEnd(uint64_t deadline) override;

private:
    class Stepped;
    // The thread kept in step that is calling, when it is one of this clock's and the stepping goes on.
    Stepped* Caller();
    // With mutex_ held: this clock's record of the thread; null for a thread it does not keep in step.
    Stepped* Find(const LockstepThread* thread) const;
    // With mutex_ held: the thread whose turn comes next, or null when none can go on.
    Stepped* NextTurn();
    bool CanGoOn(const Stepped& thread);
    // With mutex_ held: the thread's name and what it does.
    std::string Describe(const Stepped& thread);
    // With mutex_ held: gives turns until none can go on; false after `hangLimit` in one turn.
    bool SettleLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds hangLimit, std::string& running);
    // With mutex_ held: moves to `micros` and wakes whatever is due.
    void MoveTo(uint64_t micros);
    // With mutex_ held: the earliest deadline a thread waits for; UINT64_MAX when none.
    uint64_t EarliestDeadline() const;
    // Tells whoever settles that a thread's wait changed.
    void Changed() { idle_.notify_all(); }

    std::atomic<uint64_t> now_;
    std::atomic<int> ticksFail_{0};
    std::multiset<uint64_t> deadlines_;
    std::condition_variable idle_;
    std::atomic<bool> inStep_{false};
    bool released_ = false;
    // Every thread ever admitted, in that order; a record outlives its thread, since a joiner may still name it.
    std::deque<std::unique_ptr<Stepped>> stepped_;
    // The thread whose turn it is, null between turns.
    Stepped* running_ = nullptr;
};

}  // namespace platform::sim
