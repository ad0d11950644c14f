/*
 * Tests how CFuncRegulator handles board messages and how the bus scheduler services it, on the
 * gas-board rig. The fixture board sits at address 9 with unique number 0x4009 and equal number 3.
 * HandleRecord is fed CONFIG and measurement messages built by the rig, and results are read from
 * the chromatograph's regulators, the event queue and the console. Service lends a board to a
 * one-entry device list and runs the scheduler's regulator pass. The service subclass adds a
 * scripted board on the bus whose writes and commands are read back only as they are new.
 */
#include "bus/FuncRegulator.h"

#include <gtest/gtest.h>

#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "bus/GasBoard.h"
#include "bus/GasBoardRig.h"
#include "instrument/Panel.h"
#include "platform/sim/SimFuncRegulator.h"

using gasrig::Event;
using gasrig::GasBoardRig;
using platform::sim::ScriptedBoard;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kRegulatorAddress = 9;
constexpr uint32_t kUnique = 0x4009;

class FuncRegulatorTest : public ::testing::Test, public GasBoardRig {
protected:
    FuncRegulatorTest() { Prepare(board, kUnique, 0); }
    // Shared by the fixture board and the extra boards tests create, so each differs only in
    // unique number and subtype.
    static void Prepare(CFuncRegulator& b, uint32_t unique, uint16_t subType) {
        b.SetBoardUniqueNumber(unique);
        b.SetSubType(subType);
        b.SetEqualNumber(3);
    }
    // A CONFIG message at that position.
    static IntDataCadr Config(uint8_t position) { return Message({5, 0, position}); }

    // The bus scheduler's service of that one board: the board is lent to a device list of its own.
    void Service(CFuncRegulator& b) {
        DeviceList list;
        b.SetType(kBoardFuncRegulator);
        // The list takes the board as an owning pointer; it is released before the list is
        // destroyed because the board belongs to the test, and the hub's list pointer is reset so
        // it never points at the dead list.
        list.emplace_back(&b);
        hub.SetDeviceList(&list);
        CBusSheduler sheduler(bus, busMutex, hub, PanelShedulerHooks(panel), mainMutex);
        sheduler.FuncRegulatorsProcessing();
        hub.SetDeviceList(nullptr);
        (void)list.front().release();
    }

    CPanel panel;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};

    CFuncRegulator board{bus, kRegulatorAddress, busMutex, hub};
};

}  // namespace

TEST_F(FuncRegulatorTest, SequenceBytesPerIndex) {
    struct Row {
        uint8_t slotByte;
        uint8_t sequence;
        bool loss;
    };
    // Each slot byte keeps its own sequence. 255 runs on to 0 without a gap, and the first number
    // seen for a slot is never checked. 5 then 7 is a gap, 0x10 picks up at 2 after 1, and a
    // repeated 200 also counts as a loss.
    const Row rows[] = {
        {0x10, 254, false}, {0x10, 255, false}, {0x10, 0, false}, {0x10, 1, false},
        {0x11, 5, false},  // the first of an index never counts
        {0x11, 7, true},   {0x11, 8, false},   {0x10, 2, false}, {0x31, 200, false}, {0x31, 200, true},
    };
    for (const Row& row : rows) {
        board.HandleRecord(Measurement(row.slotByte, row.sequence, 100));
        const std::vector<Event> loss = {{14, 3, 1501}};
        EXPECT_EQ(TakeEvents(), row.loss ? loss : std::vector<Event>()) << int(row.slotByte) << " " << int(row.sequence);
    }
    EXPECT_NE(console.Text().find("ERROR(9)(4) = (5) (7) FR\n"), std::string::npos);
}

