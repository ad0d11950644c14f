/*
 * Tests the simulated bus with scripted boards. The fixture adds boards, writes raw frames and
 * reads by address byte. The request-log test shows how that byte's top bits pick the exchange:
 * 0xC0 for a command, 0x80 for a data write, 0x40 for a status poll and none for a data read, with
 * the low six bits as the address. Other tests cover busy polls, the record reply, selection and
 * readdressing by unique-id prefix, fault knobs, the bounded write record, timestamps, open
 * failure, the absent bus, the request log and unplugging.
 */
#include "platform/sim/SimBus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/sim/ManualClock.h"

using platform::BusFrame;
using platform::sim::ManualClock;
using platform::sim::ScriptedBoard;
using platform::sim::SimBoardRecord;
using platform::sim::SimBus;

namespace {

using Bytes = std::vector<uint8_t>;

class SimBusTest : public ::testing::Test {
protected:
    // Every board shares this record apart from its unique id. Its version 0x0102 shows up in the
    // record reply as the bytes 2, 1.
    ScriptedBoard& Board(uint32_t unique, uint8_t address) {
        SimBoardRecord record{unique, "SER", 4, 1, 0x0102, "Regulator"};
        return static_cast<ScriptedBoard&>(bus.AddBoard(std::make_unique<ScriptedBoard>(record, address)));
    }
    int Write(const Bytes& bytes) {
        BusFrame frame;
        std::copy(bytes.begin(), bytes.end(), frame.bytes);
        return bus.Write(frame);
    }
    // A read of the kind in the address byte; `reply` gets [address][Length][body...].
    int Read(uint8_t addressByte, Bytes& reply) {
        BusFrame frame;
        frame.bytes[0] = addressByte;
        const int r = bus.Read(frame);
        // On a failed read only the address and length bytes are kept.
        reply.assign(frame.bytes, frame.bytes + 2 + (r == 0 ? frame.bytes[1] : 0));
        return r;
    }
    int Select(uint8_t address, uint8_t shift, uint32_t prefix) {
        // The body is 0xFF, the address, the shift and the 32-bit prefix little-endian. Boards at
        // that address whose unique id agrees with the prefix from bit `shift` up take part.
        return Write({static_cast<uint8_t>(0xC0 | address), 7, 0xFF, address, shift, static_cast<uint8_t>(prefix),
                      static_cast<uint8_t>(prefix >> 8), static_cast<uint8_t>(prefix >> 16),
                      static_cast<uint8_t>(prefix >> 24)});
    }

    // The clock starts at 5 s, the base of the request log's times.
    ManualClock clock{5000000};
    SimBus bus{clock};
    Bytes reply;
};

}  // namespace

TEST_F(SimBusTest, CommandKeepsTheBoardBusyForItsPolls) {
    ScriptedBoard& board = Board(1, 4);
    board.SetBusyPolls(2);
    // The body is recorded without the address and length bytes. Two busy polls make the status
    // read 1, 1 and then 0.
    EXPECT_EQ(Write({0xC4, 3, 0x21, 7, 8}), 0);
    EXPECT_EQ(board.Commands(), (std::vector<Bytes>{{0x21, 7, 8}}));
    const uint8_t want[] = {1, 1, 0};
    for (uint8_t status : want) {
        ASSERT_EQ(Read(0x44, reply), 0);
        EXPECT_EQ(reply, (Bytes{0x44, 2, status, 0}));
    }
}

TEST_F(SimBusTest, RecordsFollowTheirCommands) {
    ScriptedBoard& board = Board(0x01020304, 4);
    board.SetBusyPolls(0);
    // Command 0xFE makes the next data read return the 64-byte record: the unique id
    // little-endian, "SER" padded to eight bytes, kind 4, subtype 1, the version, then the name
    // beginning with 'R'.
    EXPECT_EQ(Write({0xC4, 1, 0xFE}), 0);
    ASSERT_EQ(Read(0x04, reply), 0);
    ASSERT_EQ(reply.size(), 2u + 64u);
    EXPECT_EQ(Bytes(reply.begin() + 2, reply.begin() + 19),
              (Bytes{4, 3, 2, 1, 'S', 'E', 'R', 0, 0, 0, 0, 0, 4, 1, 2, 1, 'R'}));
    // The record is sent once; the next read is the board's own data.
    board.QueueReply({0x33});
    ASSERT_EQ(Read(0x04, reply), 0);
    EXPECT_EQ(reply, (Bytes{0x04, 1, 0x33}));

    EXPECT_EQ(Write({0xC4, 1, 0xFB}), 0);
    ASSERT_EQ(Read(0x44, reply), 0);
    EXPECT_EQ(reply[2], 0x80);
    EXPECT_EQ(Write({0xC4, 1, 0x01}), 0);  // a reset leaves the loader
    ASSERT_EQ(Read(0x44, reply), 0);
    EXPECT_EQ(reply[2], 0);
    EXPECT_EQ(board.ResetCount(), 1);
}

