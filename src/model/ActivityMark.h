// The interface through which a thread marks the activity it begins, so the model needs no log to report a
// fatal signal's context.
#pragma once

#include <cstdint>

// Where a thread marks the activity it begins, for the fatal-signal line (the log keeps it).
class ActivityMark {
public:
    virtual void SetThreadMark(uint8_t code) = 0;

protected:
    ~ActivityMark() = default;
};
