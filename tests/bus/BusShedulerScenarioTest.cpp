// A whole set of simulated boards found one by one at address 63, then 30 passes of the scheduler: the
// request log shows each board served exactly in the cycles of its plan.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "ScenarioBoards.h"
#include "ShedulerRig.h"
#include "bus/Aux.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "bus/PowerModuleCycle.h"

namespace {

using Cycles = std::set<int>;

class BusShedulerScenarioTest : public ::testing::Test, public shedrig::ShedulerRig {
protected:
    BusShedulerScenarioTest() {
        scenario::PlugInBoards(bus, busClock);
        for (int found = 0; found < scenario::kBoards; ++found) {
            sheduler.SearchProc();
        }
    }
};

}  // namespace

TEST_F(BusShedulerScenarioTest, ThirtyPassesServeEachBoardInItsCycles) {
    ASSERT_EQ(devices.size(), 10u);
    const uint16_t kinds[] = {2, 3, 3, 4, 4, 4, 1, 1, 1, 8};
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i]->GetType(), kinds[i]) << i;
        EXPECT_EQ(devices[i]->GetAddress(), i) << i;
    }
    // The amplifiers at codes 0, 1 and 4: slots 6 and 2, and every cycle.
    scenario::SetAmplifierCodes(chrom, devices);
    std::vector<int> powerSteps;
    sheduler.SetPowerModuleStep([&](CPowerModule& board) {
        powerSteps.push_back(sheduler.GetCycle());
        PowerModuleCycle(board);
    });
    sheduler.Prepare();

    // The plan: gas-board numbers 0 and 1 for the modules, the first regulator board's number for all three.
    const auto moduleCycles = [](uint8_t number) {
        Cycles cycles;
        for (uint8_t c = 0; c < CBusSheduler::kCycles; ++c) {
            if (CBusSheduler::IsModuleSlot(number, c)) {
                cycles.insert(c);
            }
        }
        return cycles;
    };
    const auto& module0 = static_cast<CGasModule&>(*devices[1]);
    const auto& module1 = static_cast<CGasModule&>(*devices[2]);
    EXPECT_EQ(module0.GetBoardNumber(), 0);
    EXPECT_EQ(module1.GetBoardNumber(), 1);
    const Cycles regulators = moduleCycles(static_cast<CFuncRegulator&>(*devices[3]).GetBoardNumber());
    const Cycles odd{1, 3, 5, 7, 9};
    const std::map<uint8_t, Cycles> plan = {
        {1, {0, 3, 6}},  {2, {2, 5, 8}}, {3, regulators}, {4, regulators}, {5, regulators},
        {6, {6}},        {7, {2, 7}},    {8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {9, {1}},
    };

    for (int p = 0; p < 30; ++p) {
        const int cycle = sheduler.GetCycle();
        bus.ClearRequestLog();
        sheduler.Pass();
        std::set<uint8_t> asked;
        std::vector<uint8_t> regulatorReads;
        for (const platform::sim::SimBusRequest& request : bus.RequestLog()) {
            asked.insert(request.address);
            if (request.kind == platform::sim::SimExchange::DataRead && request.address >= 3 && request.address <= 5) {
                regulatorReads.push_back(request.address);
            }
        }
        for (const auto& [address, cycles] : plan) {
            EXPECT_EQ(asked.count(address) == 1, cycles.count(cycle) == 1) << "board " << int(address) << " cycle " << cycle;
        }
        // The power module's step talks to its board in its own cycles only.
        EXPECT_TRUE(asked.count(0) == 0 || odd.count(cycle) == 1) << cycle;
        // Only cycle 0 looks for a new board.
        EXPECT_EQ(asked.count(63) == 1, cycle == 0) << cycle;
        // The regulator boards one after the other, each once.
        if (regulators.count(cycle) == 1) {
            EXPECT_EQ(std::set<uint8_t>(regulatorReads.begin(), regulatorReads.end()), (std::set<uint8_t>{3, 4, 5}));
            EXPECT_TRUE(std::is_sorted(regulatorReads.begin(), regulatorReads.end())) << cycle;
        }
    }
    EXPECT_EQ(powerSteps, (std::vector<int>{1, 3, 5, 7, 9, 1, 3, 5, 7, 9, 1, 3, 5, 7, 9}));
    for (const auto& device : devices) {
        EXPECT_EQ(device->GetReadErrors(), 0) << int(device->GetAddress());
    }
}
