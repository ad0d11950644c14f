// The unit's lock: priority inheritance, the order check of ranks and the longest hold.
#include "platform/Mutex.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/Console.h"
#include "platform/Lockstep.h"

namespace platform {

#ifdef NDEBUG
const bool Mutex::kOrderChecked = false;
#else
const bool Mutex::kOrderChecked = true;
#endif

namespace {
// The unit's locks the calling thread holds, in the order it took them.
thread_local std::vector<const Mutex*> held;

int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<Mutex::HoldClock> holdClock{&SteadyNanos};
}  // namespace

Mutex::HoldClock Mutex::SetHoldClock(HoldClock clock) {
    return holdClock.exchange(clock != nullptr ? clock : &SteadyNanos);
}

Mutex::Mutex(Rank rank, const char* name) : rank_(rank), name_(name) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&mutex_); }

void Mutex::lock() {
    CheckOrder();
    if (LockstepThread* self = LockstepThread::Current()) {
        // A thread kept in step gives up its turn while another thread holds the lock.
        while (pthread_mutex_trylock(&mutex_) != 0) {
            if (!self->WaitForLock(*this)) {
                pthread_mutex_lock(&mutex_);
                break;
            }
        }
    } else {
        pthread_mutex_lock(&mutex_);
    }
    Taken();
}

bool Mutex::try_lock() {
    // A try never waits, so it cannot take part in a deadlock: no order check.
    if (pthread_mutex_trylock(&mutex_) != 0) {
        return false;
    }
    Taken();
    return true;
}

void Mutex::unlock() {
    Released();
    pthread_mutex_unlock(&mutex_);
}

void Mutex::Taken() {
    owner_.store(pthread_self(), std::memory_order_release);
    held_.store(true, std::memory_order_release);
    Noted(true);
    takenAt_ = holdClock.load(std::memory_order_relaxed)();
}

void Mutex::Released() {
    const int64_t hold = holdClock.load(std::memory_order_relaxed)() - takenAt_;
    int64_t longest = maxHold_.load(std::memory_order_relaxed);
    while (hold > longest && !maxHold_.compare_exchange_weak(longest, hold, std::memory_order_relaxed)) {
    }
    Noted(false);
    held_.store(false, std::memory_order_release);
}

void Mutex::CheckOrder() const {
    if (!kOrderChecked) {
        return;
    }
    for (const Mutex* other : held) {
        // Locks of rank "other" may nest among themselves; mainMutex and busMutex come first.
        if (other->rank_ > rank_ || (other->rank_ == rank_ && rank_ != Rank::Other)) {
            Con().Printf("ERROR: lock order: %s taken while holding %s\n", name_, other->name_);
            return;
        }
    }
}

void Mutex::Noted(bool taken) {
    if (!kOrderChecked) {
        return;
    }
    if (taken) {
        held.push_back(this);
    } else if (auto it = std::find(held.rbegin(), held.rend(), this); it != held.rend()) {
        held.erase(std::next(it).base());
    }
}

}  // namespace platform
