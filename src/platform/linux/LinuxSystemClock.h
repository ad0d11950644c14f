// The wall clock on the instrument, through the system's time calls.
#pragma once

#include "platform/SystemClock.h"

namespace platform {

// The system's wall clock: local time by the system's time zone, set with the real-time clock call.
class LinuxSystemClock : public SystemClock {
protected:
    int DoReadLocalTime(std::tm& local) override;
    int DoMakeLocalTime(const std::tm& local, int64_t& seconds) override;
    int DoSetTime(int64_t seconds) override;
};

}  // namespace platform
