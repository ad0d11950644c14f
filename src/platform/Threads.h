#pragma once

#include <functional>
#include <string>
#include <thread>

namespace platform {

// A started thread. Joining is the only way to end one: its body watches a StopFlag.
class Thread {
public:
    Thread() = default;
    Thread(Thread&&) = default;
    Thread& operator=(Thread&&) = default;
    ~Thread() { Join(); }

    bool Joinable() const { return thread_.joinable(); }
    void Join() {
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
            thread_.join();
        }
    }

private:
    friend class Threads;
    std::thread thread_;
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

    // Starts `body` in `thread`. False (and `thread` untouched) when the thread could not be created.
    bool Start(Thread& thread, const std::string& name, Scheduling scheduling, std::function<void()> body);

    // Asks for the scheduling of the calling thread (the main routine raises itself before its loop).
    // The result is only reported: the unit goes on either way.
    bool SetCurrentScheduling(Scheduling scheduling) { return ApplyScheduling(pthread_self(), scheduling); }

protected:
    // May refuse a start (fault knobs of a simulation); the default allows every start.
    virtual bool AllowStart(const std::string& /*name*/) { return true; }
    virtual bool ApplyScheduling(pthread_t thread, Scheduling scheduling) = 0;
};

}  // namespace platform
