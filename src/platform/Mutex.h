// The unit's lock with a rank and a name, so the order locks are taken in is checked and holds are measured.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace platform {


// The unit's lock. It inherits priority, so a time-sharing thread that holds it while the FIFO bus
// thread waits runs at the bus thread's priority until it lets go. Locks have a rank: a thread takes
// them in rank order (mainMutex, then busMutex, then any other). Debug builds (the tests) check the
// order and say an inversion on the console. Used through std::lock_guard / std::unique_lock.
// Each lock keeps the longest time it was held (one steady-clock read at lock and one at unlock), so the
// load program can tell how long the model stood still.
class Mutex {
public:
    // Nanoseconds of a steady clock; tests put in their own.
    using HoldClock = int64_t (*)();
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
    // Whether a thread holds the lock (for a lockstep clock, which lets a waiter try it once it is free).
    bool Held() const { return held_.load(std::memory_order_acquire); }
    // Whether the calling thread holds it (a simulated card asks, to catch a file call under the model's lock).
    bool HeldByCaller() const {
        return held_.load(std::memory_order_acquire) &&
               pthread_equal(owner_.load(std::memory_order_acquire), pthread_self()) != 0;
    }

    // The longest hold since construction or the last reset, in microseconds.
    uint64_t MaxHoldMicros() const { return static_cast<uint64_t>(maxHold_.load(std::memory_order_relaxed)) / 1000; }
    void ResetHoldStatistic() { maxHold_.store(0, std::memory_order_relaxed); }
    // The clock every lock times its holds by (null: the host's steady clock). Returns the one before.
    static HoldClock SetHoldClock(HoldClock clock);

private:
    void CheckOrder() const;
    void Noted(bool taken);
    void Taken();
    void Released();

    pthread_mutex_t mutex_;
    Rank rank_;
    const char* name_;
    // Written and read only by the holder.
    int64_t takenAt_ = 0;
    std::atomic<int64_t> maxHold_{0};
    std::atomic<bool> held_{false};
    std::atomic<pthread_t> owner_{};
};

}  // namespace platform
