// The stepped clock: advancing time, waking sleepers whose deadline passed and keeping threads in lockstep.
#include "platform/sim/ManualClock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "platform/Mutex.h"

namespace platform::sim {

namespace {
// The largest value, so it sorts after every real deadline and std::min in EarliestDeadline never
// picks it over a real one.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Whether a poll of the entries right now has something for the waiter: data, an error or a hang-up. A
// descriptor that another thread closed meanwhile is not something: on the instrument the waiter's poll
// still holds what it had opened, and only its time-out ends that wait.
bool HasEvents(const std::vector<pollfd>& entries) {
    // poll writes revents into its array, so a copy is polled and the recorded entries stay as the
    // waiter gave them.
    std::vector<pollfd> look = entries;
    // A zero time-out makes this a look that never blocks; a poll failure counts as nothing to
    // report.
    if (::poll(look.data(), look.size(), 0) <= 0) {
        return false;
    }
    return std::any_of(look.begin(), look.end(), [](const pollfd& entry) { return (entry.revents & ~POLLNVAL) != 0; });
}
}  // namespace

// One thread kept in step and what it waits for; written under the clock's mutex.
class ManualClock::Stepped : public LockstepThread {
public:
    // CanGoOn reads this to decide whether the thread may take a turn; Starting lasts from Admit
    // until the first turn in Begin.
    enum class Wait { Starting, Running, Sleep, Descriptors, Lock, Thread, Ended };

    Stepped(ManualClock& owner, std::string threadName, int fifoPriority, size_t admitted)
        : clock(owner), name(std::move(threadName)), priority(fifoPriority), order(admitted) {}

    // The thread is only granted its turn back once the lock is not held (see CanGoOn); false when
    // the stepping has ended, before or during the wait.
    bool WaitForLock(const Mutex& waited) override {
        std::unique_lock<std::mutex> hold(clock.mutex_);
        if (clock.released_) {
            return false;
        }
        wait = Wait::Lock;
        lock = &waited;
        // Records the lock before giving up the turn, so whoever settles can see what this thread
        // needs.
        GiveTurn(hold);
        wait = Wait::Running;
        return !clock.released_;
    }
    bool WaitForThread(const LockstepThread& other) override {
        std::unique_lock<std::mutex> hold(clock.mutex_);
        if (clock.released_) {
            return false;
        }
        wait = Wait::Thread;
        joined = &other;
        GiveTurn(hold);
        wait = Wait::Running;
        return !clock.released_;
    }
    WaitResult WaitDescriptors(pollfd* waited, size_t count, const StopToken& token, int timeoutMillis) override;
    void SetPriority(int fifoPriority) override {
        std::lock_guard<std::mutex> hold(clock.mutex_);
        priority = fifoPriority;
    }

    // With the clock's mutex held: ends this thread's turn and waits for its next one (or for the stepping to
    // end).
    void GiveTurn(std::unique_lock<std::mutex>& hold) {
        // Only the thread holding the turn clears running_; another caller must not erase someone
        // else's turn.
        if (clock.running_ == this) {
            clock.running_ = nullptr;
        }
        // Wakes SettleLocked, which waits for running_ to become null before it gives the next
        // turn.
        clock.idle_.notify_all();
        // released_ ends every wait so teardown never blocks; granted is reset so the next
        // GiveTurn waits for a fresh grant.
        turn.wait(hold, [this] { return granted || clock.released_; });
        granted = false;
    }