TEST_F(FuncRegulatorTest, ConfigCreatesTheRegulatorOfTheBoardKind) {
    // Subtype 0 makes an injector regulator of two channels, kinds 1 and 0, numbered by the CONFIG
    // position, 2; this board's pressure sensor is noted in the ambient store.
    board.HandleRecord(Config(2));
    ASSERT_EQ(chrom.GetRegulatorsCount(), 1);
    CRegulator& reg = *chrom.GetRegulator(0);
    EXPECT_EQ(reg.GetSubType(), REG_TYPE_INJ);
    EXPECT_EQ(reg.GetChannelCount(), 2);
    EXPECT_EQ(reg.GetGasChannel(0).GetKind(), 1);
    EXPECT_EQ(reg.GetGasChannel(1).GetKind(), 0);
    EXPECT_EQ(reg.IsFuncRegulator(), 1);
    EXPECT_EQ(reg.GetNumberOnBoard(), 2);
    EXPECT_EQ(reg.GetUniqueNumber(), kUnique);
    EXPECT_EQ(board.GetName(), "FR(3) MC ");
    EXPECT_EQ(board.GetCompNumber(), 3);
    EXPECT_NE(console.Text().find("newReg REG_TYPE_INJ\n"), std::string::npos);
    EXPECT_TRUE(chrom.GetAmbientStore().HasPressureSensor());

    CFuncRegulator detector{bus, 10, busMutex, hub};
    Prepare(detector, 0x4010, 1);
    // Subtype 1 makes a detector regulator of three channels; with a sensor already known, the
    // second board reports it elsewhere.
    detector.HandleRecord(Config(4));
    CRegulator& det = *chrom.GetRegulator(1);
    EXPECT_EQ(det.GetSubType(), REG_TYPE_DET);
    EXPECT_EQ(det.GetChannelCount(), 3);
    EXPECT_EQ(detector.IsPressureSensorElsewhere(), 1);
    // A CONFIG without its position byte adds no regulator.
    board.HandleRecord(Message({5, 0}));  // cut short
    EXPECT_EQ(chrom.GetRegulatorsCount(), 2);
}

TEST_F(FuncRegulatorTest, BoardsSharingAPositionTakeTwoNumbersAndNoMore) {
    board.HandleRecord(Config(1));
    CFuncRegulator second{bus, 10, busMutex, hub};
    Prepare(second, 0x4010, 0);
    second.HandleRecord(Config(1));
    // The second board at the same position gets board number 1, and a third one is turned away.
    EXPECT_EQ(second.GetBoardNumber(), 1);
    EXPECT_EQ(chrom.GetRegulatorsCount(), 2);
    EXPECT_EQ(chrom.GetRegulator(1)->GetBoardNumber(), 1);
    CFuncRegulator third{bus, 11, busMutex, hub};
    Prepare(third, 0x4011, 0);
    third.HandleRecord(Config(1));
    EXPECT_EQ(chrom.GetRegulatorsCount(), 2);
}

TEST_F(FuncRegulatorTest, MeasurementsByKindAndScale) {
    board.HandleRecord(Config(0));
    CRegulator& reg = *chrom.GetRegulator(0);
    // Channel 0, kind 1, reads in thousandths (20480 is 20.48) and channel 1 in hundredths
    // (204.8); pressure mode puts channel 0 in hundredths too.
    board.HandleRecord(Measurement(0x00, 0, 20480));
    EXPECT_FLOAT_EQ(reg.GetGasChannel(0).GetSecondReading(), 20.48f);
    board.HandleRecord(Measurement(0x01, 0, 20480));
    EXPECT_FLOAT_EQ(reg.GetGasChannel(1).GetSecondReading(), 204.8f);
    board.SetPressureMode(1);
    board.HandleRecord(Measurement(0x00, 1, 20480));
    EXPECT_FLOAT_EQ(reg.GetGasChannel(0).GetSecondReading(), 204.8f);
    // Slot 0x11 fills channel 1's first reading rather than the second: 10130 is 101.3, and only
    // channel 1 is flagged new.
    board.HandleRecord(Measurement(0x11, 0, 10130));
    EXPECT_FLOAT_EQ(reg.GetGasChannel(1).GetFirstReading(), 101.3f);
    EXPECT_EQ(reg.GetGasChannel(1).HasNewData(), 1);
    EXPECT_EQ(reg.GetGasChannel(0).HasNewData(), 0);
    // Slot 0x20 updates the board's atmospheric pressure and the ambient store's last raw value.
    board.HandleRecord(Measurement(0x20, 0, 54600));
    EXPECT_NEAR(board.GetAtmPressure(), 101.31f, 0.01f);
    EXPECT_NEAR(chrom.GetAmbientStore().GetLastPressureRaw(), 101.31f, 0.01f);
    // A channel the injector regulator does not have changes none it has.
    board.HandleRecord(Measurement(0x12, 0, 99999));
    EXPECT_FLOAT_EQ(reg.GetGasChannel(0).GetFirstReading(), 0.0f);
    EXPECT_EQ(reg.GetGasChannel(0).GetFirstReadingCount(), 0u);
    board.HandleRecord(Message({3, 0x11, 1, 5}));  // cut short
    // A measurement cut short before its value bytes is ignored, so the count stays 1.
    EXPECT_EQ(reg.GetGasChannel(1).GetFirstReadingCount(), 1u);
}

