/*
 * Checks the fixed-capacity first-in-first-out message queues. Posts past capacity are refused and
 * dropped, pops come out in posting order, and each queue type is separate. A pop from an empty
 * queue changes only the record's source.
 */
#include "model/MessageQueue.h"

#include <gtest/gtest.h>

TEST(MessageQueueTest, KeepsTheFirst1024Records) {
    PanelQueue q;
    for (uint32_t i = 0; i < 1030; ++i) {
        q.Post(0, i, 1400);
    }
    // Of 1030 posts only the first 1024 are kept; the last six are lost rather than overwriting
    // older records.
    EXPECT_EQ(GetMessageCount(q), 1024u);
    MessageRecord r;
    PopMessageRecord(q, r);
    EXPECT_EQ(r.number, 0u);
    EXPECT_TRUE(q.Post(0, 5000, 1401));  // room again after one pop
    EXPECT_FALSE(q.Post(0, 5001, 1401));
    for (uint32_t i = 0; i < 1024; ++i) {  // 1..1023, then 5000
        PopMessageRecord(q, r);
    }
    EXPECT_EQ(r.number, 5000u);
    EXPECT_EQ(GetMessageCount(q), 0u);
}

TEST(MessageQueueTest, PopsInPostingOrder) {
    EventQueue q;
    q.Post(12, 1, 1500);
    q.Post(0, 77, 1530);
    MessageRecord r;
    EXPECT_EQ(PopMessageRecord(q, r).code, 1500u);
    EXPECT_EQ(r.source, 12u);
    EXPECT_EQ(r.number, 1u);
    PopMessageRecord(q, r);
    EXPECT_EQ(r.source, 0u);
    EXPECT_EQ(r.number, 77u);
    EXPECT_EQ(r.code, 1530u);
    EXPECT_EQ(GetMessageCount(q), 0u);
}

TEST(MessageQueueTest, EmptyPopMarksOnlyTheSource) {
    EventQueue q;
    MessageRecord r{3, 44, 1561};
    MessageRecord out = PopMessageRecord(q, r);
    EXPECT_EQ(r.source, kEmptyQueueSource);
    EXPECT_EQ(r.number, 44u);
    EXPECT_EQ(r.code, 1561u);
    // The returned record carries the empty marker too, checked here as the literal 10001.
    EXPECT_EQ(out.source, 10001u);
}

TEST(MessageQueueTest, QueuesAreSeparate) {
    EventQueue events;
    PanelQueue panel;
    events.Post(0, 1, 1400);
    EXPECT_EQ(GetMessageCount(panel), 0u);
    MessageRecord r;
    PopMessageRecord(panel, r);
    EXPECT_EQ(r.source, kEmptyQueueSource);
    EXPECT_EQ(GetMessageCount(events), 1u);
}
