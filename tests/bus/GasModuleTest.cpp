/*
 * Checks how CGasModule turns bus records into model state and how its regulation writes set-point
 * codes back. ConfigBody builds a CONFIG record from six 24-bit slot codes, a flag slot and a
 * sensor byte. HandleRecord of that record creates a regulator for each slot whose code maps to a
 * kind, and later measurement and name records reach those regulators by slot. The regulation
 * fixture puts slot 0 in channel 0 and compares the 24-bit codes that RegulationStep writes to a
 * ScriptedBoard. The last tests cover read failures, an overrunning reply and a full run against
 * SimGasModule, all on the shared GasBoardRig model and console.
 */
#include "bus/GasModule.h"

#include <gtest/gtest.h>

#include "bus/GasBoard.h"
#include "bus/GasBoardRig.h"
#include "platform/sim/SimGasModule.h"

using gasrig::Event;
using gasrig::GasBoardRig;
using platform::sim::ScriptedBoard;
using platform::sim::SimGasModule;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGasAddress = 5;
constexpr uint32_t kGasUnique = 0x5005;

// Record layout: the byte 5, then for each of the six slots its code as three little-endian bytes
// followed by a flag byte, then the sensor byte, 26 bytes in all. For example 12000 becomes E0 2E
// 00. Only slot flagSlot gets flag 1, and the default of 6 matches no slot, so every flag is 0.
Bytes ConfigBody(const uint32_t (&codes)[6], uint8_t sensor, uint8_t flagSlot = 6) {
    Bytes body{5};
    for (uint8_t s = 0; s < 6; ++s) {
        body.push_back(static_cast<uint8_t>(codes[s]));
        body.push_back(static_cast<uint8_t>(codes[s] >> 8));
        body.push_back(static_cast<uint8_t>(codes[s] >> 16));
        body.push_back(s == flagSlot ? 1 : 0);
    }
    body.push_back(sensor);
    return body;
}

class GasModuleTest : public ::testing::Test, public GasBoardRig {
protected:
    GasModuleTest() {
        board.SetBoardUniqueNumber(kGasUnique);
        // This equal number is what the created regulators later report as GetGMBoardNumber, 2 in
        // the config test.
        board.SetEqualNumber(2);
    }
    // The regulator of the board in that slot.
    CRegulator* InSlot(uint8_t slot) {
        // Searches every regulator in the model, not only this board's. With two boards it returns
        // the first one created for that slot, so tests configure this board before any other.
        for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
            if (chrom.GetRegulator(i)->GetNumberOnBoard() == slot) {
                return chrom.GetRegulator(i);
            }
        }
        return nullptr;
    }
    // The set-point messages of every data write the board received.
    std::vector<Bytes> Writes(ScriptedBoard& scripted) { return scripted.DataWrites(); }

    CGasModule board{bus, kGasAddress, busMutex, hub};
};

}  // namespace

TEST(GasModuleTables, SlotCodesAreTriedInOrder) {
    struct Row {
        uint32_t code;
        int kind;
    };
    // Each code is checked in turn against GasModuleSlotKind. The codes 789 and 18100, which lie
    // next to listed codes, and 0, 65536 and 70000 all give -1, the value for which a CONFIG
    // creates no regulator.
    const Row rows[] = {
        {11591, 3}, {18089, 3}, {41737, 0}, {790, 6},    {3278, 6},  {3293, 6},   {3294, 7},  {5151, 7},
        {5168, 8},  {49602, 2}, {27320, 4}, {40871, 5},  {56603, 9}, {60927, 10}, {18145, 1}, {25143, 1},
        {789, -1},  {18100, -1}, {65536, -1}, {70000, -1}, {0, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GasModuleSlotKind(row.code), row.kind) << row.code;
    }
}

TEST(GasModuleTables, MeasurementIndex) {
    struct Row {
        uint8_t slotByte;
        uint8_t index;
    };
    // Three different slot bytes map to index 13, the index the pressure test below feeds as
    // atmospheric pressure.
    const Row rows[] = {{0x0D, 13}, {0x27, 13}, {0x2F, 13}, {0x15, 27}, {0x12, 24}, {0x02, 2}, {0x10, 22}};
    for (const Row& row : rows) {
        EXPECT_EQ(GasModuleMeasurementIndex(row.slotByte), row.index) << int(row.slotByte);
    }
}

