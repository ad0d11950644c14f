#pragma once

#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Threads.h"

namespace platform {

// Ends the process in order on the stop signals (SIGINT, SIGTERM) where the back end allows it.
class StopSignals {
public:
    virtual ~StopSignals() = default;
    // Call before any other thread exists. `onStop` runs once, on a thread of the back end's choosing.
    virtual void Watch(std::function<void()> onStop) = 0;
};

// Everything the unit reaches of its hardware and operating system. Each back end builds one of these in
// its composition root; the unit's code and the tests see only the interfaces.
class Platform {
public:
    virtual ~Platform() = default;
    virtual Clock& GetClock() = 0;
    virtual Threads& GetThreads() = 0;
    virtual Console& GetConsole() = 0;
    virtual FileSystem& GetFiles() = 0;
    virtual StopSignals& GetStopSignals() = 0;
};

// Defined by the back end the program links. The simulation reads its own options from the command line;
// the instrument's back end reads none. Null when the options are wrong (the reason is printed).
std::unique_ptr<Platform> CreatePlatform(int argc, char** argv);

}  // namespace platform
