#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "model/Element.h"

// The readings of one measured quantity of an accessory, queued once per PC connection until that PC has
// received them. A connection whose queue is full misses new readings; the others still get them.
template <typename T>
class ReadingQueues {
public:
    static constexpr size_t kCapacity = 1024;

    void Push(T value) {
        for (auto& queue : queues_) {
            if (queue.size() < kCapacity) {
                queue.push_back(value);
            }
        }
    }

    // The oldest reading of the connection, removed; 0 when there is none or the connection is out of range.
    T Pop(uint8_t connection) {
        if (connection >= kComputerCount || queues_[connection].empty()) {
            return 0;
        }
        const T value = queues_[connection].front();
        queues_[connection].pop_front();
        return value;
    }

    size_t Count(uint8_t connection) const { return connection < kComputerCount ? queues_[connection].size() : 0; }

    void Clear(uint8_t connection) {
        if (connection < kComputerCount) {
            queues_[connection].clear();
        }
    }

    void ClearAll() {
        for (auto& queue : queues_) {
            queue.clear();
        }
    }

private:
    std::deque<T> queues_[kComputerCount];
};
