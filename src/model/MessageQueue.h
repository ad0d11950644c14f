// The bounded queue of instrument events on their way to the front panel and the PCs.
#pragma once

#include <cstdint>
#include <deque>

// One instrument event on its way to the front panel and the PCs. The code is also the number of the
// protocol parameter under which the PCs receive it.
struct MessageRecord {
    uint32_t source = 0;
    uint32_t number = 0;
    uint32_t code = 0;
};

// Source of a popped record when the queue was empty.
constexpr uint32_t kEmptyQueueSource = 10001;

// First-in-first-out queue of message records, at most kCapacity; no lock of its own (callers hold
// mainMutex).
class MessageQueue {
public:
    static constexpr uint32_t kCapacity = 1024;

    // Appends the record unless kCapacity records are waiting; a record that does not fit is lost silently.
    bool Post(uint32_t source, uint32_t number, uint32_t code);

private:
    friend uint32_t GetMessageCount(const MessageQueue& queue);
    friend MessageRecord PopMessageRecord(MessageQueue& queue, MessageRecord& record);

    std::deque<MessageRecord> records;
};

// Events of boards and of the panel.
class EventQueue : public MessageQueue {};
// Messages for the front panel.
class PanelQueue : public MessageQueue {};

uint32_t GetMessageCount(const MessageQueue& queue);
// Moves the oldest record into `record` and returns it. On an empty queue only the source becomes 10001.
MessageRecord PopMessageRecord(MessageQueue& queue, MessageRecord& record);
