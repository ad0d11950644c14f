/*
 * Unit tests of the power module against a simulated power board with no hub. They cover the
 * defaults and index checks of its heater, fan and tap tables, the command sequences it writes,
 * the frame log it keeps, and how it parses status, tap, version and back-panel reports. PowerRig
 * attaches a SimPowerBoard at the module's address for each test, so commands, data writes and
 * polls can be read back from the board as byte lists. Reports are fed through Parse as
 * length-first bodies without a bus read, and error paths are checked through the text captured by
 * CaptureConsole.
 */
#include "bus/PowerModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BusTestSupport.h"
#include "services/Locks.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/TempControlProbe.h"

using platform::sim::CaptureConsole;
using platform::sim::SimPowerBoard;

namespace {

// Frame headers carry this address in their low bits, as in 0x40|5, 0xC0|5 and 0x80|5 below.
constexpr uint8_t kModuleAddress = 5;

using Bytes = std::vector<uint8_t>;

// A power module on the simulated bus, with no hub.
struct PowerRig {
    bustest::SteppingClock clock;
    platform::sim::SimBus bus{clock};
    UnitLocks locks;
    SimPowerBoard* board = nullptr;
    // With a null hub, these tests read every parsed result back from the module's own getters.
    CPowerModule power{bus, kModuleAddress, locks.busMutex, nullptr};
    CaptureConsole console;

    explicit PowerRig(platform::sim::SimPowerOptions options = {}) {
        platform::sim::SimBoardRecord record;
        record.uniqueNumber = 0x2000;
        auto sim = std::make_unique<SimPowerBoard>(record, kModuleAddress, options);
        // The raw pointer is taken before ownership moves to the bus, so it stays usable for as
        // long as the rig's bus lives.
        board = sim.get();
        bus.AddBoard(std::move(sim));
    }

    // One reply of length-first messages handed to the parser.
    void Parse(const Bytes& body) {
        BusCadr reply;
        reply.Length = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), reply.Body);
        power.ParseData(reply);
    }

    // Returns an empty list when nothing was written, instead of calling back() on an empty
    // container.
    Bytes LastDataWrite() const { return board->DataWrites().empty() ? Bytes{} : board->DataWrites().back(); }
};

// Copies only the first length bytes of the fixed record buffer.
Bytes FrameBytes(const BoardFrameRecord& r) { return Bytes(r.bytes, r.bytes + r.length); }

}  // namespace

TEST(PowerModuleTest, NewObjectDefaults) {
    PowerRig rig;
    // Twelve heater channels, 0 to 11; index 12 is the first out-of-range one in the next test.
    for (uint8_t ch = 0; ch < 12; ++ch) {
        EXPECT_EQ(rig.power.GetThermType(ch), 11);
        EXPECT_EQ(rig.power.GetThermNumber(ch), 1);
    }
    EXPECT_EQ(rig.power.GetFanType(0), 3);
    EXPECT_EQ(rig.power.GetFanType(1), 1);
    EXPECT_EQ(rig.power.GetFanType(2), 2);
    EXPECT_EQ(rig.power.GetBackPanelFan(), 1u);
    EXPECT_EQ(rig.power.GetType(), kBoardPowerModule);
    EXPECT_EQ(rig.power.GetAddress(), kModuleAddress);
}

TEST(PowerModuleTest, HeaterMapAndFanIndexRules) {
    PowerRig rig;
    // Out of range, the getters return 0 and log an error line. The setter at 12 leaves no trace,
    // while 11 is accepted.
    EXPECT_EQ(rig.power.GetThermType(12), 0);
    EXPECT_TRUE(rig.console.Contains("ERROR: CPowerModule::GetThermType \n"));
    rig.power.SetThermType(12, 3);
    rig.power.SetThermType(11, 3);
    EXPECT_EQ(rig.power.GetThermType(11), 3);
    EXPECT_EQ(rig.power.GetThermNumber(12), 0);
    EXPECT_TRUE(rig.console.Contains("ERROR: CPowerModule::GetThermNumber \n"));
    rig.power.SetFanType(2, 3);
    EXPECT_EQ(rig.power.GetFanType(2), 3);
    EXPECT_EQ(rig.power.GetFanType(0), 0);
    // Fan index 3 is past the table: it returns 0 and logs an error.
    EXPECT_EQ(rig.power.GetFanType(3), 0);
    EXPECT_TRUE(rig.console.Contains("ERROR: CPowerModule::GetFanType \n"));
}

