/*
 * Tests the bus access routines against a simulated bus of scripted boards: acknowledge polling,
 * hardware and loader records, reset, programming mode, status reads and the bus trace. Each test
 * puts boards on a SimBus driven by a stepping clock. The clock's recorded pauses show how long a
 * routine waited, and the captured console shows what it printed. Calls given traced.log advance
 * the trace counter, while calls given the plain untraced log leave it unchanged.
 */
#include "bus/BusAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "bus/Device.h"

using bustest::AddBoard;
using bustest::SteppingClock;
using platform::sim::CaptureConsole;
using platform::sim::ScriptedBoard;
using platform::sim::SimBoardRecord;
using platform::sim::SimBus;

namespace {

class BusAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is kept outside the fixture, so without this reset a count from an earlier
        // test would carry into the GetBusTraceCounter checks here.
        ResetBusTraceCounter();
        console.Clear();  // the log's opening lines
    }

    SteppingClock clock;
    SimBus bus{clock};
    CaptureConsole console;
    // Passing traced.log makes a call count toward the trace counter; untraced is an ordinary CLog
    // whose calls the counter ignores.
    bustest::OpenBusLog traced;
    CLog untraced;
};

// Builds a one-byte write frame with the write flag ORed into the address; for example, address 1
// and code 0x01 give Address kBusCommandWrite|1, Length 1 and Body[0] 1.
BusCadr Command(uint8_t address, uint8_t code) {
    BusCadr cadr;
    cadr.Address = kBusCommandWrite | address;
    cadr.Length = 1;
    cadr.Body[0] = code;
    return cadr;
}

}  // namespace

TEST_F(BusAccessTest, WaitAckGivesUpAfterFiftyPollsAndPauses) {
    // A board stuck busy never returns a clean status, so WaitAck uses all fifty polls, pausing
    // 100 clock units after each, and then prints the failure line and the last frame.
    AddBoard(bus, 7, 5).SetStuckBusy(true);
    EXPECT_FALSE(WaitAck(bus, 5, traced.log));
    EXPECT_EQ(GetBusTraceCounter(), 50u);  // every poll is traced
    ASSERT_EQ(clock.pauses.size(), 50u);
    for (uint64_t pause : clock.pauses) {
        EXPECT_EQ(pause, 100u);
    }
    EXPECT_EQ(console.Text(), "Acknowledge don't received(((\nCadr = 45 2 1 0\n");
}

