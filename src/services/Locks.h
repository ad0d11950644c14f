// The unit's two shared locks, owned by the composition root and handed to what needs them, in their order.
#pragma once

#include "platform/Mutex.h"

// The unit's two shared locks, owned by `main` and handed to what needs them. Taken in this order.
struct UnitLocks {
    // The lock of the model: every thread but the clock holds it while it works on the instrument's elements.
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    // The lock of the bus driver; taken after mainMutex when a thread needs both.
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
};