TEST(PowerModuleTest, TapGroupEntriesInBothLayouts) {
    PowerRig rig;
    // The short layout has six fields per group, so index 7 is group 1 field 1. Field 1 keeps one
    // byte: 500 is 0x1F4, which is stored as 0xF4 = 244. Index 9 is group 1 field 3 and keeps the
    // whole 500.
    rig.power.SetTapConfig(7, 500);
    EXPECT_EQ(rig.power.GetTapGroupField(1, 1), 244);
    rig.power.SetTapConfig(9, 500);
    EXPECT_EQ(rig.power.GetTapGroupField(1, 3), 500);
    EXPECT_EQ(rig.power.GetTapConfig(9), 500);
    rig.power.SetTapConfig(40, 7);
    // Index 40 is past the table, so the set is dropped and the read gives 0.
    EXPECT_EQ(rig.power.GetTapConfig(40), 0);
    for (uint8_t g = 0; g < 6; ++g) {
        for (uint8_t f = 0; f < 8; ++f) {
            EXPECT_EQ(rig.power.GetTapGroupField(g, f), (g == 1 && f == 1) ? 244 : (g == 1 && f == 3) ? 500 : 0);
        }
    }
    // A long TAP CONFIG report switches the table to eight fields per group.
    rig.Parse({12, 9, 0, 0x01, 0, 1, 0, 2, 0, 3, 0, 4, 9});
    // The report length is 12, against 9 for the short form.
    ASSERT_TRUE(rig.power.HasLongTapConfig());
    rig.power.SetTapConfig(47, 0x1FF);
    // With eight fields per group, index 47 = 5·8 + 7 is group 5 field 7. That field keeps one
    // byte, so 0x1FF reads back as 0xFF. Index 15 = 8 + 7 is group 1 field 7.
    EXPECT_EQ(rig.power.GetTapGroupField(5, 7), 0xFF);
    rig.power.SetTapConfig(15, 3);
    EXPECT_EQ(rig.power.GetTapGroupField(1, 7), 3);
}

TEST(PowerModuleTest, TapConfigReports) {
    PowerRig rig;
    // Short form: mode bits 0 and 5 give the two-way mode, bit 4 field 2; values high byte first.
    rig.Parse({9, 9, 2, 0x31, 0x01, 0x02, 0x00, 0x10, 0x12, 0x34});
    // Group byte 2 and mode 0x31 (bits 0, 4 and 5). The value pairs 01 02, 00 10 and 12 34 give
    // 0x0102, 0x0010 and 0x1234. Field 5 is also stored in the sent copy.
    EXPECT_EQ(rig.power.GetTapGroupField(2, 1), 2);
    EXPECT_EQ(rig.power.GetTapGroupField(2, 2), 1);
    EXPECT_EQ(rig.power.GetTapGroupField(2, 3), 0x0102);
    EXPECT_EQ(rig.power.GetTapGroupField(2, 4), 0x0010);
    EXPECT_EQ(rig.power.GetTapGroupField(2, 5), 0x1234);
    EXPECT_EQ(rig.power.GetSentTapGroupField(2, 5), 0x1234);
    EXPECT_FALSE(rig.power.HasLongTapConfig());
    // Group 6 and above change nothing; the long form leaves the sent copy of fields 6 and 7.
    rig.Parse({9, 9, 6, 0x01, 1, 1, 1, 1, 1, 1});
    for (uint8_t g = 0; g < 6; ++g) {
        EXPECT_EQ(rig.power.GetTapGroupField(g, 3), g == 2 ? 0x0102 : 0);
    }
    // Long form for group 3. The pair 0x01 0x00 gives field 6 = 0x100, and the single last byte
    // gives field 7 = 7. The sent copies of both stay 0.
    rig.Parse({12, 9, 3, 0x01, 0, 1, 0, 2, 0, 3, 0x01, 0x00, 7});
    EXPECT_EQ(rig.power.GetTapGroupField(3, 6), 0x100);
    EXPECT_EQ(rig.power.GetTapGroupField(3, 7), 7);
    EXPECT_EQ(rig.power.GetSentTapGroupField(3, 6), 0);
    EXPECT_EQ(rig.power.GetSentTapGroupField(3, 7), 0);
}

