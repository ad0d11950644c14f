// The change queues of the PC connections: which parameters changed, so each PC reads back what moved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/BoundedQueue.h"
#include "services/ParamAddress.h"

// The change queues of the PC connections: one queue of parameter addresses per connection, each at most
// 512 records, filled by every changer and drained by the connection's sending thread. A queue is named by
// its source number 1-3 (PC connection + 1); any other number names no queue. No lock of its own: every
// caller holds mainMutex.
class ChangeQueues {
public:
    static constexpr size_t kCapacity = 512;
    static constexpr uint8_t kQueueCount = 3;

    // onlyOne 0: into every queue; otherwise into the queue of `source` alone. A full queue drops the record
    // for itself only, silently: a slow PC must not stop the others from hearing of changes.
    void Add(const ParamAddress& address, uint8_t onlyOne, uint8_t source);
    // The address, then the notices that the PC software needs to refresh the views depending on it.
    // `chromatographNumber` is the chromatograph element's unique number, which one kind of notice carries.
    void Notify(const ParamAddress& address, uint8_t onlyOne, uint8_t source, uint32_t chromatographNumber);
    // The oldest record of the queue, which leaves it; Class kNoChangeClass when there is none.
    ParamAddress Pop(uint8_t source);
    uint32_t Count(uint8_t source) const;
    // True while the queue holds a record with the address's Class, Number and Param (any Sub).
    bool HasQueued(uint8_t source, const ParamAddress& address) const;
    void Clear(uint8_t source);
    uint8_t GetQueueCount() const { return queueCount; }

private:
    using Queue = BoundedQueue<ParamAddress, kCapacity>;

    Queue* QueueOf(uint8_t source);
    const Queue* QueueOf(uint8_t source) const;

    std::array<Queue, kQueueCount> queues;
    uint8_t queueCount = kQueueCount;
};