TEST_F(GasModuleTest, ConfigCreatesARegulatorPerIdentifiedSlot) {
    board.SetBoardNumber(1);
    // Slot 3 gets the flag and the sensor byte is 1. The sixth code, 70000, maps to -1 in the
    // table test, so only five slots get a regulator.
    board.HandleRecord(Message(ConfigBody({12000, 45000, 2000, 3280, 50000, 70000}, 1, 3)));
    ASSERT_EQ(chrom.GetRegulatorsCount(), 5);
    // Per the slot-code table: 12000 falls with the kind-3 codes, 45000 with kind 0, 2000 and 3280
    // with kind 6, and 50000 with kind 2.
    const uint8_t kinds[] = {3, 0, 6, 6, 2};
    for (uint8_t s = 0; s < 5; ++s) {
        CRegulator* reg = InSlot(s);
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->GetGasChannel(0).GetKind(), kinds[s]);
        EXPECT_EQ(reg->GetSubType(), REG_TYPE_GM);
        EXPECT_EQ(reg->GetType(), TYPE_REG);
        EXPECT_EQ(reg->GetUniqueNumber(), kGasUnique);
        EXPECT_EQ(reg->GetBoardNumber(), 1);
        EXPECT_EQ(reg->GetGMBoardNumber(), 2);
        EXPECT_EQ(reg->GetGasChannel(0).GetSlotFlag(), s == 3 ? 1 : 0);
    }
    EXPECT_EQ(InSlot(5), nullptr);
    EXPECT_EQ(chrom.GetRegulator(0)->GetName(), "7");  // board 1, slot 0: the seventh position
    // The sensor byte of 1 registers a pressure sensor in the model's ambient store, and this
    // board counts as the one holding it.
    EXPECT_TRUE(chrom.GetAmbientStore().HasPressureSensor());
    EXPECT_EQ(board.IsPressureSensorElsewhere(), 0);
    EXPECT_EQ(console.Text(), "GAS: CONFIG\n");
    // A CONFIG alone leaves the board unconfigured; it takes the following version record as well.
    EXPECT_EQ(board.IsConfigured(), 0);
    board.HandleRecord(Message({1, 'G', 'M'}));
    EXPECT_EQ(board.IsConfigured(), 1);
    EXPECT_EQ(board.GetVersion(), "GM");
}

TEST_F(GasModuleTest, ConfigCutShortCreatesNothing) {
    Bytes body = ConfigBody({12000, 45000, 2000, 3280, 50000, 70000}, 1);
    // One byte short of the 26-byte layout: no regulator is made, and a later version record does
    // not configure the board either.
    body.pop_back();
    board.HandleRecord(Message(body));
    EXPECT_EQ(chrom.GetRegulatorsCount(), 0);
    board.HandleRecord(Message({1, 'V'}));
    EXPECT_EQ(board.IsConfigured(), 0);
}

TEST_F(GasModuleTest, AtmosphericPressureFeedsTheModelUnlessAnotherBoardHasTheSensor) {
    for (uint8_t slotByte : {0x0D, 0x27, 0x2F}) {
        // Each of the three index-13 slot bytes with raw 54600 gives 101.31, and all three
        // readings reach the ambient store.
        board.HandleRecord(Measurement(slotByte, 0, 54600));
        EXPECT_NEAR(board.GetAtmPressure(), 101.31f, 0.01f);
    }
    EXPECT_EQ(chrom.GetAmbientStore().GetPressureCount(), 3u);
    EXPECT_NEAR(chrom.GetAmbientStore().GetLastPressureRaw(), 101.31f, 0.01f);

    CGasModule second{bus, 6, busMutex, hub};
    second.SetBoardNumber(1);
    // Board numbers 1 and 2 both send sensor byte 1, but only the one configured after a sensor
    // was already reported marks itself as having it elsewhere.
    second.HandleRecord(Message(ConfigBody({0, 0, 0, 0, 0, 0}, 1)));
    EXPECT_EQ(second.IsPressureSensorElsewhere(), 0);  // nobody had reported a sensor yet
    CGasModule third{bus, 7, busMutex, hub};
    third.SetBoardNumber(2);
    third.HandleRecord(Message(ConfigBody({0, 0, 0, 0, 0, 0}, 1)));
    EXPECT_EQ(third.IsPressureSensorElsewhere(), 1);
    // This board still converts its own reading (60000 gives 110.29), but the store count stays at
    // 3, so a board with the sensor elsewhere does not feed the model.
    third.HandleRecord(Measurement(0x0D, 0, 60000));
    EXPECT_NEAR(third.GetAtmPressure(), 110.29f, 0.01f);
    EXPECT_EQ(chrom.GetAmbientStore().GetPressureCount(), 3u);
}