    ManualClock& clock;
    const std::string name;
    int priority;
    const size_t order;
    Wait wait = Wait::Starting;
    // Its turn has come; set by whoever settles.
    bool granted = false;
    std::condition_variable turn;
    // Of a sleep, or a wait on descriptors with a time-out; kNever for none.
    uint64_t deadline = kNever;
    const StopToken* stop = nullptr;
    const Mutex* lock = nullptr;
    const LockstepThread* joined = nullptr;
    // What a wait on descriptors waits for, polled by whoever settles.
    std::vector<pollfd> entries;

protected:
    // The thread's first turn: it runs nothing until a settle grants one, unless the stepping has
    // already ended.
    void Begin() override {
        std::unique_lock<std::mutex> hold(clock.mutex_);
        if (!clock.released_) {
            turn.wait(hold, [this] { return granted || clock.released_; });
            granted = false;
        }
        wait = Wait::Running;
    }
    void Leave() override {
        std::lock_guard<std::mutex> hold(clock.mutex_);
        // Ended makes CanGoOn refuse this thread from now on and lets any thread joining it go on.
        wait = Wait::Ended;
        if (clock.running_ == this) {
            clock.running_ = nullptr;
        }
        clock.idle_.notify_all();
    }
};

WaitResult ManualClock::Stepped::WaitDescriptors(pollfd* waited, size_t count, const StopToken& token,
                                                 int timeoutMillis) {
    std::unique_lock<std::mutex> hold(clock.mutex_);
    if (!clock.released_) {
        wait = Wait::Descriptors;
        // The deadline is in microseconds: now 5000 with a 20 ms time-out gives 5000 + 20000 =
        // 25000; a negative time-out has no deadline.
        deadline = timeoutMillis < 0 ? kNever : clock.now_.load() + static_cast<uint64_t>(timeoutMillis) * 1000;
        stop = &token;
        // A copy the settling thread can poll in HasEvents without touching the caller's array.
        entries.assign(waited, waited + count);
        while (true) {
            GiveTurn(hold);
            if (clock.released_) {
                break;
            }
            WaitResult result = WaitResult::TimedOut;
            std::vector<pollfd> look(waited, waited + count);
            // When a stop is requested the poll is skipped and n stays 0.
            const int n = token.IsSet() ? 0 : ::poll(look.data(), look.size(), 0);
            // errno is kept from right after the poll and restored before returning, so the caller
            // sees the poll's error.
            const int error = errno;
            if (token.IsSet()) {
                result = WaitResult::Stopped;
            } else if (n < 0 && error != EINTR) {
                result = WaitResult::Failed;
            } else if (n > 0) {
                for (size_t i = 0; i < count; ++i) {
                    waited[i].revents = look[i].revents;
                }
                result = WaitResult::Ready;
            } else if (clock.now_.load() < deadline) {
                continue;
            }
            wait = Wait::Running;
            entries.clear();
            errno = error;
            return result;
        }
        wait = Wait::Running;
    }
    // The stepping has ended (a test's teardown): an ordinary wait on the host's time.
    hold.unlock();
    // The time-out given here is the one the caller passed at the start.
    return PollDescriptors(waited, count, token, timeoutMillis);
}

ManualClock::ManualClock(uint64_t startMicros) : now_(startMicros) {}

ManualClock::~ManualClock() = default;

// MoveTo expects mutex_ held, so the lock is taken here.
void ManualClock::Advance(uint64_t micros) {
    std::lock_guard<std::mutex> lock(mutex_);
    MoveTo(now_.load() + micros);
}

void ManualClock::MoveTo(uint64_t micros) {
    now_.store(micros);
    // Threads kept in step do not move on this notification; they move only when a settle grants
    // them a turn.
    cv_.notify_all();
}

int ManualClock::DoReadTicks(uint32_t& hundredths) {
    // An injected error is returned before the base clock is read at all.
    if (int errnum = ticksFail_.load(); errnum != 0) {
        return errnum;
    }
    return Clock::DoReadTicks(hundredths);
}

// A thread kept in step gives up its turn instead of waiting on cv; OnSleepStart has already
// recorded its deadline, so the deadline argument is not needed here.
void ManualClock::DoWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t) {
    if (Stepped* thread = Caller()) {
        thread->GiveTurn(lock);
        return;
    }
    cv.wait(lock);
}

// Once released, every caller gets null and falls back to the ordinary waits.
ManualClock::Stepped* ManualClock::Caller() { return released_ ? nullptr : Find(LockstepThread::Current()); }

// Searches every record ever admitted, ended threads included, so a joiner can still find the
// thread it joins.
ManualClock::Stepped* ManualClock::Find(const LockstepThread* thread) const {
    for (const auto& stepped : stepped_) {
        if (stepped.get() == thread) {
            return stepped.get();
        }
    }
    return nullptr;
}

void ManualClock::OnSleepStart(uint64_t deadline, const StopToken& stop) {
    // A multiset, so two sleepers with the same deadline are counted twice.
    deadlines_.insert(deadline);
    if (Stepped* thread = Caller()) {
        thread->wait = Stepped::Wait::Sleep;
        thread->deadline = deadline;
        thread->stop = &stop;
    }
    idle_.notify_all();
}

void ManualClock::OnSleepEnd(uint64_t deadline) {
    // Removes one copy only: with two sleepers at 1000, one remains; it relies on a matching
    // OnSleepStart having inserted the deadline.
    deadlines_.erase(deadlines_.find(deadline));
    if (Stepped* thread = Caller()) {
        thread->wait = Stepped::Wait::Running;
    }
    idle_.notify_all();
}

bool ManualClock::WaitForSleepers(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] {
        // The set's first element is its smallest deadline: deadlines {3000, 5000} at now 2000
        // with count 2 is true; after moving to 3000 it stays false until that sleeper wakes and
        // sleeps again.
        return static_cast<int>(deadlines_.size()) == count && (deadlines_.empty() || *deadlines_.begin() > now_.load());
    });
}

int ManualClock::Sleeping(bool& due) {
    std::lock_guard<std::mutex> lock(mutex_);
    due = !deadlines_.empty() && *deadlines_.begin() <= now_.load();
    return static_cast<int>(deadlines_.size());
}

LockstepThread* ManualClock::Admit(const std::string& name, int fifoPriority) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The record's order is the number of records before it, so threads are numbered 0, 1, 2 in
    // the order they were admitted.
    stepped_.push_back(std::make_unique<Stepped>(*this, name, fifoPriority, stepped_.size()));
    return stepped_.back().get();
}