// The read after a selection returns 0 when exactly one board agrees, 1 when none does and 2 when
// several do. For shift 4 and prefix 0x20, 0x10 and 0x11 both give 1 from bit 4 up against 2, so
// none agrees.
TEST_F(SimBusTest, SelectionAnswersByHowManyBoardsAgree) {
    Board(0x10, 63);
    Board(0x11, 63);
    Board(0x10, 5);  // at another address: never selected here
    struct Case {
        uint8_t shift;
        uint32_t prefix;
        int r;
    };
    const Case cases[] = {
        {32, 0, 2},      // every board at 63: several answer
        {1, 0x10, 2},    // 0x10 and 0x11 agree from bit 1 up
        {0, 0x11, 0},    // one
        {0, 0x12, 1},    // none
        {4, 0x20, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Select(63, c.shift, c.prefix), 0);
        EXPECT_EQ(Read(0x40 | 63, reply), c.r) << int(c.shift) << " " << c.prefix;
        if (c.r == 0) {
            EXPECT_EQ(reply[1], 0);  // a selected board answers empty
        }
    }
    // Only the next poll is a selection: afterwards the boards answer their status again (two at once).
    EXPECT_EQ(Read(0x40 | 63, reply), 2);
    EXPECT_EQ(Read(0x40 | 20, reply), 1);  // an empty address
}

TEST_F(SimBusTest, AddressCommandMovesTheAgreeingBoards) {
    ScriptedBoard& a = Board(0x80000001, 63);
    ScriptedBoard& b = Board(0x00000001, 63);
    // The new address 12 with shift 31 and prefix 0x80000000 matches only on the top bit, so only
    // `a` moves.
    EXPECT_EQ(Write({0xC0 | 63, 7, 0xFF, 12, 31, 0, 0, 0, 0x80}), 0);
    EXPECT_EQ(a.Address(), 12);
    EXPECT_EQ(b.Address(), 63);
}

TEST_F(SimBusTest, FaultKnobs) {
    ScriptedBoard& board = Board(9, 2);
    board.SetBusyPolls(0);
    // Stuck busy forces status bit 0, and the reply cut keeps the first two queued bytes. A silent
    // board makes reads and writes return 1 and ignores the reset command.
    board.SetStuckBusy(true);
    ASSERT_EQ(Read(0x42, reply), 0);
    EXPECT_EQ(reply[2] & 1, 1);
    board.SetStuckBusy(false);

    board.QueueReply({1, 2, 3, 4, 5});
    board.SetReplyCut(2);
    ASSERT_EQ(Read(0x02, reply), 0);
    EXPECT_EQ(reply, (Bytes{0x02, 2, 1, 2}));

    board.SetSilent(true);
    EXPECT_EQ(Read(0x42, reply), 1);
    EXPECT_EQ(Write({0xC2, 1, 0x01}), 1);
    EXPECT_EQ(board.ResetCount(), 0);
}

TEST_F(SimBusTest, DataWritesReachTheBoard) {
    ScriptedBoard& board = Board(9, 2);
    EXPECT_EQ(Write({0x82, 5, 5, 7, 0, 0x10, 0x27}), 0);
    EXPECT_EQ(board.DataWrites(), (std::vector<Bytes>{{5, 7, 0, 0x10, 0x27}}));
    // No board sits at address 3, so the data write there returns 1.
    EXPECT_EQ(Write({0x83, 1, 0}), 1);
}