TEST_F(GasModuleTest, MeasurementsReachTheRegulatorOfTheirSlot) {
    // Codes 12000 and 20000 give regulators in slots 0 to 3 here, and the other board adds one for
    // its slot 2, five in all, the other board's being the fifth.
    board.HandleRecord(Message(ConfigBody({12000, 12000, 12000, 20000, 0, 0}, 0)));
    CGasModule other{bus, 6, busMutex, hub};
    other.SetBoardNumber(1);
    other.HandleRecord(Message(ConfigBody({0, 0, 12000, 0, 0, 0}, 0)));
    ASSERT_EQ(chrom.GetRegulatorsCount(), 5);
    CGasChannel& slot2 = InSlot(2)->GetGasChannel(0);
    // Slot byte 0x12 maps to index 24 in the table test, and raw 13107 gives 100.0 on slot 2's
    // first reading only, not on slot 1 or on the other board's slot 2.
    board.HandleRecord(Measurement(0x12, 0, 13107));
    EXPECT_NEAR(slot2.GetFirstReading(), 100.0f, 0.01f);
    EXPECT_EQ(slot2.HasNewData(), 1);
    EXPECT_EQ(InSlot(1)->GetGasChannel(0).GetFirstReadingCount(), 0u);
    EXPECT_EQ(chrom.GetRegulator(4)->GetGasChannel(0).GetFirstReadingCount(), 0u);  // the other board's slot 2
    // Slot byte 0x02 is stored as slot 2's second reading and leaves the first-reading count at 1.
    board.HandleRecord(Measurement(0x02, 0, 1000));
    EXPECT_EQ(slot2.GetSecondReadingCount(), 1u);
    EXPECT_EQ(slot2.GetFirstReadingCount(), 1u);
    // A flow controller's flow: the one the regulation reads for it.
    board.HandleRecord(Measurement(0x03, 0, 3859));
    EXPECT_NEAR(InSlot(3)->GetGasChannel(0).GetMeasuredValue(), 30.0f, 0.01f);
    // Cut short: nothing stored.
    board.HandleRecord(Message({3, 0x12, 0, 1, 2}));
    EXPECT_EQ(slot2.GetFirstReadingCount(), 1u);
}

TEST_F(GasModuleTest, NameMessageNamesTheRegulatorOneSlotOn) {
    board.HandleRecord(Message(ConfigBody({12000, 12000, 0, 0, 0, 0}, 0)));
    // The name record for slot 0 lands on the regulator in slot 1, and slot 0 keeps an empty name.
    board.HandleRecord(Message({2, 0, 0, 'N', '2', '\n'}));
    EXPECT_EQ(InSlot(1)->GetText0(), "N2 ");  // a control byte from outside is no part of a name
    EXPECT_EQ(InSlot(0)->GetText0(), "");
    board.HandleRecord(Message({2, 0}));  // too short to carry a name
    EXPECT_EQ(InSlot(1)->GetText0(), "N2 ");
}

TEST_F(GasModuleTest, UnknownMessageIsPrinted) {
    EXPECT_EQ(board.HandleRecord(Message({9, 0xAB})), 0);
    // The unknown record is printed with its length and each body byte in hex in brackets, 9 and
    // 0xAB here.
    EXPECT_EQ(console.Text(), "GAS: UNKNOWN\nt_IntDataCadr.Length = 2\nt_IntDataCadr.Body = (9)(ab)\n");
}

// The regulation against a board that only records what it is sent.
class GasModuleRegulationTest : public GasModuleTest {
protected:
    GasModuleRegulationTest() : scripted(bustest::AddBoard(bus, kGasUnique, kGasAddress)) {
        // Codes 12000 and 12000 give regulators in slots 0 and 1. Only slot 0 is put in channel 0,
        // in preparation, with tracking mode on, so it is the one regulated.
        board.HandleRecord(Message(ConfigBody({12000, 12000, 0, 0, 0, 0}, 0)));
        reg = InSlot(0);
        UseInChannel(*reg);
        chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
        gas().SetTrackingMode(1);
    }
    CGasChannel& gas() { return reg->GetGasChannel(0); }
    // One regulation step with fresh data for slot 0 at D; the codes written in it.
    std::vector<Bytes> StepAt(float desired) {
        gas().SetTrackingValue(desired);
        gas().SetNewData();
        const size_t before = scripted.DataWrites().size();
        board.RegulationStep();
        std::vector<Bytes> writes = scripted.DataWrites();
        return std::vector<Bytes>(writes.begin() + static_cast<long>(before), writes.end());
    }
    // Each write record is six bytes: 5, 7, the slot and the 24-bit little-endian code from offset
    // 3.
    static uint32_t CodeOf(const Bytes& write) { return Little24(write.data() + 3); }

