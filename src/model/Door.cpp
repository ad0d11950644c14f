#include "model/Door.h"

void CDoor::PushValue(uint16_t value) {
    for (std::deque<uint16_t>& history : histories) {
        if (history.size() < kHistoryCapacity) {
            history.push_back(value);
        }
    }
    ++PushCount;
}

uint16_t CDoor::PopValue(uint8_t connection) {
    if (connection >= kComputerCount || histories[connection].empty()) {
        return 0;
    }
    uint16_t value = histories[connection].front();
    histories[connection].pop_front();
    return value;
}

uint32_t CDoor::GetValueCount(uint8_t connection) const {
    return connection < kComputerCount ? static_cast<uint32_t>(histories[connection].size()) : 0;
}

void CDoor::ClearValues(uint8_t connection) {
    if (connection < kComputerCount) {
        histories[connection].clear();
    }
}
