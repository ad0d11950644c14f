// The instrument's signal set-up: no orderly stop, a small core limit and the fault report.
#pragma once

#include "platform/Platform.h"

namespace platform {

// The instrument runs until its power is cut, so nothing stops it in order; its start-up limits the core
// dumps and reports every catchable signal on the console.
class LinuxStopSignals : public AbsentStopSignals {
public:
    void LimitCoreSize() override;
    void InstallFaultHandler(uint8_t (*activity)()) override;
};

}  // namespace platform