    ScriptedBoard& scripted;
    CRegulator* reg = nullptr;
};

TEST_F(GasModuleRegulationTest, CodeLimits) {
    struct Row {
        float desired;
        uint32_t low;
        uint32_t high;
    };
    // The 0.001 row shows the offset alone, 2595, so 100 gives 51909 plus 2595, which is 54504. An
    // exact 0 gives code 0 with no offset, and 5000 is clamped to 262143, the largest 18-bit
    // value.
    const Row rows[] = {
        {100.0f, 54504, 54504},  // 100 / 505 x 262144, plus the offset
        {0.001f, 2595, 2595},
        {0.0f, 0, 0},
        {5000.0f, 262143, 262143},
    };
    for (const Row& row : rows) {
        const std::vector<Bytes> writes = StepAt(row.desired);
        ASSERT_EQ(writes.size(), 1u) << row.desired;
        ASSERT_EQ(writes[0].size(), 6u);
        EXPECT_EQ(writes[0][0], 5);
        EXPECT_EQ(writes[0][1], 7);
        EXPECT_EQ(writes[0][2], 0);
        EXPECT_GE(CodeOf(writes[0]), row.low) << row.desired;
        EXPECT_LE(CodeOf(writes[0]), row.high) << row.desired;
    }
    // Every one of the four steps counts as a set-point code, and the step clears the new-data
    // mark.
    EXPECT_EQ(gas().GetSetPointCodeCount(), 4u);
    EXPECT_EQ(gas().HasNewData(), 0);
}

TEST_F(GasModuleRegulationTest, UnchangedCodesAreNotWrittenAgain) {
    ASSERT_EQ(StepAt(100.0f).size(), 1u);
    // Same value, same code: the second step writes nothing.
    EXPECT_TRUE(StepAt(100.0f).empty());
    // Without new data the regulator is not served at all.
    gas().SetTrackingValue(150.0f);
    board.RegulationStep();
    EXPECT_EQ(scripted.DataWrites().size(), 1u);
}

TEST_F(GasModuleRegulationTest, OffAndUnusedRegulatorsGetZeroOnce) {
    ASSERT_EQ(StepAt(100.0f).size(), 1u);
    // A channel in STAGE_OFF forces code 0. It is written once and, while nothing changes, not
    // again.
    chrom.GetChannel(0).SetStage(STAGE_OFF);
    std::vector<Bytes> writes = StepAt(100.0f);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(CodeOf(writes[0]), 0u);
    EXPECT_TRUE(StepAt(100.0f).empty());

    // In no channel: code 0, the set-point time follows the clock, the new data stays for later.
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    ASSERT_EQ(StepAt(100.0f).size(), 1u);
    // With the gas indicator removed the regulator belongs to no channel.
    chrom.GetChannel(0).RemoveElement(chrom.GetGasIndicator(0));
    writes = StepAt(100.0f);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(CodeOf(writes[0]), 0u);
    EXPECT_EQ(gas().HasNewData(), 1);
    EXPECT_EQ(gas().GetSetPointTime(), clock.clock.GetValueInSecondsOnly());
}

TEST_F(GasModuleRegulationTest, SixRegulatorsShareOneDataWrite) {
    // A second CONFIG adds a regulator for slot 2 alongside slots 0 and 1.
    board.HandleRecord(Message(ConfigBody({0, 0, 12000, 0, 0, 0}, 0)));
    CRegulator* second = InSlot(2);
    UseInChannel(*second);
    second->GetGasChannel(0).SetTrackingMode(1);
    second->GetGasChannel(0).SetTrackingValue(50.0f);
    second->GetGasChannel(0).SetNewData();
    const std::vector<Bytes> writes = StepAt(100.0f);
    ASSERT_EQ(writes.size(), 1u);
    // Two six-byte records in one write: slot 0 at byte 2 and slot 2 at byte 8, the slot byte of
    // the second record.
    ASSERT_EQ(writes[0].size(), 12u);
    EXPECT_EQ(writes[0][2], 0);
    EXPECT_EQ(writes[0][8], 2);
}

