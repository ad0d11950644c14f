// The marks of the state files left unread in their place.
#include "services/UnreadStateFiles.h"

#include <algorithm>
#include <mutex>

// Adds the path only when it is absent, so marking the same file twice keeps a single entry.
void UnreadStateFiles::Mark(std::string_view unitPath) {
    std::lock_guard<platform::Mutex> lock(mutex_);
    if (std::find(paths_.begin(), paths_.end(), unitPath) == paths_.end()) {
        paths_.emplace_back(unitPath);
    }
}

// Takes the lock even for a read, so a test can ask from its own thread while the worker marks.
bool UnreadStateFiles::IsMarked(std::string_view unitPath) const {
    std::lock_guard<platform::Mutex> lock(mutex_);
    return std::find(paths_.begin(), paths_.end(), unitPath) != paths_.end();
}

// Removes every equal entry; a path never marked leaves the list unchanged.
void UnreadStateFiles::Unmark(std::string_view unitPath) {
    std::lock_guard<platform::Mutex> lock(mutex_);
    std::erase(paths_, unitPath);
}
