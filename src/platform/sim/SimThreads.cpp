// The simulated threads' requested priorities and start faults.
#include "platform/sim/SimThreads.h"

namespace platform::sim {

void SimThreads::FailNextStarts(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The count replaces any earlier one rather than adding to it; zero or a negative count makes
    // no start fail.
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

void SimThreads::FailStartsOf(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(name);
}

bool SimThreads::AllowStart(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A thread named as failing is refused before the counted failures are checked, so it does not
    // use one of them up; refused starts are not counted in started_.
    if (failing_.count(name) != 0) {
        return false;
    }
    if (failures_ > 0) {
        --failures_;
        return false;
    }
    ++started_;
    return true;
}

bool SimThreads::ApplyScheduling(pthread_t, const std::string& name, Scheduling scheduling) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the FIFO priority is kept, and the latest request wins; the thread itself is not
    // touched and success is always reported.
    requested_[name] = scheduling.fifoPriority;
    return true;
}

}  // namespace platform::sim
