/*
 * Drives the simulated gas module and function regulator boards over the simulated bus the way the
 * unit does, and reads their replies back through the unit's own reply parser and channel
 * conversions. The GasBoardRig fixture owns a manual clock, the bus built on it and a captured
 * console; its helpers frame commands and data writes, read one board's reply and cut it into
 * typed messages, and pick measurement codes out by slot byte. Time moves only when a test
 * advances the clock, so each line's approach to its set point is checked at exact seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "bus/ReplyParser.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimFuncRegulator.h"
#include "platform/sim/SimGasModule.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/GasChannel.h"

using platform::BusFrame;
using platform::sim::ManualClock;
using platform::sim::PneumaticFault;
using platform::sim::SimBoardRecord;
using platform::sim::SimBus;
using platform::sim::SimFuncRegulator;
using platform::sim::SimFuncRegulatorSetup;
using platform::sim::SimGasModule;
using platform::sim::SimGasModuleSetup;

namespace {

using Bytes = std::vector<uint8_t>;

// One message cut from a reply: type is the message's first body byte, payload the rest.
struct Message {
    uint8_t type;
    Bytes payload;
};

// The bus exchanges the unit makes, and the replies cut into messages as the unit cuts them.
class GasBoardRig : public ::testing::Test {
protected:
    void Command(uint8_t address, uint8_t code, uint8_t value) {
        BusFrame frame;
        // A command frame: the address ORed with 0xC0, a length of 2, then the code and its value.
        const uint8_t bytes[] = {static_cast<uint8_t>(0xC0 | address), 2, code, value};
        std::copy(std::begin(bytes), std::end(bytes), frame.bytes);
        ASSERT_EQ(bus.Write(frame), 0);
    }
    void DataWrite(uint8_t address, const Bytes& body) {
        BusFrame frame;
        frame.bytes[0] = static_cast<uint8_t>(0x80 | address);
        frame.bytes[1] = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), frame.bytes + 2);
        ASSERT_EQ(bus.Write(frame), 0);
    }
    static Bytes SetPoint(uint8_t slot, uint32_t code) {
        // The code goes low byte first in three bytes, so only its lower 24 bits reach the board.
        return {5, 7, slot, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code >> 16)};
    }
    std::vector<Message> Read(uint8_t address) {
        BusFrame frame;
        frame.bytes[0] = address;
        EXPECT_EQ(bus.Read(frame), 0);
        BusCadr cadr;
        cadr.Length = frame.bytes[1];
        std::copy(frame.bytes + 2, frame.bytes + 2 + cadr.Length, cadr.Body);
        std::vector<Message> messages;
        // The first callback runs once per data message, in order; whatever reaches the second
        // callback is dropped. A reply cut off mid-message fails the expectation below but still
        // returns the messages found before the cut.
        const bool whole = ParseBusReply(
            cadr, ReplyOrigin{},
            [&](const IntDataCadr& m) { messages.push_back({m.Body[0], Bytes(m.Body + 1, m.Body + m.Length)}); },
            [](uint32_t, uint32_t, uint32_t) {});
        EXPECT_TRUE(whole);
        return messages;
    }
    // The last measurement value per slot byte of one read.
    std::map<uint8_t, uint32_t> Measurements(uint8_t address) {
        std::map<uint8_t, uint32_t> values;
        for (const Message& m : Read(address)) {
            if (m.type == 3) {
                // A 24-bit little-endian code from payload bytes 2 to 4, keyed by payload byte 0;
                // byte 1 is skipped, and a later message for the same slot overwrites an earlier
                // one.
                values[m.payload[0]] = m.payload[2] | m.payload[3] << 8 | m.payload[4] << 16;
            }
        }
        return values;
    }
    // Reads every second for `seconds`, as the unit's cycles would.
    void Settle(uint8_t address, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.Advance(1000000);
            Read(address);
        }
    }

    platform::sim::CaptureConsole console;
    ManualClock clock{1000000};
    SimBus bus{clock};
};

SimBoardRecord Record(uint32_t unique, uint8_t kind, uint8_t subType) {
    return SimBoardRecord{unique, "S", kind, subType, 0, "Board"};
}

// The unit's conversion of a set point to a code for the slot's kind and flag, without adaptation.
uint32_t UnitCode(double desired, int kind, uint8_t flag) {
    // Worked example: 100.0 of kind 3 with flag 0 gives 100 / 505 * 262144 = 51909.7, truncated to
    // 51909, plus 2595 = 54504.
    double c = desired / 505.0 * 262144.0;
    if (kind == 2 || kind == 7) {
        c /= 2.1;
    }
    uint32_t u = static_cast<uint32_t>(c);
    if (flag != 0) {
        u >>= 1;
    }
    if (kind == 6) {
        // Integer scaling after the flag's halving, so the value truncates twice: 300.0 of kind 6
        // gives 155729, then 62291, then 64886.
        u = u * 10 / 25;
    }
    return u + 2595;
}

}  // namespace

TEST_F(GasBoardRig, GasModuleAnswersTheStartUpRequestWithItsIdentity) {
    SimGasModuleSetup setup;
    bus.AddBoard(std::make_unique<SimGasModule>(Record(7, 3, 0), 5, clock, setup));
    // Command code 13 with value 15; the first read afterwards carries a type 1 message and then
    // the type 5 message checked below.
    Command(5, 13, 15);
    const std::vector<Message> messages = Read(5);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, 1);
    EXPECT_EQ(messages[1].type, 5);
    ASSERT_EQ(messages[1].payload.size(), 25u);
    const uint32_t codes[] = {15000, 21000, 30000, 0, 0, 0};
    for (int s = 0; s < 6; ++s) {
        // Each of the six slots takes four payload bytes: the first three are the code, low byte
        // first, and the fourth is not checked; byte 24 follows the six slots.
        const uint8_t* d = &messages[1].payload[4 * s];
        EXPECT_EQ(static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16), codes[s]) << s;
    }
    EXPECT_EQ(messages[1].payload[24], 1);
    int names = 0;
    for (const Message& m : messages) {
        names += m.type == 2 ? 1 : 0;
    }
    EXPECT_EQ(names, 3);
    // Later reads carry measurements only.
    for (const Message& m : Read(5)) {
        EXPECT_EQ(m.type, 3);
    }
}

TEST_F(GasBoardRig, GasModuleLinesFollowTheirSetPointsAndReadBackThroughTheUnitsConversion) {
    bus.AddBoard(std::make_unique<SimGasModule>(Record(7, 3, 0), 5, clock));
    // One data write carries two set points back to back: slot 0 to 100.0 as kind 3, slot 1 to
    // 30.0 as kind 1.
    DataWrite(5, [] {
        Bytes body = SetPoint(0, UnitCode(100.0, 3, 0));
        const Bytes more = SetPoint(1, UnitCode(30.0, 1, 0));
        body.insert(body.end(), more.begin(), more.end());
        return body;
    }());
    std::map<uint8_t, uint32_t> early = Measurements(5);
    clock.Advance(1000000);
    early = Measurements(5);
    // After one second the pressure reported under slot byte 0x10 must still read below 40, so the
    // line approaches its target over time rather than jumping to it.
    EXPECT_LT(CGasChannel::ConvertFirstReading(early[0x10], 0, 1.0f, 1.0f, 0, 3, 0), 40.0f);
    Settle(5, 40);
    std::map<uint8_t, uint32_t> later = Measurements(5);
    EXPECT_NEAR(CGasChannel::ConvertFirstReading(later[0x10], 0, 1.0f, 1.0f, 0, 3, 0), 100.0f, 0.05f);
    // Slot 1's flow reports under slot byte 0x01.
    EXPECT_NEAR(CGasChannel::ConvertSecondReading(later[0x01], 0, 1, 0), 30.0f, 0.05f);
    // Checks the scale alone: a code of 54600 at 0.001662177 per step plus 10.555556 gives 101.31,
    // what the next line expects of the 0x0D code.
    EXPECT_NEAR(54600 * 0.001662177 + 10.555556, 101.31, 0.01);
    EXPECT_NEAR(later[0x0D] * 0.001662177 + 10.555556, 101.3, 0.002);
    EXPECT_EQ(later.count(0x03), 0u);  // slot 3 is empty
}

// Every kind and flag: what the board reports is what the unit reads, also past the sensor's knee.
TEST(SimGasModuleCodes, MeasurementCodesInvertTheUnitsConversion) {
    struct Row {
        int kind;
        uint8_t flag;
        double value;
    };
    const Row rows[] = {
        {3, 0, 100.0}, {3, 0, 700.0}, {0, 1, 250.0}, {6, 0, 300.0}, {7, 0, 40.0},
        {1, 0, 30.0},  {1, 0, 600.0}, {2, 0, 150.0}, {9, 0, 5.0},   {10, 0, 9.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const uint8_t kind = static_cast<uint8_t>(row.kind);
        // Kinds 1, 2, 9 and 10 go through the flow code and ConvertSecondReading; every other kind
        // through the pressure code and ConvertFirstReading.
        if (kind == 1 || kind == 2 || kind == 9 || kind == 10) {
            EXPECT_NEAR(CGasChannel::ConvertSecondReading(SimGasModule::FlowCode(row.value, kind, row.flag), row.flag,
                                                          kind, 0),
                        row.value, 0.02);
        } else {
            EXPECT_NEAR(CGasChannel::ConvertFirstReading(SimGasModule::PressureCode(row.value, kind, row.flag), 0, 1.0f,
                                                         1.0f, row.flag, kind, 0),
                        row.value, 0.03);
        }
        // Kinds 9 and 10 are checked on their measurement codes only; for every other row
        // ValueOfSetPoint must invert UnitCode.
        if (kind != 9 && kind != 10) {
            EXPECT_NEAR(SimGasModule::ValueOfSetPoint(UnitCode(row.value, kind, row.flag), kind, row.flag), row.value,
                        0.02);
        }
    }
    // Code 0 lies below the 2595 that UnitCode always adds, and the expected value is exactly
    // zero, not negative.
    EXPECT_EQ(SimGasModule::ValueOfSetPoint(0, 3, 0), 0.0);
}

TEST_F(GasBoardRig, GasModuleFaultKnobs) {
    struct Row {
        PneumaticFault::Kind kind;
        double low;
        double high;
    };
    // After 6 s (two time constants) toward 100.0.
    const Row rows[] = {
        {PneumaticFault::Kind::None, 80.0, 90.0},
        {PneumaticFault::Kind::Stuck, -0.1, 0.1},
        {PneumaticFault::Kind::Slow, 25.0, 40.0},
    };
    // The unique number doubles as the bus address, so each row gets a new board: 20, 21, then 22.
    uint32_t unique = 20;
    for (const Row& row : rows) {
        SimGasModuleSetup setup;
        setup.fault.kind = row.kind;
        const uint8_t address = static_cast<uint8_t>(unique);
        bus.AddBoard(std::make_unique<SimGasModule>(Record(unique++, 3, 0), address, clock, setup));
        DataWrite(address, SetPoint(0, UnitCode(100.0, 3, 0)));
        clock.Advance(6000000);
        // A slot missing from the reply would read as code 0 here, since operator[] on the map
        // inserts a zero.
        const float read = CGasChannel::ConvertFirstReading(Measurements(address)[0x10], 0, 1.0f, 1.0f, 0, 3, 0);
        EXPECT_GE(read, row.low);
        EXPECT_LE(read, row.high);
        clock.Advance(100000000);  // the next board's line starts from its own time
        Read(address);
    }
    SimGasModuleSetup leaky;
    leaky.fault.kind = PneumaticFault::Kind::Leak;
    bus.AddBoard(std::make_unique<SimGasModule>(Record(40, 3, 0), 40, clock, leaky));
    DataWrite(40, SetPoint(0, UnitCode(100.0, 3, 0)));
    Settle(40, 30);
    // With a leak the line settles 2.0 above its 100.0 set point after 30 cycles.
    EXPECT_NEAR(CGasChannel::ConvertFirstReading(Measurements(40)[0x10], 0, 1.0f, 1.0f, 0, 3, 0), 102.0f, 0.05f);
}

TEST_F(GasBoardRig, FuncRegulatorReportsItsPositionAndCountsEachIndex) {
    SimFuncRegulatorSetup setup;
    setup.position = 4;
    // AddBoard returns the board it took, so the test keeps a reference for direct checks; the
    // cast holds because that board is the SimFuncRegulator just made.
    auto& board = static_cast<SimFuncRegulator&>(
        bus.AddBoard(std::make_unique<SimFuncRegulator>(Record(9, 4, 0), 6, clock, setup)));
    Command(6, 1, 0);  // reset
    std::vector<Message> messages = Read(6);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, 1);
    EXPECT_EQ(messages[1].type, 5);
    EXPECT_EQ(messages[1].payload, (Bytes{0, 4}));
    // Starting the counters at 254 makes three reads cross the wrap: 254, 255, 0.
    board.SetSequenceStart(254);
    std::map<uint8_t, std::vector<uint8_t>> sequences;
    for (int i = 0; i < 3; ++i) {
        for (const Message& m : Read(6)) {
            // Messages are grouped by payload byte 0 and their byte 1 collected per group, so each
            // of the four groups counts on its own.
            sequences[m.payload[0]].push_back(m.payload[1]);
        }
    }
    // Injector board in flow mode: flow and pressure of channel 0, pressure of channel 1, the atmosphere.
    const std::vector<uint8_t> wrap = {254, 255, 0};
    EXPECT_EQ(sequences[0x00], wrap);
    EXPECT_EQ(sequences[0x10], wrap);
    EXPECT_EQ(sequences[0x11], wrap);
    EXPECT_EQ(sequences[0x20], wrap);
    EXPECT_EQ(sequences.size(), 4u);
}

TEST_F(GasBoardRig, FuncRegulatorScalesChannelZeroByWhatItControls) {
    auto& board = static_cast<SimFuncRegulator&>(
        bus.AddBoard(std::make_unique<SimFuncRegulator>(Record(9, 4, 0), 6, clock)));
    DataWrite(6, SetPoint(0, 20480));
    DataWrite(6, SetPoint(1, 20480));
    // The same code 20480 sets slot 0 to 20.48 and slot 1 to 204.8: in pressure mode 0, slot 0
    // divides by 1000 and slot 1 by 100.
    EXPECT_DOUBLE_EQ(board.Line(0).Target(), 20.48);
    EXPECT_DOUBLE_EQ(board.Line(1).Target(), 204.8);
    // Command 7 with value 1 sets pressure mode 1, after which slot 0 scales like slot 1.
    Command(6, 7, 1);
    EXPECT_EQ(board.PressureMode(), 1);
    DataWrite(6, SetPoint(0, 20480));
    EXPECT_DOUBLE_EQ(board.Line(0).Target(), 204.8);
    Settle(6, 30);
    std::map<uint8_t, uint32_t> values = Measurements(6);
    EXPECT_EQ(values.count(0x00), 0u);  // channel 0 now controls pressure: no flow reported
    EXPECT_NEAR(values[0x10] / 100.0, 204.8, 0.03);
    // A body of 3, 9, then 0xDC, 0x05 sets the calibration code, low byte first: 0x05DC is 1500.
    DataWrite(6, {3, 9, 0xDC, 0x05});
    EXPECT_EQ(board.CalibrationCode(), 1500);
    DataWrite(6, SetPoint(3, 10130));
    EXPECT_EQ(board.ReportedAtmCode(), 10130u);
    Command(6, 4, 2);
    EXPECT_EQ(board.GasType(), 2);
}

TEST(SimGasBoardOptions, RowsPlaceTheBoardsWithTheirFaults) {
    platform::sim::CaptureConsole console;
    const char* argv[] = {"unit", "--data-dir", "/tmp/x", "--gas-module", "0x1234:7:leak2",
                          "--func-regulator", "77:1:3:9:slow1"};
    auto options = platform::sim::ParseSimOptions(7, argv);
    ASSERT_TRUE(options);
    ASSERT_EQ(options->gasModules.size(), 1u);
    // The gas-module row gives unique number, bus address, then fault kind with its line; the
    // parser sets kind 3 itself.
    EXPECT_EQ(options->gasModules[0].record.uniqueNumber, 0x1234u);
    EXPECT_EQ(options->gasModules[0].record.kind, 3);
    EXPECT_EQ(options->gasModules[0].address, 7);
    EXPECT_EQ(options->gasModules[0].setup.fault.kind, PneumaticFault::Kind::Leak);
    EXPECT_EQ(options->gasModules[0].setup.fault.line, 2);
    ASSERT_EQ(options->funcRegulators.size(), 1u);
    // The func-regulator row gives unique number 77, sub-type 1, position 3 and the fault; its
    // fourth field, 9, is not checked here.
    EXPECT_EQ(options->funcRegulators[0].record.subType, 1);
    EXPECT_EQ(options->funcRegulators[0].setup.position, 3);
    EXPECT_EQ(options->funcRegulators[0].setup.fault.kind, PneumaticFault::Kind::Slow);

    const char* bad[] = {"unit", "--data-dir", "/tmp/x", "--func-regulator", "77:1:6:9"};
    // Differs from the accepted row by 6 in the position field and by having no fault field.
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, bad));
    const char* badFault[] = {"unit", "--data-dir", "/tmp/x", "--gas-module", "5:7:leak9"};
    // Only the line number after leak differs from the accepted form, and leak9 is refused.
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, badFault));

    ManualClock clock;
    platform::sim::SimPlatform sim(*options, clock, console);
    // SimPlatform builds each parsed board onto its bus, where FindBoard looks it up by unique
    // number.
    EXPECT_NE(dynamic_cast<SimGasModule*>(sim.SimulatedBus().FindBoard(0x1234)), nullptr);
    EXPECT_NE(dynamic_cast<SimFuncRegulator*>(sim.SimulatedBus().FindBoard(77)), nullptr);
}
