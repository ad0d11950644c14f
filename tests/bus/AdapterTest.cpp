/*
 * Tests the hub's device lookup, event posting and removal-list stamping, each case wiring a fresh
 * hub to only what it needs. Board builds a device from a kind, a subtype and a board unique
 * number.
 */
#include "bus/Adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/MessageQueue.h"
#include "services/RemoveList.h"
#include "model/ClockThread.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"

namespace {

std::unique_ptr<CDevice> Board(uint16_t kind, uint16_t subType, uint32_t unique) {
    auto board = std::make_unique<CDevice>();
    board->SetType(kind);
    board->SetSubType(subType);
    board->SetBoardUniqueNumber(unique);
    return board;
}

}  // namespace

// Index 2 is the last of three boards. Index 3 prints the index and every board as "(type subtype
// unique)" and then throws a const char*.
TEST(AdapterTest, GetDevicePastTheEndPrintsTheBoardsAndThrows) {
    platform::sim::CaptureConsole console;
    DeviceList devices;
    devices.push_back(Board(2, 0, 0x10));
    devices.push_back(Board(3, 1, 0xABC));
    devices.push_back(Board(1, 5, 0xFFFFFFFF));
    CAdapter hub;
    hub.SetDeviceList(&devices);
    EXPECT_EQ(hub.GetDevicesCount(), 3u);
    EXPECT_EQ(hub.GetDevice(2), devices[2].get());
    EXPECT_EQ(console.Text(), "");
    try {
        hub.GetDevice(3);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Error: CAdapter: Device nothing");
    }
    // Unique numbers print in lowercase hex with no prefix: 0xABC as abc.
    EXPECT_EQ(console.Text(), "Error: CAdapter: Device nothing = 3\nDevices: (2 0 10) (3 1 abc) (1 5 ffffffff) \n");
}

TEST(AdapterTest, PostEventLandsInTheWiredQueue) {
    EventQueue events;
    CAdapter hub;
    hub.PostEvent(12, 0, 1500);  // not wired yet: nowhere to go, and no crash
    hub.SetEventQueue(&events);
    hub.PostEvent(17, 0, 1401);
    ASSERT_EQ(GetMessageCount(events), 1u);
    MessageRecord record;
    PopMessageRecord(events, record);
    EXPECT_EQ(record.source, 17u);
    EXPECT_EQ(record.number, 0u);
    EXPECT_EQ(record.code, 1401u);
}

TEST(AdapterTest, PushToRemoveListStampsTheClocksWholeSeconds) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimThreads threads;
    ClockThread clock;
    clock.SetPlatform(ticks, threads);
    clock.SetBase(2000);
    clock.Start();
    // Waiting for the clock thread to sleep makes sure it sees the advance; the second wait makes
    // sure it has applied the advance before the read.
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    ticks.AdvanceMillis(5500);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    // 5500 ms added 550 to the base of 2000, so one clock unit is 10 ms.
    ASSERT_EQ(clock.GetTime(), 2550u);

    RemoveList removed;
    CAdapter hub;
    hub.SetGlobalTime(&clock);
    hub.SetRemoveList(&removed);
    auto board = Board(8, 0, 42);
    CElement* raw = board.get();
    // Ownership moves into the list, and the raw pointer is kept only to check identity.
    hub.PushToRemoveList(std::move(board));
    ASSERT_EQ(removed.Size(), 1u);
    // 2550 units are 25.5 s, stamped as 25 whole seconds.
    EXPECT_EQ(removed.Front().removalTime, 25u);
    EXPECT_EQ(removed.Front().element.get(), raw);
    // The clock thread is stopped before the locals it uses are destroyed.
    clock.Stop();
}
