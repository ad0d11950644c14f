// The instrument's wall clock: local time read and made, the system time set.
#include "platform/linux/LinuxSystemClock.h"

#include <time.h>

#include <cerrno>

namespace platform {

// Asks the system for the current time and converts it to local time in the system's time zone;
// returns 0, or the errno of whichever of the two calls failed.
int LinuxSystemClock::DoReadLocalTime(std::tm& local) {
    const time_t now = ::time(nullptr);
    if (now == static_cast<time_t>(-1)) {
        return errno;
    }
    return ::localtime_r(&now, &local) == nullptr ? errno : 0;
}

int LinuxSystemClock::DoMakeLocalTime(const std::tm& local, int64_t& seconds) {
    std::tm copy = local;
    // mktime need not set errno when it fails, so errno is cleared first; a failure that leaves it
    // at 0 is reported as EOVERFLOW.
    errno = 0;
    const time_t t = ::mktime(&copy);
    if (t == static_cast<time_t>(-1)) {
        return errno != 0 ? errno : EOVERFLOW;
    }
    seconds = static_cast<int64_t>(t);
    return 0;
}

int LinuxSystemClock::DoSetTime(int64_t seconds) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

}  // namespace platform
