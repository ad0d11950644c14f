// The simulated wall clock: local time read and made, the time set as an offset.
#include "platform/sim/SimSystemClock.h"

#include <cerrno>
#include <ctime>

namespace platform::sim {

// Whole seconds of the platform clock (microseconds divided by 1,000,000, truncated) plus the
// stored offset; at 2,500,000 µs with an offset of 100 this gives 102.
int64_t SimSystemClock::Seconds() { return offset_.load() + static_cast<int64_t>(clock_.Now() / 1000000); }

int SimSystemClock::DoReadLocalTime(std::tm& local) {
    // gmtime_r rather than localtime_r keeps the host's time zone out; a value it cannot convert
    // is reported as EOVERFLOW.
    const time_t now = static_cast<time_t>(Seconds());
    return ::gmtime_r(&now, &local) == nullptr ? EOVERFLOW : 0;
}

int SimSystemClock::DoMakeLocalTime(const std::tm& local, int64_t& seconds) {
    std::tm copy = local;
    // errno is cleared first because -1 is also a valid result (one second before the epoch), so
    // only an error set by timegm marks a failure; if none is set, EOVERFLOW is returned.
    errno = 0;
    const time_t t = ::timegm(&copy);
    if (t == static_cast<time_t>(-1)) {
        return errno != 0 ? errno : EOVERFLOW;
    }
    seconds = static_cast<int64_t>(t);
    return 0;
}

int SimSystemClock::DoSetTime(int64_t seconds) {
    // The offset is chosen so that Seconds returns `seconds` straight after; setting 1000 at
    // 2,500,000 µs stores 998.
    offset_.store(seconds - static_cast<int64_t>(clock_.Now() / 1000000));
    sets_.fetch_add(1);
    return 0;
}

}  // namespace platform::sim
