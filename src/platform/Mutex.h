#pragma once

#include <pthread.h>

namespace platform {

// The unit's lock. It inherits priority, so a time-sharing thread that holds it while the FIFO bus
// thread waits runs at the bus thread's priority until it lets go. Locks have a rank: a thread takes
// them in rank order (mainMutex, then busMutex, then any other). Debug builds (the tests) check the
// order and say an inversion on the console. Used through std::lock_guard / std::unique_lock.
class Mutex {
public:
    enum class Rank { Main = 0, Bus = 1, Other = 2 };
    // True where the lock order is checked.
    static const bool kOrderChecked;

    Mutex(Rank rank, const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

    const char* Name() const { return name_; }

private:
    void CheckOrder() const;
    void Noted(bool taken);

    pthread_mutex_t mutex_;
    Rank rank_;
    const char* name_;
};

}  // namespace platform