TEST_F(BusAccessTest, WaitAckReturnsOnTheFirstCleanStatus) {
    ScriptedBoard& board = AddBoard(bus, 7, 5);
    // Three busy polls each add one pause, and the fourth poll is clean: WaitAck succeeds after
    // three pauses and prints nothing.
    board.SetBusyPolls(3);
    bus.Write(platform::BusFrame{{kBusCommandWrite | 5, 1, 0x10}});
    EXPECT_TRUE(WaitAck(bus, 5, untraced));
    EXPECT_EQ(clock.pauses.size(), 3u);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(BusAccessTest, ProgrammingStatusAcknowledgesAndIsReported) {
    // A board that answers only through its loader reports the programming status, which WaitAck
    // accepts as an acknowledgement and ReadHardInfo announces on the console.
    AddBoard(bus, 0x1234, 2).SetLoaderOnly(true);
    EXPECT_TRUE(WaitAck(bus, 2, untraced));
    CDevice device;
    EXPECT_TRUE(ReadHardInfo(bus, 2, device));
    EXPECT_TRUE(console.Contains("DEVICE PROGRAMMING MODE\n"));
    EXPECT_EQ(device.GetBoardUniqueNumber(), 0x1234u);
}

TEST_F(BusAccessTest, NoBoardNoAcknowledge) {
    CDevice device;
    EXPECT_FALSE(ReadHardInfo(bus, 9, device));
    EXPECT_EQ(console.Text(), "Acknowledge don't received(((\n");
    EXPECT_EQ(device.GetBoardUniqueNumber(), 1u);  // untouched defaults
    EXPECT_EQ(device.GetType(), 0);
    // EnterProgrammingMode on an empty address prints the same failure line a second time.
    EXPECT_FALSE(EnterProgrammingMode(bus, 9));
    EXPECT_TRUE(console.Text().ends_with("Acknowledge don't received(((\n"));
    EXPECT_TRUE(clock.pauses.empty());  // these polls do not pause
}

TEST_F(BusAccessTest, HardInfoFillsTheDevice) {
    SimBoardRecord record{0xA1B2C3D4, "SN123", 2, 7, 0x0302, "Power board"};
    bus.AddBoard(std::make_unique<ScriptedBoard>(record, 4));
    CDevice device;
    EXPECT_FALSE(ReadHardInfo(bus, 4, device));
    // Every record field is copied into the device. The console shows the unique number and the
    // hard version in hex without leading zeros, and each serial character in its own parentheses.
    EXPECT_EQ(device.GetBoardUniqueNumber(), 0xA1B2C3D4u);
    EXPECT_EQ(device.GetSerialNumber(), "SN123");
    EXPECT_EQ(device.GetType(), 2);
    EXPECT_EQ(device.GetSubType(), 7);
    EXPECT_EQ(device.GetHardVersion(), 0x0302);
    EXPECT_EQ(device.GetName(), "Power board");
    const std::string text = console.Text();
    EXPECT_TRUE(text.starts_with("ST HARD INFO:\nunique_number = a1b2c3d4\nserial_number = (S)(N)(1)(2)(3)\n"));
    EXPECT_NE(text.find("\ndevice_type = 2\ndevice_subtype = 7\nhard_version = 302\ndevice_name = Power board"),
              std::string::npos);
}

// The record's text fields are padded with zeros: the console shows the texts, no padding and no NUL.
TEST_F(BusAccessTest, PrintedHardInfoShowsTheTextsWithoutTheirPadding) {
    SimBoardRecord record{0x00000123, "SN1", 2, 0, 1, "Power"};
    bus.AddBoard(std::make_unique<ScriptedBoard>(record, 4));
    CDevice device;
    ReadHardInfo(bus, 4, device);
    const std::vector<std::string> lines = console.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "serial_number = (S)(N)(1)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "device_name = Power"), lines.end());
    EXPECT_EQ(console.Text().find('\0'), std::string::npos);
}

TEST_F(BusAccessTest, SerialAndNameStopAtTheirFirstZero) {
    struct Case {
        std::string serial;
        std::string name;
        std::string wantSerial;
        std::string wantName;
    };
    // A name of 48 'N' characters plus "tail" checks that the name is cut at 48 characters.
    const std::string fullName(48, 'N');
    const Case cases[] = {
        {"ABCDEFGH", "Amp", "ABCDEFGH", "Amp"},                              // no zero: all 8
        {std::string("ABCDE\0GH", 8), "Amp", "ABCDE", "Amp"},                 // zero at position 5
        {"A", std::string("Gas\0module", 10), "A", "Gas"},                     // name ends at its zero
        {"A", fullName + "tail", "A", fullName},                               // 48 characters at most
    };
    // Each case gets a board of its own: the unique numbers 100 to 103 map through unique - 100 to
    // addresses 0 to 3, so no two boards share an address.
    uint32_t unique = 100;
    for (const Case& c : cases) {
        SimBoardRecord record{unique, c.serial, 3, 0, 1, c.name};
        const uint8_t address = static_cast<uint8_t>(unique - 100);
        bus.AddBoard(std::make_unique<ScriptedBoard>(record, address));
        CDevice device;
        ReadHardInfo(bus, address, device);
        EXPECT_EQ(device.GetSerialNumber(), c.wantSerial) << unique;
        EXPECT_EQ(device.GetName(), c.wantName) << unique;
        ++unique;
    }
}

TEST_F(BusAccessTest, HardRecordCutShortReadsNoStaleBytes) {
    // An earlier full reply leaves its bytes in no buffer the next read can see.
    SimBoardRecord record{0x01020304, "SERIAL12", 1, 3, 0x0201, "Amplifier"};
    auto& board = static_cast<ScriptedBoard&>(bus.AddBoard(std::make_unique<ScriptedBoard>(record, 1)));
    CDevice first;
    ReadHardInfo(bus, 1, first);
    // With the reply cut at six bytes, only the 4-byte unique number and the serial's first two
    // characters arrive. The type and name stay empty rather than keeping the values from the
    // first full read.
    board.SetReplyCut(6);
    CDevice device;
    ReadHardInfo(bus, 1, device);
    EXPECT_EQ(device.GetBoardUniqueNumber(), 0x01020304u);
    EXPECT_EQ(device.GetSerialNumber(), "SE");
    EXPECT_EQ(device.GetType(), 0);
    EXPECT_EQ(device.GetName(), "");
}

TEST_F(BusAccessTest, LoaderInfoIsPrinted) {
    ScriptedBoard& board = AddBoard(bus, 3, 6);
    // The console first shows the raw reply bytes in hex, then the fields. ReadLoaderInfo pauses
    // once, for 10000 units.
    board.SetLoaderRecord({0x10000, 0x800, "LDR"});
    ReadLoaderInfo(bus, 6);
    EXPECT_EQ(console.Text(),
              "Loader (msg[1] = 11) =  6 b 0 0 1 0 0 8 0 0 4c 44 52\n"
              "ST LOADER INFO:\nflash_size = 10000\neeprom_size = 800\nident_string = LDR\n");
    ASSERT_EQ(clock.pauses.size(), 1u);
    EXPECT_EQ(clock.pauses[0], 10000u);
}

TEST_F(BusAccessTest, ResetAndProgrammingModeReachTheBoard) {
    ScriptedBoard& board = AddBoard(bus, 3, 6);
    ResetBoard(bus, 6, untraced);
    EXPECT_EQ(board.ResetCount(), 1);
    EXPECT_TRUE(EnterProgrammingMode(bus, 6));
    EXPECT_TRUE(board.InProgrammingMode());
    EXPECT_EQ(console.Text(), "DEVICE PROGRAMMING MODE\n");
}

TEST_F(BusAccessTest, ReadStatusNeedsAReply) {
    uint8_t status[2] = {0xAA, 0xAA};
    EXPECT_FALSE(ReadStatus(bus, 12, status));  // nobody there: no status, even from a full-size frame
    EXPECT_EQ(status[0], 0xAA);
    ScriptedBoard& board = AddBoard(bus, 3, 12);
    board.SetSpecificStatus(0x42);
    EXPECT_TRUE(ReadStatus(bus, 12, status));
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0x42);
    // PollStatus returns 1 for an address with no board.
    EXPECT_EQ(PollStatus(bus, 13), 1);
}