void ManualClock::ReleaseThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Caller now returns null and every turn wait ends; running_ is cleared so no settle waits on
    // a turn.
    released_ = true;
    running_ = nullptr;
    for (const auto& thread : stepped_) {
        thread->turn.notify_all();
    }
    cv_.notify_all();
}

bool ManualClock::CanGoOn(const Stepped& thread) {
    switch (thread.wait) {
        case Stepped::Wait::Starting:
            return true;
        case Stepped::Wait::Sleep:
            // A sleeper may go on once its deadline has been reached or a stop is requested.
            return thread.deadline <= now_.load() || thread.stop->IsSet();
        case Stepped::Wait::Descriptors:
            return thread.deadline <= now_.load() || thread.stop->IsSet() || HasEvents(thread.entries);
        case Stepped::Wait::Lock:
            // The thread is given a turn while the lock is free, and takes the lock in that turn.
            return !thread.lock->Held();
        case Stepped::Wait::Thread: {
            const Stepped* other = Find(thread.joined);
            // A joined thread this clock does not keep in step is not waited on.
            return other == nullptr || other->wait == Stepped::Wait::Ended;
        }
        case Stepped::Wait::Running:
        case Stepped::Wait::Ended:
            // A Running thread already has its turn or runs outside the stepping, and an Ended one
            // never runs again.
            return false;
    }
    return false;
}

ManualClock::Stepped* ManualClock::NextTurn() {
    // As a single core with real-time priorities would run them: the highest priority first, then the
    // thread started first.
    Stepped* next = nullptr;
    for (const auto& thread : stepped_) {
        // A strict greater-than keeps the earlier admitted thread on a tie: priorities A 10, B 20,
        // C 20, all able to go on, give B.
        if ((next == nullptr || thread->priority > next->priority) && CanGoOn(*thread)) {
            next = thread.get();
        }
    }
    return next;
}

std::string ManualClock::Describe(const Stepped& thread) {
    // The order of these names must match the order of the Wait values.
    static const char* const kWaits[] = {"starting", "running", "asleep", "on descriptors", "for a lock",
                                         "for a thread's end", "ended"};
    return thread.name + " (" + kWaits[static_cast<int>(thread.wait)] + ")";
}

uint64_t ManualClock::EarliestDeadline() const {
    // Deadlines of sleepers plus those of descriptor waits; a descriptor wait without a time-out
    // keeps kNever and so lowers nothing.
    uint64_t earliest = deadlines_.empty() ? kNever : *deadlines_.begin();
    for (const auto& thread : stepped_) {
        if (thread->wait == Stepped::Wait::Descriptors) {
            earliest = std::min(earliest, thread->deadline);
        }
    }
    return earliest;
}

bool ManualClock::SettleLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds hangLimit,
                               std::string& running) {
    while (!released_) {
        // The hang limit counts from each new turn, not from the start of the settle.
        const auto giveUp = std::chrono::steady_clock::now() + hangLimit;
        while (running_ != nullptr) {
            // running_ is checked again after a time-out, because the thread may have given back
            // its turn just at the limit.
            if (idle_.wait_until(lock, giveUp) == std::cv_status::timeout && running_ != nullptr) {
                running = Describe(*running_);
                return false;
            }
        }
        Stepped* next = NextTurn();
        if (next == nullptr) {
            // No thread can go on until the clock moves: the settle is complete.
            return true;
        }
        running_ = next;
        next->granted = true;
        next->turn.notify_all();
    }
    return true;
}

bool ManualClock::Settle(std::chrono::milliseconds hangLimit, std::string& running) {
    std::unique_lock<std::mutex> lock(mutex_);
    return SettleLocked(lock, hangLimit, running);
}

bool ManualClock::RunFor(uint64_t micros, std::chrono::milliseconds hangLimit, std::string& running) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = now_.load() + micros;
    while (true) {
        if (!SettleLocked(lock, hangLimit, running)) {
            return false;
        }
        const uint64_t now = now_.load();
        if (now >= target) {
            return true;
        }
        // The clamp moves at least one microsecond, so the loop always progresses, and never past
        // the target: now 1000, target 6000 and a deadline at 2500 go to 2500; with none left,
        // kNever is clamped to 6000.
        MoveTo(std::clamp(EarliestDeadline(), now + 1, target));
    }
}

bool ManualClock::RunToNextDeadline(uint64_t micros, std::chrono::milliseconds hangLimit, std::string& running) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!SettleLocked(lock, hangLimit, running)) {
        return false;
    }
    const uint64_t now = now_.load();
    // Moves without settling afterwards: now 1000 with micros 500 and no deadline goes to 1500.
    MoveTo(std::clamp(EarliestDeadline(), now + 1, now + micros));
    return true;
}

}  // namespace platform::sim