// Run sends five commands in this order and leaves three configuration steps pending. The version
// test shows that count dropping to 2 after the version reply.
TEST(PowerModuleTest, RunConfiguresTheBoard) {
    PowerRig rig;
    rig.power.Run();
    const std::vector<Bytes> expected = {
        {5, 0x10, 0x04, 0, 0, 0, 0}, {12, 0x05, 0x14, 100, 50, 1}, {2}, {13, 144, 0, 0, 0, 0}, {11, 7, 7}};
    EXPECT_EQ(rig.board->Commands(), expected);
    EXPECT_EQ(rig.power.GetConfigPending(), 3);
    EXPECT_TRUE(rig.console.Contains("CPowerModule: ConfigureHeather\nCPowerModule: ConfigureDoor\n"
                                     "CPowerModule: Request: Version\n"));
    // The frame log holds each command frame after its ready poll.
    BoardFrameRecord record;
    rig.power.PopBoardFrame(record);
    EXPECT_EQ(record.bytes[0], 0x40 | kModuleAddress);
    rig.power.PopBoardFrame(record);
    // A command frame is the 0xC0|address header, the command length 7, the seven command bytes,
    // and one more byte.
    EXPECT_EQ(FrameBytes(record), (Bytes{0xC0 | kModuleAddress, 7, 5, 0x10, 0x04, 0, 0, 0, 0, 0}));
}

// Both settings end 0x03. Setting the sensor range to 1 turns byte 4 from 0x00 into 0xFF.
TEST(PowerModuleTest, SensorSettingValues) {
    PowerRig rig;
    rig.power.SendSensorSetting();
    rig.power.SetSensorRange(1);
    const auto commands = rig.board->Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (Bytes{13, 15, 0xFF, 0x3F, 0x00, 0x03}));
    EXPECT_EQ(commands[1], (Bytes{13, 15, 0xFF, 0x3F, 0xFF, 0x03}));
}

TEST(PowerModuleTest, DoorFrameAndRelayOff) {
    PowerRig rig;
    rig.power.SendDataFrame8();
    // The door data frame goes out as a data write rather than as a command.
    EXPECT_EQ(rig.LastDataWrite(), (Bytes{3, 8, 5, 20}));
    rig.power.RelayOff();
    EXPECT_EQ(rig.board->Commands().back(), (Bytes{10, 255, 0}));
    BoardFrameRecord record;
    rig.power.PopBoardFrame(record);
    // A data-write frame is logged with header 0x80|address, the length 4, the four bytes, and one
    // more byte.
    EXPECT_EQ(FrameBytes(record), (Bytes{0x80 | kModuleAddress, 4, 3, 8, 5, 20, 0}));
}

