// One measured quantity of an accessory queued once per PC connection, so each PC reads every reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/BoundedQueue.h"
#include "model/Element.h"

// The readings of one measured quantity of an accessory, queued once per PC connection until that PC has
// received them. A connection whose queue is full misses new readings; the others still get them.
template <typename T>
class ReadingQueues {
public:
    static constexpr size_t kCapacity = 1024;

    void Push(T value) {
        for (auto& queue : queues_) {
            queue.Push(value);
        }
    }

    // The oldest reading of the connection, removed; 0 when there is none or the connection is out of range.
    T Pop(uint8_t connection) { return connection < kComputerCount ? queues_[connection].Pop() : T{}; }
    size_t Count(uint8_t connection) const { return connection < kComputerCount ? queues_[connection].Size() : 0; }

    void Clear(uint8_t connection) {
        if (connection < kComputerCount) {
            queues_[connection].Clear();
        }
    }

    void ClearAll() {
        for (auto& queue : queues_) {
            queue.Clear();
        }
    }

private:
    BoundedQueue<T, kCapacity> queues_[kComputerCount];
};
