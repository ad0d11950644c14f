#include "platform/sim/SimThreads.h"

namespace platform::sim {

void SimThreads::FailNextStarts(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_ = count;
}

int SimThreads::RequestedPriority(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requested_.find(name);
    return it == requested_.end() ? 0 : it->second;
}

bool SimThreads::AllowStart(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failures_ > 0) {
        --failures_;
        return false;
    }
    requested_[name] = 0;
    return true;
}

bool SimThreads::ApplyScheduling(pthread_t thread, Scheduling scheduling) {
    char name[16] = {};
    pthread_getname_np(thread, name, sizeof name);
    std::lock_guard<std::mutex> lock(mutex_);
    requested_[name] = scheduling.fifoPriority;
    return true;
}

}  // namespace platform::sim
