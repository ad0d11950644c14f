// A queue of fixed capacity: the event and change queues keep a hard upper bound instead of growing
// without limit when nobody reads them.
#pragma once

#include <cstddef>
#include <deque>

// A first-in-first-out queue that holds at most `Capacity` values: a full queue keeps what it has and drops
// the new value, so a reader that stops reading costs a fixed amount of memory.
template <typename T, size_t Capacity>
class BoundedQueue {
public:
    static constexpr size_t kCapacity = Capacity;

    // Appends the value unless the queue is full; true when it was stored.
    bool Push(const T& value) {
        if (values_.size() >= Capacity) {
            return false;
        }
        values_.push_back(value);
        return true;
    }
    // Removes and answers the oldest value; a default value when the queue is empty.
    T Pop() {
        if (values_.empty()) {
            return T{};
        }
        T value = values_.front();
        values_.pop_front();
        return value;
    }
    // The oldest value, left in the queue; only for a queue that is not empty.
    const T& Front() const { return values_.front(); }
    size_t Size() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }
    void Clear() { values_.clear(); }
    // True when some value, oldest first, satisfies `test`.
    template <typename Test>
    bool Any(Test test) const {
        for (const T& value : values_) {
            if (test(value)) {
                return true;
            }
        }
        return false;
    }

private:
    std::deque<T> values_;
};
