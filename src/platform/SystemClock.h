// The unit's wall clock (calendar time) behind an interface: read, made and set.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace platform {

// The wall clock of the unit (calendar time), which the unit reads and sets from its real-time clock chip.
// Every wall-clock read of the unit goes through here; timing uses platform::Clock instead.
class SystemClock {
public:
    SystemClock() = default;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;
    virtual ~SystemClock() = default;

    // The local calendar time now. 0, or the error number of a failed read.
    int ReadLocalTime(std::tm& local) { return DoReadLocalTime(local); }
    // Seconds since the epoch of a local calendar time (fields out of range are carried over, as mktime
    // does). 0, or the error number when the time cannot be represented.
    int MakeLocalTime(const std::tm& local, int64_t& seconds) { return DoMakeLocalTime(local, seconds); }
    // Sets the wall clock to whole seconds since the epoch. 0, or the error number.
    int SetTime(int64_t seconds) { return DoSetTime(seconds); }

protected:
    virtual int DoReadLocalTime(std::tm& local) = 0;
    virtual int DoMakeLocalTime(const std::tm& local, int64_t& seconds) = 0;
    virtual int DoSetTime(int64_t seconds) = 0;
};

// No wall clock: nothing can be read or set.
class AbsentSystemClock : public SystemClock {
protected:
    int DoReadLocalTime(std::tm&) override { return ENODEV; }
    int DoMakeLocalTime(const std::tm&, int64_t&) override { return ENODEV; }
    int DoSetTime(int64_t) override { return ENODEV; }
};

}  // namespace platform
