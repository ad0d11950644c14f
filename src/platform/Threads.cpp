#include "platform/Threads.h"

#include <pthread.h>

#include <system_error>

namespace platform {

bool Threads::Start(Thread& thread, const std::string& name, Scheduling scheduling, std::function<void()> body) {
    if (!AllowStart(name)) {
        return false;
    }
    try {
        std::thread t(std::move(body));
        // Thread names are at most 15 characters.
        pthread_setname_np(t.native_handle(), name.substr(0, 15).c_str());
        if (scheduling.fifoPriority > 0) {
            ApplyScheduling(t.native_handle(), scheduling);
        }
        thread.thread_ = std::move(t);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace platform
