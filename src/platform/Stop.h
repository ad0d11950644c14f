// How threads are asked to end: a stop token and waits on descriptors that wake when it is set.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace platform {

// Asks a thread to end. Sleeps on the clock see the flag when the clock wakes them (Clock::RequestStop);
// waits on descriptors include the wake descriptor, which becomes readable at the same moment, so a stop
// ends a blocked read or poll at once.
class StopToken {
public:
    StopToken();
    ~StopToken();
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    bool IsSet() const { return flag_.load(std::memory_order_acquire); }
    // Readable once a stop is requested; -1 when the system had no descriptor to spare.
    int WakeDescriptor() const { return wakeFd_; }
    // Clears a past request before the owner starts its thread again.
    void Reset();

private:
    friend class Clock;
    void Set();

    std::atomic<bool> flag_{false};
    int wakeFd_ = -1;
};

// How a wait on a descriptor ended.
enum class WaitResult { Ready, Stopped, TimedOut, Failed };

// Waits until one of `entries` has an event, `stop` is set or `timeoutMillis` passed (-1: no timeout).
// Entries with a negative descriptor are skipped. On Failed, errno holds the reason.
WaitResult WaitDescriptors(pollfd* entries, size_t count, const StopToken& stop, int timeoutMillis = -1);

// WaitDescriptors for any thread, with its time-out in the host's time (a thread kept in step by a stepped
// clock waits in that clock's time).
WaitResult PollDescriptors(pollfd* entries, size_t count, const StopToken& stop, int timeoutMillis = -1);

// Waits until `fd` is readable, `stop` is set or `timeoutMillis` passed (-1: no timeout). On Failed, errno
// holds the reason.
WaitResult WaitReadable(int fd, const StopToken& stop, int timeoutMillis = -1);

// read() that a stop ends: -1 with errno ECANCELED when `stop` was set before any byte arrived.
ssize_t ReadOrStop(int fd, void* buffer, size_t size, const StopToken& stop);

}  // namespace platform