// Each call returns whether the board accepted it. After SetRefusing, every call returns false,
// and the refused valve command leaves position 1 in place.
TEST(PowerModuleTest, TakenTest) {
    PowerRig rig;
    EXPECT_TRUE(rig.power.SetValves(0x03, 0x01));
    EXPECT_EQ(rig.board->ValvePosition(0), 1);
    EXPECT_TRUE(rig.power.IOTaps(0x01, 0x01));
    EXPECT_TRUE(rig.console.Contains("CPowerModule: IOTaps 1 1 \n"));
    EXPECT_TRUE(rig.power.SetCryoLevel(0, 200));
    rig.board->SetRefusing(true);
    EXPECT_FALSE(rig.power.SetValves(0x03, 0x00));
    EXPECT_FALSE(rig.power.IOTaps(0x01, 0x00));
    EXPECT_FALSE(rig.power.SetCryoLevel(0, 0));
    EXPECT_EQ(rig.board->ValvePosition(0), 1);
}

// While the board is stuck busy, no command reaches it and the cryo supply state stays 0. Once it
// is released, two identical requests send only one command.
TEST(PowerModuleTest, BusyBoardGetsNoCommand) {
    PowerRig rig;
    rig.board->SetStuckBusy(true);
    EXPECT_FALSE(rig.power.SetValves(1, 1));
    rig.power.SetCryoSupply(1);
    EXPECT_TRUE(rig.board->Commands().empty());
    EXPECT_EQ(rig.power.GetCryoSupplyState(), 0);
    EXPECT_TRUE(rig.console.Contains("Acknowledge don't received(((\n"));
    rig.board->SetStuckBusy(false);
    rig.power.SetCryoSupply(1);
    rig.power.SetCryoSupply(1);
    EXPECT_EQ(rig.board->CountCommands(CPowerModule::kCmdSetCryoSupply), 1);
    EXPECT_EQ(rig.power.GetCryoSupplyState(), 1);
}

