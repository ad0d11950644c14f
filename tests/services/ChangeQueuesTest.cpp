/*
 * Checks ChangeQueues, which keeps one queue of ParamAddress entries for each of sources 1 to 3.
 * Add and Notify put entries into one queue or, with the arguments these tests use for it, into
 * all three. Pop hands back the oldest entry, while Count, HasQueued and Clear look at or empty a
 * single queue. The tests read a queue's order only through the public calls, draining it with
 * Pop.
 */
#include "services/ChangeQueues.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Lets gtest print a failing ParamAddress as (Class,Number,Param,Sub) rather than as raw bytes.
void PrintTo(const ParamAddress& a, std::ostream* os) {
    *os << "(" << a.Class << "," << a.Number << "," << a.Param << "," << a.Sub << ")";
}

namespace {

// Pops until Count reads zero, so the vector lists a queue's entries oldest first and leaves that
// queue empty.
std::vector<ParamAddress> Drain(ChangeQueues& queues, uint8_t source) {
    std::vector<ParamAddress> out;
    while (queues.Count(source) != 0) {
        out.push_back(queues.Pop(source));
    }
    return out;
}

// Gives each entry its own Number, 0 to n-1, so no two of them share the Class, Number and Param
// that HasQueued compares.
void Fill(ChangeQueues& queues, uint8_t source, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        queues.Add({0, i, 1, 0}, 1, source);
    }
}

}  // namespace

// Queue 2 takes 511 entries plus the first shared one, 512 in all. The second shared Add then
// reaches queues 1 and 3, two entries each, but not queue 2.
TEST(ChangeQueuesTest, FullQueueDropsForItselfOnly) {
    ChangeQueues queues;
    Fill(queues, 2, 511);
    queues.Add({0, 1, 203, 0}, 0, 0);
    EXPECT_EQ(queues.Count(2), 512u);
    queues.Add({0, 1, 204, 0}, 0, 0);
    EXPECT_EQ(queues.Count(1), 2u);
    EXPECT_EQ(queues.Count(2), 512u);
    EXPECT_EQ(queues.Count(3), 2u);
    EXPECT_FALSE(queues.HasQueued(2, {0, 1, 204, 0}));
    EXPECT_TRUE(queues.HasQueued(2, {0, 1, 203, 0}));
}

struct NoticeCase {
    ParamAddress notice;
    std::vector<ParamAddress> queued;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { PrintTo(c.notice, os); }

class NotifyTest : public ::testing::TestWithParam<NoticeCase> {};

// Each of the three queues must hold exactly the case's list in the same order: the notice as
// given, then its dependents with Sub 0.
TEST_P(NotifyTest, QueuesDependentsInOrderWithSubZero) {
    ChangeQueues queues;
    queues.Notify(GetParam().notice, 0, 0, 42);
    for (uint8_t source = 1; source <= 3; ++source) {
        EXPECT_EQ(Drain(queues, source), GetParam().queued) << "queue " << int(source);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotifyTest,
    ::testing::Values(
        NoticeCase{{0, 7, 123, 0},
                   {{0, 7, 123, 0}, {0, 7, 163, 0}, {10, 0, 40, 0}, {10, 0, 41, 0}, {10, 0, 42, 0}, {10, 0, 45, 0}}},
        NoticeCase{{0, 9, 294, 2},
                   {{0, 9, 294, 2}, {10, 0, 47, 0}, {10, 0, 40, 0}, {10, 0, 41, 0}, {10, 0, 42, 0}, {10, 0, 45, 0}}},
        NoticeCase{{1, 5, 490, 3}, {{1, 5, 490, 3}, {1, 5, 491, 0}, {1, 5, 492, 0}}},
        NoticeCase{{2, 5, 492, 1}, {{2, 5, 492, 1}, {2, 5, 490, 0}, {2, 5, 491, 0}}},
        NoticeCase{{3, 8, 264, 4}, {{3, 8, 264, 4}, {3, 8, 163, 0}}},
        NoticeCase{{0, 11, 632, 0}, {{0, 11, 632, 0}, {0, 42, 83, 0}}},
        NoticeCase{{0, 7, 203, 5}, {{0, 7, 203, 5}}}));

// With a third argument of 3, only queue 3 gets the six entries of the first table row.
TEST(ChangeQueuesTest, NoticeToOneConnectionLeavesTheOthersAlone) {
    ChangeQueues queues;
    queues.Notify({0, 7, 123, 0}, 1, 3, 0);
    EXPECT_EQ(queues.Count(1), 0u);
    EXPECT_EQ(queues.Count(2), 0u);
    EXPECT_EQ(queues.Count(3), 6u);
}

TEST(ChangeQueuesTest, DuplicateTestIgnoresSub) {
    ChangeQueues queues;
    queues.Add({0, 7, 203, 0}, 0, 0);
    EXPECT_TRUE(queues.HasQueued(1, {0, 7, 203, 1}));
    EXPECT_FALSE(queues.HasQueued(1, {0, 7, 204, 0}));
    EXPECT_FALSE(queues.HasQueued(1, {1, 7, 203, 0}));
    EXPECT_FALSE(queues.HasQueued(1, {0, 8, 203, 0}));
}

TEST(ChangeQueuesTest, EmptyPopAnswersNoChangeClassAndSourcesOutsideOneToThreeNameNoQueue) {
    ChangeQueues queues;
    EXPECT_EQ(queues.Pop(1).Class, kNoChangeClass);
    EXPECT_EQ(queues.Pop(1).Class, 10001u);
    EXPECT_EQ(queues.Count(1), 0u);

    for (uint8_t source : {0, 4, 255}) {
        queues.Add({0, 1, 2, 0}, 1, source);
        EXPECT_EQ(queues.Count(source), 0u);
        EXPECT_EQ(queues.Pop(source).Class, kNoChangeClass);
        EXPECT_FALSE(queues.HasQueued(source, {0, 1, 2, 0}));
        queues.Clear(source);
    }
    EXPECT_EQ(queues.Count(1) + queues.Count(2) + queues.Count(3), 0u);
    EXPECT_EQ(queues.GetQueueCount(), 3);
}

TEST(ChangeQueuesTest, PopIsOldestFirstAndClearEmptiesOneQueue) {
    ChangeQueues queues;
    queues.Add({0, 1, 10, 0}, 0, 0);
    queues.Add({0, 2, 20, 0}, 0, 0);
    EXPECT_EQ(queues.Pop(1), (ParamAddress{0, 1, 10, 0}));
    queues.Clear(2);
    EXPECT_EQ(queues.Count(2), 0u);
    EXPECT_EQ(queues.Count(3), 2u);
    EXPECT_EQ(queues.Pop(1), (ParamAddress{0, 2, 20, 0}));
}
