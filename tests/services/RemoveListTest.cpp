/*
 * Checks that the removal list keeps its entries in push order and shows each entry's time and
 * element at the front. It also checks that popping an entry destroys that entry's element, that a
 * null element is accepted, and that the list destroys whatever it still holds when it ends.
 */
#include "services/RemoveList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// Says when it is destroyed.
class Watched : public CElement {
public:
    Watched(std::vector<int>& log, int id) : log_(log), id_(id) {}
    // Logs its id when destroyed, so the tests can see when, and in what order, the list frees
    // each element.
    ~Watched() override { log_.push_back(id_); }

private:
    std::vector<int>& log_;
    int id_;
};
}  // namespace

TEST(RemoveListTest, EntriesLeaveInOrderAndTakeTheirElementWithThem) {
    std::vector<int> destroyed;
    RemoveList list;
    list.Push(100, std::make_unique<Watched>(destroyed, 1));
    list.Push(100, nullptr);
    list.Push(130, std::make_unique<Watched>(destroyed, 3));
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.Front().removalTime, 100u);
    list.PopFront();
    EXPECT_EQ(destroyed, (std::vector<int>{1}));
    EXPECT_EQ(list.Front().element, nullptr);
    list.PopFront();
    EXPECT_EQ(list.Front().removalTime, 130u);
    // Popping the null entry destroyed nothing, so only id 1 is logged so far.
    EXPECT_TRUE(destroyed.size() == 1);
    list.PopFront();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 3}));
    EXPECT_TRUE(list.Empty());
}

// A board goes with its own class's destructor, though the list holds it as an element.
TEST(RemoveListTest, TheListDestroysWhatIsLeftWhenItEnds) {
    std::vector<int> destroyed;
    {
        RemoveList list;
        list.Push(5, std::make_unique<Watched>(destroyed, 7));
    }
    EXPECT_EQ(destroyed, (std::vector<int>{7}));
}