// The host program runs for days: a board's record of what it was sent keeps its latest entries, in order,
// and stops growing.
TEST_F(SimBusTest, ABoardsRecordKeepsTheLatestWritesWithinItsLimit) {
    ScriptedBoard& board = Board(9, 2);
    // More than three limits' worth of numbered writes are made. The kept list must stay between
    // half the limit and the limit, and entry i must be write number `writes` minus kept plus i,
    // i.e. the newest in order.
    const size_t writes = 3 * platform::sim::kSimRecordLimit + 5;
    for (size_t k = 0; k < writes; ++k) {
        ASSERT_EQ(Write({0x82, 3, 2, static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)}), 0) << k;
    }
    const std::vector<Bytes> kept = board.DataWrites();
    ASSERT_LE(kept.size(), platform::sim::kSimRecordLimit);
    ASSERT_GE(kept.size(), platform::sim::kSimRecordLimit / 2);
    for (size_t i = 0; i < kept.size(); ++i) {
        const size_t k = writes - kept.size() + i;
        EXPECT_EQ(kept[i], (Bytes{2, static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)})) << i;
    }
}

TEST_F(SimBusTest, TimeStampCountsFromThePlatformClock) {
    Board(9, 2);
    uint32_t stamp = 0;
    ASSERT_EQ(bus.ReadTimeStamp(2, stamp), 0);
    // The stamp reads 0 although the clock is at 5 s, then follows the clock in milliseconds;
    // address 3 has no board and returns 1.
    EXPECT_EQ(stamp, 0u);
    clock.AdvanceMillis(1234);
    ASSERT_EQ(bus.ReadTimeStamp(2, stamp), 0);
    EXPECT_EQ(stamp, 1234u);
    EXPECT_EQ(bus.ReadTimeStamp(3, stamp), 1);
}

TEST_F(SimBusTest, OpenFailsOnRequest) {
    EXPECT_EQ(bus.Open(), 0);
    bus.SetOpenFails(true);
    // SetOpenFails makes Open return ENOENT.
    EXPECT_EQ(bus.Open(), ENOENT);
}

TEST(AbsentBusTest, NothingOpensAndEveryExchangeFails) {
    platform::AbsentBusDevice bus;
    EXPECT_NE(bus.Open(), 0);
    BusFrame frame;
    EXPECT_NE(bus.Write(frame), 0);
    EXPECT_NE(bus.Read(frame), 0);
    uint32_t stamp = 0;
    EXPECT_NE(bus.ReadTimeStamp(0, stamp), 0);
    bus.Pause(1000000);  // returns at once: there is no clock to wait on
}

// Logging is off at first, so the first command is not recorded. Each entry holds the time, the
// address, the exchange kind and, for a command, its first body byte. A poll of an empty address
// is logged too, and all entries share the time 5000007 because the clock does not move between
// them.
TEST_F(SimBusTest, RequestLogKeepsEveryExchangeOnceSwitchedOn) {
    Board(1, 4);
    Write({0xC4, 1, 0x21});
    EXPECT_TRUE(bus.RequestLog().empty());
    bus.SetRequestLogging(true);
    clock.Advance(7);
    Write({0xC4, 2, 0x21, 1});
    Write({0x84, 1, 9});
    Read(0x44, reply);
    Read(0x04, reply);
    uint32_t stamp = 0;
    bus.ReadTimeStamp(4, stamp);
    Read(0x45, reply);  // nobody there, still asked
    using platform::sim::SimExchange;
    using platform::sim::SimBusRequest;
    const uint64_t t = 5000007;
    EXPECT_EQ(bus.RequestLog(), (std::vector<SimBusRequest>{{t, 4, SimExchange::Command, 0x21},
                                                            {t, 4, SimExchange::DataWrite, 0},
                                                            {t, 4, SimExchange::StatusPoll, 0},
                                                            {t, 4, SimExchange::DataRead, 0},
                                                            {t, 4, SimExchange::TimeStamp, 0},
                                                            {t, 5, SimExchange::StatusPoll, 0}}));
    bus.ClearRequestLog();
    EXPECT_TRUE(bus.RequestLog().empty());
}

TEST_F(SimBusTest, UnpluggedBoardsStopAnsweringAndPluggedOnesWaitAt63) {
    Board(1, 4);
    // Unplugging is by unique id and returns false for an unknown one; the unplugged board stops
    // answering. A plugged-in board waits at 63 whatever address it was built with, here 9, and
    // answers a status poll there (0x40 | 63 is 0x7F).
    ASSERT_TRUE(bus.Unplug(1));
    EXPECT_FALSE(bus.Unplug(2));
    EXPECT_EQ(Read(0x44, reply), 1);
    SimBoardRecord record{2, "SER", 4, 1, 0x0102, "Regulator"};
    bus.PlugIn(std::make_unique<ScriptedBoard>(record, 9));
    EXPECT_EQ(bus.FindBoard(2)->Address(), 63);
    EXPECT_EQ(Read(0x7F, reply), 0);
}
