/*
 * Runs the same two checks against the gas module and the regulator board by walking the kBoards
 * rows. Each row builds its board on the fixture's bus, mutex and hub, and passes records through
 * that board's own HandleRecord and ReadData. The first test feeds, in this order, a CONFIG cut
 * one byte short, a version, the full CONFIG, a second version and an unknown record, checking the
 * configured flag and the console after each. The second test reads from a scripted board that
 * stays busy and counts the status polls that follow the data read.
 */
#include "bus/GasBoard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bus/FuncRegulator.h"
#include "bus/GasBoardRig.h"
#include "bus/GasModule.h"

using gasrig::GasBoardRig;
using platform::sim::ScriptedBoard;
using platform::sim::SimExchange;

namespace {

constexpr uint8_t kGasBoardAddress = 6;
constexpr uint32_t kGasBoardUnique = 0x6006;

// Both gas boards go through one record handler and one read; a row is one board and what it does its own way.
struct BoardRow {
    const char* name;
    std::function<std::unique_ptr<CDevice>(GasBoardRig&)> make;
    std::function<uint8_t(CDevice&, const IntDataCadr&)> handle;
    std::function<int16_t(CDevice&, GasBoardRig&)> read;
    std::vector<uint8_t> config;  // the shortest CONFIG the board takes
    const char* versionLine;
    const char* configLine;
    const char* unknownLines;
    size_t pollsClosingARead;  // against a board that stays busy
};

// Twenty-six bytes with the leading 5 and every slot code, flag and sensor byte zero, the same
// length the gas module tests' ConfigBody builds.
std::vector<uint8_t> GasModuleConfig() {
    std::vector<uint8_t> body(26, 0);
    body[0] = 5;
    return body;
}

const BoardRow kBoards[] = {
    {"gas module",
     [](GasBoardRig& rig) { return std::make_unique<CGasModule>(rig.bus, kGasBoardAddress, rig.busMutex, rig.hub); },
     [](CDevice& b, const IntDataCadr& m) { return static_cast<CGasModule&>(b).HandleRecord(m); },
     [](CDevice& b, GasBoardRig&) { return static_cast<CGasModule&>(b).ReadData(); }, GasModuleConfig(),
     "GAS: VERSION\n", "GAS: CONFIG\n", "GAS: UNKNOWN\nt_IntDataCadr.Length = 1\nt_IntDataCadr.Body = (c)\n", 1},
    {"regulator board",
     [](GasBoardRig& rig) { return std::make_unique<CFuncRegulator>(rig.bus, kGasBoardAddress, rig.busMutex, rig.hub); },
     [](CDevice& b, const IntDataCadr& m) { return static_cast<CFuncRegulator&>(b).HandleRecord(m); },
     [](CDevice& b, GasBoardRig& rig) { return static_cast<CFuncRegulator&>(b).ReadData(rig.bus); },
     {5, 0, 1}, "CFuncRegulator: VERSION\n", "CFuncRegulator: CONFIG\n", "CFuncRegulator (1): UNKNOWN\n", 50},
};

class GasBoardTest : public ::testing::Test, public GasBoardRig {};

}  // namespace

TEST_F(GasBoardTest, ConfiguredOnceBothVersionAndConfigCame) {
    for (const BoardRow& row : kBoards) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CDevice> board = row.make(*this);
        board->SetBoardUniqueNumber(kGasBoardUnique);

        // Dropping the last byte leaves the record one short of what each board accepts, so the
        // CONFIG line is printed while the configured flag stays 0.
        std::vector<uint8_t> cut = row.config;
        cut.pop_back();
        console.Clear();
        EXPECT_EQ(row.handle(*board, Message(cut)), 1);
        EXPECT_EQ(console.Text(), row.configLine);
        EXPECT_EQ(row.handle(*board, Message({1, 'V', '7'})), 1);
        EXPECT_EQ(board->GetVersion(), "V7");
        EXPECT_EQ(board->IsConfigured(), 0);  // a CONFIG cut short does not count

        console.Clear();
        EXPECT_EQ(row.handle(*board, Message(row.config)), 1);
        EXPECT_EQ(board->IsConfigured(), 1);
        // Only a prefix match: the full CONFIG may print more after the CONFIG line.
        EXPECT_EQ(console.Text().rfind(row.configLine, 0), 0u);
        console.Clear();
        EXPECT_EQ(row.handle(*board, Message({1, 'V', '8'})), 1);
        EXPECT_EQ(console.Text(), row.versionLine);

        console.Clear();
        // The record {12} is unknown to both boards; HandleRecord returns 0, and the gas module
        // prints its length 1 and its body as (c), 12 in hex.
        EXPECT_EQ(row.handle(*board, Message({12})), 0);
        EXPECT_EQ(console.Text(), row.unknownLines);
    }
}

// The gas module closes a read with one status poll, the regulator board waits for its acknowledge.
TEST_F(GasBoardTest, ReadClosesWithTheBoardsOwnExchange) {
    ScriptedBoard& scripted = bustest::AddBoard(bus, kGasBoardUnique, kGasBoardAddress);
    scripted.SetStuckBusy(true);
    bus.SetRequestLogging(true);
    for (const BoardRow& row : kBoards) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CDevice> board = row.make(*this);
        // One version record that the data read of either board takes up, so both report "GB".
        scripted.QueueReply({3, 1, 'G', 'B'});
        bus.ClearRequestLog();

        EXPECT_EQ(row.read(*board, *this), 0);
        EXPECT_EQ(board->GetVersion(), "GB");
        const std::vector<platform::sim::SimBusRequest> log = bus.RequestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().kind, SimExchange::DataRead);
        // After the data read, the gas module logs one status poll and the regulator board fifty
        // against the same stuck-busy board.
        EXPECT_EQ(log.size() - 1, row.pollsClosingARead);
        for (size_t i = 1; i < log.size(); ++i) {
            EXPECT_EQ(log[i].kind, SimExchange::StatusPoll);
        }
    }
}
