// Threads on the host at the default policy, with the asked priorities kept for tests.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/Threads.h"

namespace platform::sim {

// Threads on the host: every thread runs at the default policy; the scheduling the unit asks for is only
// remembered. A fault knob makes the next starts fail, as a thread creation can on the instrument.
class SimThreads : public Threads {
public:
    void FailNextStarts(int count);
    // Every start of the named thread fails (a test that takes that thread's passes itself).
    void FailStartsOf(const std::string& name);
    // The FIFO priority last asked for the named thread (0 when none was asked).
    int RequestedPriority(const std::string& name) const;
    // How many threads were started so far.
    int StartCount() const;

protected:
    bool AllowStart(const std::string& name) override;
    bool ApplyScheduling(pthread_t thread, const std::string& name, Scheduling scheduling) override;

private:
    mutable std::mutex mutex_;
    int failures_ = 0;
    int started_ = 0;
    std::map<std::string, int> requested_;
    std::set<std::string> failing_;
};

}  // namespace platform::sim
