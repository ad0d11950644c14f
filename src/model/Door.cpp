// The column oven door's position history per connection.
#include "model/Door.h"

void CDoor::PushValue(uint16_t value) {
    // Each connection has its own queue, so one PC taking its values leaves the other connections'
    // values waiting.
    for (auto& history : histories) {
        history.Push(value);
    }
    // Counts every push, even one that a full history dropped.
    ++PushCount;
}

uint16_t CDoor::PopValue(uint8_t connection) { return connection < kComputerCount ? histories[connection].Pop() : 0; }

uint32_t CDoor::GetValueCount(uint8_t connection) const {
    return connection < kComputerCount ? static_cast<uint32_t>(histories[connection].Size()) : 0;
}

void CDoor::ClearValues(uint8_t connection) {
    if (connection < kComputerCount) {
        histories[connection].Clear();
    }
}
