#include "bus/Aux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BusTestSupport.h"
#include "bus/Adapter.h"
#include "model/MessageQueue.h"
#include "model/Chromatograph.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimAuxBoard.h"

using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t kAuxAddress = 12;

class AuxTest : public ::testing::Test {
protected:
    AuxTest() {
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        aux.SetType(kBoardAux);
    }

    static BusCadr Record(const Bytes& body) { return bustest::ReplyRecord(body); }
    // The raw value whose scaled reading is closest to v.
    static uint32_t RawFor(double v) { return static_cast<uint32_t>(std::lround(v / 1.6929e-05)); }
    static Bytes Measurement(uint32_t raw) {
        return {3, 6, 0, 0, static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw >> 16),
                static_cast<uint8_t>(raw >> 24)};
    }

    platform::sim::CaptureConsole console;
    bustest::SteppingClock clock;
    platform::sim::SimBus bus{clock};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    CAux aux{bus, kAuxAddress, busMutex, &hub};
};

}  // namespace

TEST_F(AuxTest, Conversion) {
    const struct {
        uint32_t raw;
        float tto;
    } rows[] = {
        {0, 0.0f},                   // 0 corrected to 17.5, rounded to 18: below 50
        {RawFor(33.86), 0.0f},       // corrected to about 48.99, then 49
        {RawFor(200.02), 204.0f},    // corrected to about 203.52
        {RawFor(250.004), 250.0f},   // not below 250: not corrected
        {RawFor(35.0), 50.0f},       // 49.55 rounds to 50, the lowest shown
        {0xFFFFFFFF, 72710.0f},      // the top of the raw range
    };
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(CAux::ConvertTTO(row.raw), row.tto) << row.raw;
    }
}

TEST_F(AuxTest, RunSlotAndStartUpCommands) {
    const struct {
        uint32_t equal;
        uint8_t slot;
    } rows[] = {{0, 1}, {3, 4}, {8, 9}, {9, 9}, {200, 9}};
    for (const auto& row : rows) {
        CAux board(bus, kAuxAddress, busMutex, &hub);
        board.SetEqualNumber(row.equal);
        EXPECT_EQ(board.GetSlot(), 1);
        board.Run();
        EXPECT_EQ(board.GetSlot(), row.slot) << row.equal;
    }
    EXPECT_EQ(chrom.IsAuxPresent(), 1);

    auto& sim = static_cast<platform::sim::SimAuxBoard&>(bus.AddBoard(std::make_unique<platform::sim::SimAuxBoard>(
        platform::sim::SimBoardRecord{5, "AUX", 8, 0, 1, "Aux"}, kAuxAddress)));
    aux.Run();
    EXPECT_EQ(sim.Commands(), (std::vector<Bytes>{{2}, {13, 3}, {3, 0}, {15, 6}}));
}

TEST_F(AuxTest, CycleReadsTheSimulatedBoard) {
    platform::sim::SimAuxOptions options;
    options.tto = 204;
    auto& sim = static_cast<platform::sim::SimAuxBoard&>(bus.AddBoard(std::make_unique<platform::sim::SimAuxBoard>(
        platform::sim::SimBoardRecord{5, "AUX", 8, 0, 1, "Aux"}, kAuxAddress, options)));
    aux.Run();
    aux.Cycle();
    EXPECT_EQ(aux.GetVersion(), "AuxBoard01 v1.03.008");
    EXPECT_EQ(aux.GetShortVersion(), "v1.03.008");
    EXPECT_FLOAT_EQ(chrom.GetTTO(), 204.0f);
    EXPECT_EQ(aux.GetReadErrors(), 0);

    sim.SetTTO(250);
    aux.Cycle();
    EXPECT_FLOAT_EQ(chrom.GetTTO(), 250.0f);

    // A silent board: one error counted, one event of the board's class, the value kept.
    sim.SetSilent(true);
    aux.SetEqualNumber(2);
    aux.Cycle();
    EXPECT_EQ(aux.GetReadErrors(), 1);
    EXPECT_FLOAT_EQ(chrom.GetTTO(), 250.0f);
    ASSERT_EQ(GetMessageCount(events), 1u);
    MessageRecord record;
    PopMessageRecord(events, record);
    EXPECT_EQ(record.source, 15u);
    EXPECT_EQ(record.number, 2u);
    EXPECT_EQ(record.code, 1500u);
    sim.SetSilent(false);
    aux.Cycle();
    EXPECT_EQ(aux.GetReadErrors(), 0);
}

TEST_F(AuxTest, ParsingAndMessages) {
    aux.SetEqualNumber(1);
    // A compact item is a measurement too: its raw value has a zero top byte.
    EXPECT_EQ(aux.ParseData(Record({0x81, 0x00, 0x00, 0xB8})), 1);
    EXPECT_FLOAT_EQ(chrom.GetTTO(), CAux::ConvertTTO(0xB80000));
    // A short measurement is ignored; a version of exactly 11 characters leaves the short version.
    aux.SetShortVersion("old");
    EXPECT_EQ(aux.ParseData(Record({3, 4, 0, 0, 1, 2, 1, 11, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'})),
              2);
    EXPECT_FLOAT_EQ(chrom.GetTTO(), CAux::ConvertTTO(0xB80000));
    EXPECT_EQ(aux.GetVersion(), "ABCDEFGHIJK");
    EXPECT_EQ(aux.GetShortVersion(), "old");

    // An item past the body: the text and one event of the board's class; the measurement before it stands.
    Bytes body = Measurement(RawFor(200.02));
    body.insert(body.end(), {1, 40, 'x'});
    EXPECT_EQ(aux.ParseData(Record(body)), 1);
    EXPECT_FLOAT_EQ(chrom.GetTTO(), 204.0f);
    EXPECT_TRUE(console.Contains("CAux::ParseData ExtraLength\n"));
    ASSERT_EQ(GetMessageCount(events), 1u);
    MessageRecord record;
    PopMessageRecord(events, record);
    EXPECT_EQ(record.source, 15u);
    EXPECT_EQ(record.number, 1u);
}
