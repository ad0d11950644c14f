// The stop token's wake descriptor and the waits on descriptors that a stop ends.
#include "platform/Stop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/Lockstep.h"

namespace platform {

StopToken::StopToken() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopToken::~StopToken() {
    if (wakeFd_ != -1) {
        ::close(wakeFd_);
    }
}

void StopToken::Set() {
    flag_.store(true, std::memory_order_release);
    if (wakeFd_ != -1) {
        uint64_t one = 1;
        // A full counter is still readable, so a failed write loses nothing.
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void StopToken::Reset() {
    flag_.store(false, std::memory_order_release);
    if (wakeFd_ != -1) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
}

WaitResult WaitDescriptors(pollfd* entries, size_t count, const StopToken& stop, int timeoutMillis) {
    if (LockstepThread* self = LockstepThread::Current(); self != nullptr) {
        // Its time-out counts in the stepped clock's time, and the clock knows the thread waits.
        return self->WaitDescriptors(entries, count, stop, timeoutMillis);
    }
    return PollDescriptors(entries, count, stop, timeoutMillis);
}

WaitResult PollDescriptors(pollfd* entries, size_t count, const StopToken& stop, int timeoutMillis) {
    std::vector<pollfd> fds(entries, entries + count);
    fds.push_back({stop.WakeDescriptor(), POLLIN, 0});
    while (true) {
        if (stop.IsSet()) {
            return WaitResult::Stopped;
        }
        int n = ::poll(fds.data(), fds.size(), timeoutMillis);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return WaitResult::Failed;
        }
        if (stop.IsSet()) {
            return WaitResult::Stopped;
        }
        if (n == 0) {
            return WaitResult::TimedOut;
        }
        for (size_t i = 0; i < count; ++i) {
            entries[i].revents = fds[i].revents;
        }
        // Errors and hang-ups count as ready: the read that follows reports them.
        return WaitResult::Ready;
    }
}

WaitResult WaitReadable(int fd, const StopToken& stop, int timeoutMillis) {
    pollfd entry{fd, POLLIN, 0};
    return WaitDescriptors(&entry, 1, stop, timeoutMillis);
}

ssize_t ReadOrStop(int fd, void* buffer, size_t size, const StopToken& stop) {
    while (true) {
        switch (WaitReadable(fd, stop)) {
            case WaitResult::Stopped:
                errno = ECANCELED;
                return -1;
            case WaitResult::Failed:
                return -1;
            default:
                break;
        }
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || (errno != EINTR && errno != EAGAIN)) {
            return n;
        }
    }
}

}  // namespace platform