TEST_F(FuncRegulatorTest, CalibrationCodes) {
    board.SetCalibration(1.5f);
    EXPECT_EQ(board.GetCalibration(), 0.0f);  // no atmospheric pressure measured yet
    board.SetAtmPressure(101.3f);
    struct Row {
        float value;
        int16_t code;
    };
    // Codes are thousandths limited to ±10000: 1.5 is 1500, while 12 and -99 stop at 10000 and
    // -10000.
    const Row rows[] = {{1.5f, 1500}, {-2.25f, -2250}, {12.0f, 10000}, {-99.0f, -10000}};
    for (const Row& row : rows) {
        board.SetCalibration(row.value);
        EXPECT_EQ(board.GetCalibrationCode(), row.code) << row.value;
    }
}

// The scheduler's service against a board that records what it is sent.
class FuncRegulatorServiceTest : public FuncRegulatorTest {
protected:
    FuncRegulatorServiceTest() : scripted(bustest::AddBoard(bus, kUnique, kRegulatorAddress, 4, 0)) {
        // Each service test starts with a configured injector regulator used in channel 0, the
        // channel in preparation, and an atmospheric pressure set, which the calibration needs.
        board.HandleRecord(Config(0));
        reg = chrom.GetRegulator(0);
        UseInChannel(*reg);
        chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
        board.SetAtmPressure(101.3f);
    }
    // Returns only the writes since the previous call and moves the mark past them; NewCommands
    // does the same for commands.
    std::vector<Bytes> NewWrites() {
        std::vector<Bytes> all = scripted.DataWrites();
        std::vector<Bytes> fresh(all.begin() + static_cast<long>(seenWrites), all.end());
        seenWrites = all.size();
        return fresh;
    }
    std::vector<Bytes> NewCommands() {
        std::vector<Bytes> all = scripted.Commands();
        std::vector<Bytes> fresh(all.begin() + static_cast<long>(seenCommands), all.end());
        seenCommands = all.size();
        return fresh;
    }

    ScriptedBoard& scripted;
    CRegulator* reg = nullptr;
    size_t seenWrites = 0;
    size_t seenCommands = 0;
};

TEST_F(FuncRegulatorServiceTest, FirstServiceSendsTheCalibrationUnlessItIsTen) {
    board.SetCalibration(1.5f);
    Service(board);
    // 1500 goes out low byte first, 0xDC then 0x05 (0x05DC), and a second service sends nothing.
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{{3, 9, 0xDC, 0x05}}));
    Service(board);
    EXPECT_TRUE(NewWrites().empty());

    CFuncRegulator ten{bus, kRegulatorAddress, busMutex, hub};
    Prepare(ten, kUnique, 0);
    ten.SetAtmPressure(101.3f);
    ten.SetCalibration(10.0f);
    Service(ten);
    EXPECT_TRUE(NewWrites().empty());
}

TEST_F(FuncRegulatorServiceTest, SetPointsAreScaledAndWrittenOncePerChange) {
    CGasChannel& flow = reg->GetGasChannel(0);
    flow.SetTrackingMode(1);
    flow.SetTrackingValue(20.0f);
    flow.SetNewData();
    board.RegulationStep();
    // 20.0 in thousandths is 20000 = 0x4E20, sent as 0x20 0x4E; in pressure mode 2000 = 0x07D0
    // goes as 0xD0 0x07. The unchanged third step writes nothing, though the code count still
    // rises to 3.
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{{5, 7, 0, 0x20, 0x4E, 0}}));  // 20000: thousandths while flow
    board.SetPressureMode(1);
    flow.SetNewData();
    board.RegulationStep();
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{{5, 7, 0, 0xD0, 0x07, 0}}));  // 2000: hundredths otherwise
    flow.SetNewData();
    board.RegulationStep();
    EXPECT_TRUE(NewWrites().empty());
    EXPECT_EQ(flow.GetSetPointCodeCount(), 3u);
    // Off: the board is told 0, once.
    chrom.GetChannel(0).SetStage(STAGE_OFF);
    flow.SetNewData();
    board.RegulationStep();
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{{5, 7, 0, 0, 0, 0}}));
    flow.SetNewData();
    board.RegulationStep();
    EXPECT_TRUE(NewWrites().empty());
}

