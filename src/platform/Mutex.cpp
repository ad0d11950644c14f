#include "platform/Mutex.h"

#include <algorithm>
#include <vector>

#include "platform/Console.h"

namespace platform {

#ifdef NDEBUG
const bool Mutex::kOrderChecked = false;
#else
const bool Mutex::kOrderChecked = true;
#endif

namespace {
// The unit's locks the calling thread holds, in the order it took them.
thread_local std::vector<const Mutex*> held;
}  // namespace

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
    pthread_mutex_lock(&mutex_);
    Noted(true);
}

bool Mutex::try_lock() {
    // A try never waits, so it cannot take part in a deadlock: no order check.
    if (pthread_mutex_trylock(&mutex_) != 0) {
        return false;
    }
    Noted(true);
    return true;
}

void Mutex::unlock() {
    Noted(false);
    pthread_mutex_unlock(&mutex_);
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
