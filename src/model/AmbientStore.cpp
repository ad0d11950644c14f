// The ambient readings' queues per connection and their offsets.
#include "model/AmbientStore.h"

#include <cmath>

void AmbientStore::Push(Reading& reading, float value) {
    for (auto& queue : reading.queues) {
        queue.Push(value);
    }
    reading.last = value;
    ++reading.count;
}

float AmbientStore::Pop(Reading& reading, uint8_t connection) {
    if (connection >= kComputerCount || reading.queues[connection].Empty()) {
        return 0.0f;
    }
    return reading.queues[connection].Pop() + reading.offset;
}

uint32_t AmbientStore::QueueSize(const Reading& reading, uint8_t connection) {
    return connection < kComputerCount ? static_cast<uint32_t>(reading.queues[connection].Size()) : 0;
}

void AmbientStore::StoreOffset(Reading& reading, float offset, float limit) {
    // A NaN entry would make every corrected reading NaN; it is refused and the old correction stays.
    if (std::isnan(offset)) {
        return;
    }
    if (offset > limit) {
        offset = limit;
    } else if (offset < -limit) {
        offset = -limit;
    }
    reading.offset = offset;
}
