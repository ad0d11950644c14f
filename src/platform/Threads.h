// The unit's threads and the scheduling they ask for, behind an interface so only the instrument gets
// real-time priorities.
#pragma once

#include <pthread.h>

#include <functional>
#include <string>
#include <thread>

namespace platform {

class Lockstep;
class LockstepThread;

// A started thread. Joining is the only way to end one: its body watches a StopToken. A running Thread is
// never overwritten (no move-assignment; Threads::Start refuses it), so no thread is ever lost unjoined.
class Thread {
public:
    Thread() = default;
    Thread(Thread&&) = default;
    Thread& operator=(Thread&&) = delete;
    ~Thread();

    bool Joinable() const { return thread_.joinable(); }
    // Waits for the thread to end. False (with a console line) when called from the thread itself.
    bool Join();

private:
    friend class Threads;
    std::thread thread_;
    // Its record on a lockstep clock (null when not kept in step).
    LockstepThread* stepped_ = nullptr;
};

// Scheduling a thread asks for: real-time FIFO at a priority, or the default time-sharing policy (0).
struct Scheduling {
    int fifoPriority = 0;
};

// Starts threads with the scheduling the unit asks for. The instrument gives real-time FIFO priorities;
// a simulated back end runs every thread at the default policy and only remembers what was asked.
class Threads {
public:
    virtual ~Threads() = default;

    // Starts `body` in `thread`, which applies the requested scheduling (FIFO or time-sharing, never the
    // creator's) before the body runs. False (and `thread` untouched) when the thread could not be created
    // or `thread` still holds a thread that was not joined (that one is said on the console).
    bool Start(Thread& thread, const std::string& name, Scheduling scheduling, std::function<void()> body);

    // Asks for the scheduling of the calling thread, known to the back end as `name` (the main routine
    // raises itself before its loop). The result is only reported: the unit goes on either way.
    bool SetCurrentScheduling(const std::string& name, Scheduling scheduling);

    // Threads started from now on are kept in step with `lockstep` (null: not any more). The simulation's
    // stepped clock; the instrument keeps none.
    void KeepInStep(Lockstep* lockstep) { lockstep_ = lockstep; }

protected:
    // May refuse a start (fault knobs of a simulation); the default allows every start.
    virtual bool AllowStart(const std::string& /*name*/) { return true; }
    virtual bool ApplyScheduling(pthread_t thread, const std::string& name, Scheduling scheduling) = 0;

private:
    Lockstep* lockstep_ = nullptr;
};

}  // namespace platform
