/*
 * Tests the simulated auxiliary board on a simulated bus. The fixture adds it at one address with
 * given options and reads its data replies as bare bodies. The first reply after a version request
 * carries the version text before one measurement item, and each later read carries only the item.
 * A second test checks that the raw reading RawFor produces is turned back into the value by the
 * same correction the unit applies.
 */
#include "platform/sim/SimAuxBoard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/ManualClock.h"

using platform::BusFrame;
using platform::sim::ManualClock;
using platform::sim::SimAuxBoard;
using platform::sim::SimAuxOptions;
using platform::sim::SimBoardRecord;
using platform::sim::SimBus;

namespace {

constexpr uint8_t kSimAuxAddress = 9;

class SimAuxBoardTest : public ::testing::Test {
protected:
    SimAuxBoard& Board(SimAuxOptions options = {}) {
        return static_cast<SimAuxBoard&>(bus.AddBoard(
            std::make_unique<SimAuxBoard>(SimBoardRecord{77, "AUX", 0, 0, 1, "Aux"}, kSimAuxAddress, options)));
    }
    // Only the body is returned, without the address and length bytes; a failed read is flagged
    // but still returns.
    std::vector<uint8_t> Read() {
        BusFrame frame;
        frame.bytes[0] = kSimAuxAddress;
        EXPECT_EQ(bus.Read(frame), 0);
        return std::vector<uint8_t>(frame.bytes + 2, frame.bytes + 2 + frame.bytes[1]);
    }

    ManualClock clock{1000};
    SimBus bus{clock};
};

// A measurement item's raw reading is 32 bits little-endian in bytes 4 to 7.
uint32_t RawOf(const std::vector<uint8_t>& item) {
    return item[4] | item[5] << 8 | item[6] << 16 | static_cast<uint32_t>(item[7]) << 24;
}

}  // namespace

TEST_F(SimAuxBoardTest, VersionAfterItsRequestThenOneMeasurementPerRead) {
    SimAuxOptions options;
    options.tto = 204;
    SimAuxBoard& board = Board(options);
    EXPECT_EQ(board.Record().kind, SimAuxBoard::kKind);
    BusFrame command;
    command.bytes[0] = 0xC0 | kSimAuxAddress;
    command.bytes[1] = 1;
    command.bytes[2] = 2;
    ASSERT_EQ(bus.Write(command), 0);

    // The first reply holds type 1, the version length and the text, then the 8-byte item with
    // type 3 and byte 6 set, so the version is sent only once.
    std::vector<uint8_t> reply = Read();
    const std::string version = "AuxBoard01 v1.03.008";
    ASSERT_EQ(reply.size(), 2 + version.size() + 8);
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(reply[1], version.size());
    EXPECT_GT(version.size(), 11u);  // the unit cuts its short version from position 11
    EXPECT_EQ(std::string(reply.begin() + 2, reply.begin() + 2 + version.size()), version);
    const std::vector<uint8_t> item(reply.begin() + 2 + version.size(), reply.end());
    EXPECT_EQ(item[0], 3);
    EXPECT_EQ(item[1], 6);
    EXPECT_EQ(RawOf(item), SimAuxBoard::RawFor(204));

    board.SetTTO(0);
    reply = Read();
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(RawOf(reply), 0u);
}

// The raw reading lands where the unit's correction takes it back to the value.
TEST_F(SimAuxBoardTest, RawReadingInvertsTheCorrection) {
    // Raw times 1.6929e-05 gives a value; below 250 it is raised by 7% of its distance to 250, and
    // from 250 up it is kept. For 204 the raw must give about 200.54, since 200.54 + 49.46 × 0.07
    // ≈ 204. A negative reading yields raw 0.
    for (double tto : {50.0, 120.0, 204.0, 249.0, 250.0, 280.0}) {
        const double v = SimAuxBoard::RawFor(tto) * 1.6929e-05;
        const double corrected = v < 250.0 ? v + (250.0 - v) * 7.0 / 100.0 : v;
        EXPECT_NEAR(corrected, tto, 1e-3) << tto;
    }
    EXPECT_EQ(SimAuxBoard::RawFor(-3.0), 0u);
}