TEST(PowerModuleTest, ConfigureTapsFrame) {
    PowerRig rig;
    rig.power.SetTapConfig(0, 1);       // group 0 field 0
    rig.power.SetTapConfig(1, 2);       // field 1: two-way
    rig.power.SetTapConfig(2, 1);       // field 2
    rig.power.SetTapConfig(3, 0x0102);  // field 3
    rig.power.ConfigureTaps(0);
    // The mode byte 0x31 rebuilds fields 0, 1 and 2 as bits 0, 5 and 4, which is the reverse of
    // the short report parse. Field 3 = 0x0102 goes out high byte first.
    EXPECT_EQ(rig.board->Commands().back(), (Bytes{6, 0, 0x31, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rig.console.Contains("ConfigureTaps: \nnot a little usleep\n"));
    // The 50000 µs pause goes through the stepping clock, so the test records it instead of
    // waiting.
    EXPECT_EQ(rig.clock.pauses.back(), 50000u);
}

TEST(PowerModuleTest, FrameLogHoldsAHundred) {
    PowerRig rig;
    for (int i = 0; i < 60; ++i) {
        rig.power.SendDataFrame8();  // the write and its status poll
    }
    // Sixty calls log 120 frames, but the log stays capped at 100.
    EXPECT_EQ(rig.power.GetBoardFrameCount(), 100u);
    BoardFrameRecord record;
    rig.power.PopBoardFrame(record);
    rig.power.SendDataFrame8();
    // One pop frees a slot, the next call logs two frames, and the count is capped at 100 again.
    EXPECT_EQ(rig.power.GetBoardFrameCount(), 100u);
}

TEST(PowerModuleTest, VersionDigitsSetTheFrequency) {
    struct Case {
        const char* text;
        uint8_t frequency;
    };
    // Only the three digits after "1.05." matter. "123" gives 120. The other cases give 130,
    // including a string too short to hold the digits and one with a non-digit in place.
    const Case cases[] = {
        {"ABCDEFGHIJKLMN1.05.123", 120},
        {"ABCDEFGHIJKLMN1.05.009", 130},
        {"ABCDEFGHIJKLMN1.05.12", 130},   // too short to hold the digits
        {"ABCDEFGHIJKLMN1.x5.123", 130},  // a non-digit where a digit belongs
    };
    for (const Case& c : cases) {
        PowerRig rig;
        rig.power.Run();
        Bytes body{0, 1};
        body.insert(body.end(), c.text, c.text + std::strlen(c.text));
        // The length byte counts everything after itself: 2 + 22 characters = 24 bytes, so the
        // length is 23.
        body[0] = static_cast<uint8_t>(body.size() - 1);
        rig.Parse(body);
        EXPECT_EQ(rig.power.GetVersion(), c.text);
        EXPECT_EQ(TempControlProbe::Frequency(rig.power.GetTempControl()), c.frequency) << c.text;
        // The version reply clears one of the three pending steps from Run, so the module is not
        // yet configured.
        EXPECT_EQ(rig.power.GetConfigPending(), 2) << c.text;
        EXPECT_FALSE(rig.power.IsConfigured());
    }
}

TEST(PowerModuleTest, BoardStatusFlags) {
    PowerRig rig;
    rig.power.SetHardVersion(5);
    // Door open, no lock-out bit (bit 3 clear), mains and converter checks failing, relay feedback 1, 0.
    rig.Parse({4, 4, 2, 0x01, 0x01});
    EXPECT_EQ(rig.power.IsDoorOpen(), 1);
    EXPECT_EQ(rig.power.GetOvenLockOut(), 1);
    EXPECT_EQ(rig.power.GetInt100HzFault(), 1);
    EXPECT_EQ(rig.power.GetIntADCFault(), 1);
    EXPECT_EQ(rig.power.GetRelayFeedback(0), 1);
    EXPECT_EQ(rig.power.GetRelayFeedback(1), 0);
    // Byte 4 = 0x08 sets bit 3, which clears the lock-out; 0x62 clears the door and the mains
    // fault and sets relay feedback 1.
    rig.Parse({4, 4, 2, 0x62, 0x08});
    EXPECT_EQ(rig.power.IsDoorOpen(), 0);
    EXPECT_EQ(rig.power.GetOvenLockOut(), 0);
    EXPECT_EQ(rig.power.GetInt100HzFault(), 0);
    EXPECT_EQ(rig.power.GetRelayFeedback(1), 1);
    // Up to hardware version 4 the fault bits mean nothing.
    rig.power.SetHardVersion(4);
    rig.Parse({4, 4, 2, 0x00, 0x00});
    EXPECT_EQ(rig.power.GetOvenLockOut(), 0);
    EXPECT_EQ(rig.power.GetIntADCFault(), 0);
    // A report too short for its status bytes changes nothing.
    rig.Parse({3, 4, 2, 0x01});
    EXPECT_EQ(rig.power.GetRelayFeedback(0), 0);
}

TEST(PowerModuleTest, BackPanelAndAnalogQueues) {
    PowerRig rig;
    // The back-panel value 0x34 0x12 is read low byte first as 0x1234. Analog channels 0 to 2 each
    // get one value under index 1, which pops as 5.0. Channel 3 gets none.
    rig.Parse({3, 10, 0x34, 0x12, 7, 3, 17, 0, 0x00, 0x00, 0x08, 0x00});
    EXPECT_EQ(rig.power.GetBackPanelFan(), 0x1234u);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(rig.power.GetBackPanelValueCount(c), 1u);
        EXPECT_EQ(rig.power.GetAnalogValueCount(c, 1), 1u);
        EXPECT_FLOAT_EQ(rig.power.PopAnalogValue(c, 1), 5.0f);
    }
    EXPECT_EQ(rig.power.PopBackPanelValue(0), 0x1234u);
    EXPECT_EQ(rig.power.GetAnalogValueCount(3, 1), 0u);
}

TEST(PowerModuleTest, ReadFailureAfterSixReads) {
    PowerRig rig;
    rig.board->SetSilent(true);
    // A silent board makes ReadData give up with -1 after six attempts, and each attempt logs one
    // frame.
    EXPECT_EQ(rig.power.ReadData(), -1);
    EXPECT_TRUE(rig.console.Contains("CPowerModule: ReadData(5): Reading error (ii = 1) 5...\n"));
    EXPECT_EQ(rig.power.GetBoardFrameCount(), 6u);
}