TEST(BusTraceLineTest, BytesResultAndCounter) {
    BusCadr cadr;
    cadr.Address = 0xC1;
    cadr.Length = 1;
    cadr.Body[0] = 0x01;
    // A trace line shows the address, the length, the body bytes and the checksum in hex, then
    // "-ok" or "-error(n)", then the last argument in hex. A result of -1 prints as ffffffff, and
    // with Length 0 no body byte appears before the checksum.
    EXPECT_EQ(BuildBusTraceLine(cadr, 0, 0), "c1 1 1 0 -ok 0");
    EXPECT_EQ(BuildBusTraceLine(cadr, 5, 0x1f), "c1 1 1 0 -error(5) 1f");
    cadr.Length = 0;
    cadr.CS = 0xAB;
    EXPECT_EQ(BuildBusTraceLine(cadr, -1, 0), "c1 0 ab -error(ffffffff) 0");
}

TEST_F(BusAccessTest, WritesAndReadsShareTheTraceCounterOnlyWhileTheBusLogIsOpen) {
    AddBoard(bus, 3, 1);
    BusCadr cadr = Command(1, 0x01);
    EXPECT_EQ(BusWrite(bus, cadr, untraced), 0);
    BusCadr reply;
    reply.Address = kBusStatusPoll | 1;
    EXPECT_EQ(BusRead(bus, reply, untraced), 0);
    EXPECT_EQ(GetBusTraceCounter(), 0u);

    EXPECT_EQ(BusWrite(bus, cadr, traced.log), 0);
    EXPECT_EQ(BusRead(bus, reply, traced.log), 0);
    EXPECT_EQ(BusWrite(bus, Command(2, 0x01), traced.log), 1);  // no board there
    // All three traced calls are counted, including the failed write.
    EXPECT_EQ(GetBusTraceCounter(), 3u);
}

TEST_F(BusAccessTest, ReadKeepsNothingPastTheReplyLength) {
    ScriptedBoard& board = AddBoard(bus, 3, 1);
    board.QueueReply({1, 2, 3, 4, 5, 6});
    board.QueueReply({9});
    BusCadr reply;
    reply.Address = 1;
    ASSERT_EQ(BusRead(bus, reply, untraced), 0);
    EXPECT_EQ(reply.Length, 6);
    // The checksum is the byte sum of address 1, length 6 and the bytes 1 to 6: 1 + 6 + 21 = 28.
    EXPECT_EQ(reply.CS, static_cast<uint8_t>(1 + 6 + 1 + 2 + 3 + 4 + 5 + 6));
    ASSERT_EQ(BusRead(bus, reply, untraced), 0);
    EXPECT_EQ(reply.Length, 1);
    EXPECT_EQ(reply.Body[0], 9);
    // The one-byte second reply leaves zeros past its length, so Body[1] and Body[5] read 0, not
    // the 2 and 6 of the earlier reply.
    EXPECT_EQ(reply.Body[1], 0);
    EXPECT_EQ(reply.Body[5], 0);
}
