// Posting and popping instrument events.
#include "model/MessageQueue.h"

bool MessageQueue::Post(uint32_t source, uint32_t number, uint32_t code) {
    if (records.size() >= kCapacity) {
        return false;
    }
    records.push_back(MessageRecord{source, number, code});
    return true;
}

uint32_t GetMessageCount(const MessageQueue& queue) { return static_cast<uint32_t>(queue.records.size()); }

// Pop order is post order, oldest first. On an empty queue the number and code of `record` keep
// whatever the caller left there, so only the source marks an empty pop.
MessageRecord PopMessageRecord(MessageQueue& queue, MessageRecord& record) {
    if (queue.records.empty()) {
        record.source = kEmptyQueueSource;
        return record;
    }
    record = queue.records.front();
    queue.records.pop_front();
    return record;
}
