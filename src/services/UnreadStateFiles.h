// The state files the unit left in their place on the card though it could not read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Mutex.h"

// The state files in their place on the card that the unit could not read (the host was short of descriptors
// or memory, or a file at fault could not be set aside): the unit runs without what they hold, so no save may
// write over one before it is kept aside. The reads mark them and the saves take the marks, on the card's
// worker or in the start-up before it runs; the lock keeps a test that reads on its own thread safe too.
class UnreadStateFiles {
public:
    void Mark(std::string_view unitPath);
    bool IsMarked(std::string_view unitPath) const;
    void Unmark(std::string_view unitPath);

private:
    mutable platform::Mutex mutex_{platform::Mutex::Rank::Other, "unreadStateFiles"};
    std::vector<std::string> paths_;
};
