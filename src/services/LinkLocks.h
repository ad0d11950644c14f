// The link's hold on the main mutex, which tests may run without.
#pragma once

#include <mutex>

#include "platform/Mutex.h"

// The main mutex when the link has one (tests may run the link without).
inline std::unique_lock<platform::Mutex> LockMain(platform::Mutex* mutex) {
    return mutex != nullptr ? std::unique_lock<platform::Mutex>(*mutex) : std::unique_lock<platform::Mutex>();
}
