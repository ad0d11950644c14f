// Threads in lockstep with a stepped clock: how each thread reports its waits, so a simulated run gives the
// same result on any host.
#pragma once

// Threads kept in lockstep with a clock that moves only when told to (the simulation's stepped clock). Such a
// clock knows each of its threads from its start to its end and lets one of them run at a time: a thread runs
// until it waits (for the clock's time, a descriptor, a lock or another thread's end), then the clock hands
// the turn to the next thread that can go on, in a fixed order (the higher scheduling priority first, then
// the earlier started), and moves its time to the next deadline only when none can. What the unit does in a
// stepped test is therefore the same on a slow or busy host as on a fast one, and on one core as on eight.
// The unit's waits (the clock's sleeps, Mutex, WaitDescriptors, Thread::Join) ask the calling thread's record;
// on the instrument no thread has one and they cost a thread-local read.

#include <poll.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "platform/Stop.h"

namespace platform {

class Mutex;

// One thread a lockstep clock knows, asked by the thread itself at each of its waits.
class LockstepThread {
public:
    virtual ~LockstepThread() = default;
    // The record of the calling thread; null when the thread is not kept in step.
    static LockstepThread* Current();

    // Waits until `lock`, which another thread holds, may be free: true to try it again, false when the clock
    // no longer keeps its threads in step (then the caller just waits for the lock).
    virtual bool WaitForLock(const Mutex& lock) = 0;
    // Waits until `other` has ended its work: true, or false as above (then the caller just joins).
    virtual bool WaitForThread(const LockstepThread& other) = 0;
    // A wait on descriptors whose time-out counts in the clock's time; as platform::WaitDescriptors.
    virtual WaitResult WaitDescriptors(pollfd* entries, size_t count, const StopToken& stop, int timeoutMillis) = 0;
    // The thread asked for another scheduling priority (a real-time FIFO one, or 0).
    virtual void SetPriority(int fifoPriority) = 0;

protected:
    friend class Lockstep;
    // The thread's first step: it waits for its first turn.
    virtual void Begin() = 0;
    // The thread has ended its work: the clock waits for nothing of it any more.
    virtual void Leave() = 0;
};

// The clock's side: it admits threads before they start.
class Lockstep {
public:
    virtual ~Lockstep() = default;

    // Knows a thread about to start, before it exists, so the clock counts with it from its first step.
    virtual LockstepThread* Admit(const std::string& name, int fifoPriority) = 0;

    // Runs `body` on the calling thread as `thread` (admitted before; null: not kept in step), from its first
    // turn on; it leaves when the body returns or throws.
    static void RunAs(LockstepThread* thread, const std::function<void()>& body);
    // A std::thread running `body` at the default priority, kept in step when `lockstep` is not null.
    static std::thread Start(Lockstep* lockstep, const std::string& name, std::function<void()> body);
    // An admitted thread that never started: the clock must not wait for it.
    static void NeverStarted(LockstepThread* thread);
};

}  // namespace platform
