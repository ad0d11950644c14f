/*
 * Tests bus address assignment on a simulated bus of scripted boards. Boards are moved to the
 * waiting address 63, then enumerated from it into consecutive addresses in ascending order of
 * unique number, either all at once or one per call. ProbeAddress reports whether any board
 * answers, and IdentifyBoard reads an enumerated board's identity back. The fixture's stepping
 * clock drives the bus, and its locks supply the bus mutex that identification takes.
 */
#include "bus/Addressing.h"

#include <gtest/gtest.h>

#include "BusTestSupport.h"
#include "bus/BusCadr.h"
#include "services/Locks.h"

using bustest::AddBoard;
using bustest::SteppingClock;
using platform::sim::CaptureConsole;
using platform::sim::ScriptedBoard;
using platform::sim::SimBus;

namespace {

class AddressingTest : public ::testing::Test {
protected:
    // The start-up's first step: every board goes back to 63.
    void MoveAllTo63() {
        for (uint8_t a = 0; a < kBusAddressCount; ++a) {
            // The selector 0, 32 reaches every board, just as the probe test sees both boards
            // answer it.
            MoveAddress(bus, 0, 32, a, kBusWaitingAddress);
        }
    }

    SteppingClock clock;
    SimBus bus{clock};
    CaptureConsole console;
    CLog log;
    UnitLocks locks;
};

}  // namespace

TEST_F(AddressingTest, StartUpDiscoveryPlacesBoardsInOrderOfUniqueNumber) {
    ScriptedBoard& b5 = AddBoard(bus, 5, 17, 3);
    // Its unique number has the top bit set, so placing it last shows the order treats unique
    // numbers as unsigned.
    ScriptedBoard& bTop = AddBoard(bus, 2147483648u, 63, 2);
    ScriptedBoard& b3 = AddBoard(bus, 3, 0, 1, 4);
    MoveAllTo63();
    EXPECT_EQ(b5.Address(), 63);
    EXPECT_EQ(b3.Address(), 63);

    // The boards are numbered from 0 by unique number: 3 → 0, 5 → 1, 2147483648 → 2.
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 0, false), 3);
    EXPECT_EQ(b3.Address(), 0);
    EXPECT_EQ(b5.Address(), 1);
    EXPECT_EQ(bTop.Address(), 2);

    const uint32_t expected[] = {3, 5, 2147483648u};
    for (uint8_t a = 0; a < 3; ++a) {
        CDevice device;
        // IdentifyBoard returns false on success.
        EXPECT_FALSE(IdentifyBoard(locks.busMutex, bus, a, log, device));
        EXPECT_EQ(device.GetBoardUniqueNumber(), expected[a]);
        EXPECT_EQ(device.GetName(), bustest::BoardText("Board ", expected[a]));
    }
    EXPECT_EQ(b3.ResetCount(), 2);  // reset before and after the records
    // Nothing is left waiting at 63, so nothing is placed.
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 3, false), 0);
}

TEST_F(AddressingTest, AllOnesUniqueNumberIsFound) {
    ScriptedBoard& board = AddBoard(bus, 0xFFFFFFFFu, 63);
    // An all-ones unique number, the highest possible, is still found and placed at the requested
    // address 9.
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 9, false), 1);
    EXPECT_EQ(board.Address(), 9);
}

TEST_F(AddressingTest, ProbeTellsSelectedFromNone) {
    AddBoard(bus, 0x10, 63);
    AddBoard(bus, 0x11, 63);
    EXPECT_TRUE(ProbeAddress(bus, 63, 0, 32));      // both answer: a collision counts as answered
    EXPECT_TRUE(ProbeAddress(bus, 63, 0x10, 0));    // exactly one
    EXPECT_FALSE(ProbeAddress(bus, 63, 0x12, 0));   // none
    EXPECT_FALSE(ProbeAddress(bus, 20, 0, 32));     // empty address
}

TEST_F(AddressingTest, SingleModeMovesAtMostOneBoard) {
    ScriptedBoard& a = AddBoard(bus, 40, 63);
    ScriptedBoard& b = AddBoard(bus, 30, 63);
    // Single mode takes the lowest unique number first: 30 before 40. The third call finds no
    // board left.
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 7, true), 1);
    EXPECT_EQ(b.Address(), 7);
    EXPECT_EQ(a.Address(), 63);
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 8, true), 1);
    EXPECT_EQ(a.Address(), 8);
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 9, true), 0);
}

TEST_F(AddressingTest, SilentBoardIsNotEnumerated) {
    ScriptedBoard& quiet = AddBoard(bus, 2, 63);
    ScriptedBoard& loud = AddBoard(bus, 4, 63);
    quiet.SetSilent(true);
    // A silent board never answers, so it keeps address 63 and the count is 1.
    EXPECT_EQ(EnumerateBoards(bus, kBusWaitingAddress, 0, false), 1);
    EXPECT_EQ(loud.Address(), 0);
    EXPECT_EQ(quiet.Address(), 63);
}
