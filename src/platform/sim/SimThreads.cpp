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

int SimThreads::StartCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

bool SimThreads::AllowStart(const std::string&) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failures_ > 0) {
        --failures_;
        return false;
    }
    ++started_;
    return true;
}

bool SimThreads::ApplyScheduling(pthread_t, const std::string& name, Scheduling scheduling) {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_[name] = scheduling.fifoPriority;
    return true;
}

}  // namespace platform::sim