TEST_F(GasModuleRegulationTest, RampInAnalysis) {
    IsoBar from;
    from.SetValue(100.0f);
    from.SetRate(10.0f);
    IsoBar to;
    to.SetValue(200.0f);
    gas().SetTrackingMode(0);
    gas().SetProgram(0, {from, to});
    gas().SetProgramMode(1);
    gas().SetIsoIndex(1);
    // Puts the clock at 1000 s, so starting the ramp 300 or 700 s back stays above zero.
    clock.AdvanceHundredths(100000);
    gas().SetProgramming(1);
    gas().SetStartTime(clock.clock.GetTime() / 100 - 300);
    chrom.GetChannel(0).SetStage(STAGE_ANALYSIS);
    console.Clear();
    gas().SetNewData();
    board.RegulationStep();
    // Three hundred seconds in, the ramp from 100 to 200 stands at 150, halfway, and programming
    // stays on. The console trace shows the intermediate x2 and controlAction values.
    EXPECT_FLOAT_EQ(gas().GetRampValue(), 150.0f);
    EXPECT_NE(console.Text().find("x2 = 600.000000\n"), std::string::npos);
    EXPECT_NE(console.Text().find("controlAction = 1500.000000\n"), std::string::npos);
    EXPECT_EQ(gas().GetProgramming(), 1);
    // Past the end of the ramp: the current point, and the ramp ends.
    gas().SetStartTime(clock.clock.GetTime() / 100 - 700);
    gas().SetNewData();
    board.RegulationStep();
    EXPECT_FLOAT_EQ(gas().GetRampValue(), 200.0f);
    EXPECT_TRUE(gas().IsRampDone());
}

TEST_F(GasModuleTest, ReadFailureAfterSixReadsPostsErrorDataRead) {
    ScriptedBoard& scripted = bustest::AddBoard(bus, kGasUnique, kGasAddress);
    scripted.SetSilent(true);
    EXPECT_EQ(board.ReadData(), -1);
    // A silent board makes ReadData return -1 and post the single event {13, 2, 1500}, along with
    // the console line naming address 5.
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{13, 2, 1500}}));
    EXPECT_NE(console.Text().find("CGasModule: ReadData(5): Reading error (ii = 1)...\n"), std::string::npos);
    // Each failing cycle adds one read error, and one good cycle clears the count back to 0.
    board.Cycle();
    board.Cycle();
    EXPECT_EQ(board.GetReadErrors(), 2);
    scripted.SetSilent(false);
    board.Cycle();
    EXPECT_EQ(board.GetReadErrors(), 0);
}

TEST_F(GasModuleTest, OverrunPostsErrorDataReadAndKeepsWhatCameBefore) {
    ScriptedBoard& scripted = bustest::AddBoard(bus, kGasUnique, kGasAddress);
    // A version record followed by a record whose length byte 9 runs past the three bytes left.
    // The version is kept, ReadData still returns 0, and the same error event is posted.
    scripted.QueueReply({3, 1, 'G', 'M', 9, 3, 0x0D});
    EXPECT_EQ(board.ReadData(), 0);
    EXPECT_EQ(board.GetVersion(), "GM");
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{13, 2, 1500}}));
}

// The board object against the simulated gas module: start-up, identification and a carrier held at 100.0.
TEST_F(GasModuleTest, HoldsACarrierOnTheSimulatedBoard) {
    bus.AddBoard(std::make_unique<SimGasModule>(
        platform::sim::SimBoardRecord{kGasUnique, "S", 3, 0, 0, "GM"}, kGasAddress, clock.ticks));
    // Reset runs the start-up exchange with the simulated board, and that exchange alone
    // configures it and creates three regulators.
    board.Reset();
    EXPECT_EQ(board.IsConfigured(), 1);
    ASSERT_EQ(chrom.GetRegulatorsCount(), 3);
    CRegulator& carrier = *InSlot(0);
    EXPECT_EQ(carrier.GetGasChannel(0).GetKind(), 3);
    EXPECT_EQ(InSlot(1)->GetGasChannel(0).GetKind(), 1);
    EXPECT_EQ(InSlot(2)->GetGasChannel(0).GetKind(), 4);
    EXPECT_EQ(InSlot(1)->GetText0(), "PRESS");  // a name message names the regulator one slot on
    UseInChannel(carrier);
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    CGasChannel& gas = carrier.GetGasChannel(0);
    gas.SetTrackingMode(1);
    gas.SetTrackingValue(100.0f);
    // Sixty cycles one second apart let the simulated carrier settle within 0.04 of 100 with no
    // read errors.
    for (int second = 0; second < 60; ++second) {
        clock.AdvanceHundredths(100);
        board.Cycle();
    }
    EXPECT_NEAR(gas.GetMeasuredValue(), 100.0f, 0.04f);
    EXPECT_NEAR(board.GetAtmPressure(), 101.3f, 0.01f);
    EXPECT_EQ(board.GetReadErrors(), 0);
}
