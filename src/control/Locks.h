#pragma once

#include <mutex>

// The lock of the model: every thread but the clock holds it while it works on the instrument's elements.
extern std::mutex mainMutex;
// The lock of the bus driver; taken after mainMutex when a thread needs both.
extern std::mutex busMutex;
