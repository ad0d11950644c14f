// Elements and boards taken out of the instrument, kept until nothing can point at them any more.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "model/Element.h"

// Elements and boards taken out of the instrument, waiting for their deletion: something may still point
// at one for a while (a frame being built, a queued change, a menu), so the main loop deletes an entry only
// once it is old enough. First in, first out; no lock of its own (callers hold mainMutex).
class RemoveList {
public:
    struct Entry {
        // The clock's whole seconds when the entry was added.
        uint32_t removalTime = 0;
        // Owned; destroying it destroys the whole element or board. May be null.
        std::unique_ptr<CElement> element;
    };

    void Push(uint32_t removalTime, std::unique_ptr<CElement> element) {
        entries.push_back(Entry{removalTime, std::move(element)});
    }
    bool Empty() const { return entries.empty(); }
    size_t Size() const { return entries.size(); }
    // The oldest entry; only on a list that is not empty.
    const Entry& Front() const { return entries.front(); }
    // Removes the oldest entry and destroys its element.
    void PopFront() { entries.pop_front(); }

private:
    std::deque<Entry> entries;
};