TEST_F(FuncRegulatorServiceTest, DetectorRegulatorCodesStayWithinTheChannelLimits) {
    CFuncRegulator detector{bus, kRegulatorAddress, busMutex, hub};
    Prepare(detector, 0x4020, 1);
    detector.HandleRecord(Config(3));
    CRegulator& det = *chrom.GetRegulator(1);
    UseInChannel(det);
    CGasChannel& gas = det.GetGasChannel(0);
    gas.SetTrackingMode(1);
    gas.SetTrackingValue(900.0f);
    gas.SetNewData();
    detector.RegulationStep();
    // 900 in hundredths would be 90000; the code is held to the channel limit, 16000 = 0x3E80.
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{{5, 7, 0, 0x80, 0x3E, 0}}));  // 16000, not 90000
}

TEST_F(FuncRegulatorServiceTest, PressureCorrectionSendsTheCorrectedAtmosphere) {
    chrom.GetAmbientStore().PushPressure(100.0f);
    chrom.GetAmbientStore().SetPressureOffset(1.3f);
    board.RegulationStep();
    // The corrected pressure, 100 + 1.3 = 101.3, goes out in hundredths as 10130 = 0x2792 with 3
    // in the third byte, once.
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{{5, 7, 3, 0x92, 0x27, 0}}));  // 10130
    board.RegulationStep();
    EXPECT_TRUE(NewWrites().empty());
}

TEST_F(FuncRegulatorServiceTest, ACommandTheBoardDidNotTakeIsSentAgain) {
    board.SetPressureMode(1);
    // While the board stays busy the mode is neither sent nor marked sent; once it answers, {7, 1}
    // goes out a single time.
    scripted.SetStuckBusy(true);
    Service(board);
    EXPECT_EQ(board.GetSentPressureMode(), 0);
    EXPECT_TRUE(NewCommands().empty());
    scripted.SetStuckBusy(false);
    Service(board);
    EXPECT_EQ(NewCommands(), (std::vector<Bytes>{{7, 1}}));
    EXPECT_EQ(board.GetSentPressureMode(), 1);
    Service(board);
    EXPECT_TRUE(NewCommands().empty());
}

TEST_F(FuncRegulatorTest, ReadFailureAfterElevenReads) {
    ScriptedBoard& scripted = bustest::AddBoard(bus, kUnique, kRegulatorAddress, 4, 0);
    scripted.SetSilent(true);
    EXPECT_EQ(board.ReadData(bus), -1);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{14, 3, 1500}}));
    EXPECT_NE(console.Text().find("CFuncRegulator: ReadData(9): Reading error (ii = 1)...\n"), std::string::npos);
}

// Start-up against the simulated board, then a flow set point on channel 0.
TEST_F(FuncRegulatorTest, StartsAndRegulatesTheSimulatedBoard) {
    platform::sim::SimFuncRegulatorSetup setup;
    setup.position = 2;
    // AddBoard returns the base type, so the cast recovers the simulator to read its commands and
    // lines.
    auto& sim = static_cast<platform::sim::SimFuncRegulator&>(bus.AddBoard(std::make_unique<platform::sim::SimFuncRegulator>(
        platform::sim::SimBoardRecord{kUnique, "S", 4, 0, 0, "FR"}, kRegulatorAddress, clock.ticks, setup)));
    board.Reset();
    EXPECT_EQ(board.IsConfigured(), 1);
    ASSERT_EQ(chrom.GetRegulatorsCount(), 1);
    CRegulator& reg = *chrom.GetRegulator(0);
    EXPECT_EQ(reg.GetNumberOnBoard(), 2);
    EXPECT_EQ(sim.Commands(), (std::vector<Bytes>{{13, 15}, {8, 0}}));
    UseInChannel(reg);
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    CGasChannel& flow = reg.GetGasChannel(0);
    flow.SetTrackingMode(1);
    flow.SetTrackingValue(30.0f);
    // Thirty one-second steps, each with a service, let the simulated flow settle on the 30.0
    // target.
    for (int second = 0; second < 30; ++second) {
        clock.AdvanceHundredths(100);
        Service(board);
    }
    EXPECT_DOUBLE_EQ(sim.Line(0).Target(), 30.0);
    EXPECT_NEAR(flow.GetMeasuredValue(), 30.0f, 0.05f);
    EXPECT_EQ(board.GetReadErrors(), 0);
    EXPECT_TRUE(TakeEvents().empty());  // no sequence gap over the whole run
}
