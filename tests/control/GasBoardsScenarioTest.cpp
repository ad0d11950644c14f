// Both gas boards on one simulated bus under the panel, on a stepped clock: start-up, a carrier held at its
// set point, and an injector's column type reaching its functional-regulator board.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "bus/FuncRegulator.h"
#include "bus/GasBoardRig.h"
#include "bus/GasModule.h"
#include "instrument/Panel.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "platform/sim/SimFuncRegulator.h"
#include "platform/sim/SimGasModule.h"

namespace {

using Bytes = std::vector<uint8_t>;
using model_rig::Make;

constexpr uint8_t kModuleAddress = 5;
constexpr uint32_t kModuleUnique = 0x5005;
constexpr uint8_t kRegulatorAddress = 9;
constexpr uint32_t kRegulatorUnique = 0x4009;

class GasBoardsScenarioTest : public ::testing::Test, public gasrig::GasBoardRig {
protected:
    GasBoardsScenarioTest() {
        simModule = &static_cast<platform::sim::SimGasModule&>(bus.AddBoard(std::make_unique<platform::sim::SimGasModule>(
            platform::sim::SimBoardRecord{kModuleUnique, "S", 3, 0, 0, "GM"}, kModuleAddress, clock.ticks)));
        simRegulator = &static_cast<platform::sim::SimFuncRegulator&>(
            bus.AddBoard(std::make_unique<platform::sim::SimFuncRegulator>(
                platform::sim::SimBoardRecord{kRegulatorUnique, "S", 4, 0, 0, "FR"}, kRegulatorAddress, clock.ticks)));
        funcRegulator = &Place<CFuncRegulator>(kRegulatorAddress, kBoardFuncRegulator, kRegulatorUnique);
        gasModule = &Place<CGasModule>(kModuleAddress, kBoardGasModule, kModuleUnique);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &clock.clock;
        panel.Wiring().deviceList = &boards;
        hub.SetDeviceList(&boards);
    }

    template <typename Board>
    Board& Place(uint8_t address, uint16_t kind, uint32_t unique) {
        auto board = std::make_unique<Board>(bus, address, busMutex, hub);
        board->SetType(kind);
        board->SetBoardUniqueNumber(unique);
        Board& ref = *board;
        boards.push_back(std::move(board));
        return ref;
    }
    // One second of the instrument: the clock moves on and the scheduler serves both boards.
    void RunSeconds(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            clock.AdvanceHundredths(100);
            sheduler.FuncRegulatorsProcessing();
            gasModule->Cycle();
        }
    }
    // The pressure-mode commands the simulated functional regulator received since the last call.
    std::vector<Bytes> NewModeCommands() {
        std::vector<Bytes> fresh;
        const std::vector<Bytes> all = simRegulator->Commands();
        for (size_t i = seenCommands; i < all.size(); ++i) {
            if (!all[i].empty() && all[i][0] == 7) {
                fresh.push_back(all[i]);
            }
        }
        seenCommands = all.size();
        return fresh;
    }
    CRegulator* RegulatorOf(uint32_t boardUnique, uint8_t numberOnBoard) {
        for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
            CRegulator* reg = chrom.GetRegulator(i);
            if (reg->GetUniqueNumber() == boardUnique && reg->GetNumberOnBoard() == numberOnBoard) {
                return reg;
            }
        }
        return nullptr;
    }

    DeviceList boards;
    CPanel panel;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CBusSheduler sheduler{bus, busMutex, hub, PanelShedulerHooks(panel), mainMutex};
    platform::sim::SimGasModule* simModule = nullptr;
    platform::sim::SimFuncRegulator* simRegulator = nullptr;
    CFuncRegulator* funcRegulator = nullptr;
    CGasModule* gasModule = nullptr;
    size_t seenCommands = 0;
};

TEST_F(GasBoardsScenarioTest, BoardsStartHoldACarrierAndFollowTheColumnType) {
    // Functional regulators start before gas modules.
    funcRegulator->Reset();
    gasModule->Reset();
    EXPECT_EQ(funcRegulator->IsConfigured(), 1);
    EXPECT_EQ(gasModule->IsConfigured(), 1);
    ASSERT_EQ(chrom.GetRegulatorsCount(), 4);  // the injector regulator and the module's three slots
    CRegulator* injectorRegulator = RegulatorOf(kRegulatorUnique, 0);
    CRegulator* carrier = RegulatorOf(kModuleUnique, 0);
    ASSERT_NE(injectorRegulator, nullptr);
    ASSERT_NE(carrier, nullptr);

    // A carrier of the module held at 100.0 while the channel prepares: one set-point write, and after the
    // adaptation delay the reading is back within the regulation's tolerance.
    UseInChannel(*carrier);
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    CGasChannel& gas = carrier->GetGasChannel(0);
    gas.SetTrackingMode(1);
    gas.SetTrackingValue(100.0f);
    RunSeconds(45);
    EXPECT_EQ(simModule->DataWriteCount(), 1);
    EXPECT_NEAR(gas.GetMeasuredValue(), 100.0f, 0.04f);

    // The functional regulator feeds an injector; a packed column first, then a capillary one.
    CInPort* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    inPort->SetRegulator(0, injectorRegulator);
    CInjector* injector = Make<CInjector>(TYPE_INJ);
    chrom.AddInjector(injector);
    injector->SetInPort(inPort);
    NewModeCommands();
    injector->SetColumnType(0);
    panel.ApplyInjectorColumnType(*injector);
    RunSeconds(1);
    EXPECT_EQ(NewModeCommands(), (std::vector<Bytes>{{7, 1}}));
    EXPECT_EQ(simRegulator->PressureMode(), 1);
    panel.Connections().Changes().Clear(1);

    injector->SetColumnType(1);
    panel.ApplyInjectorColumnType(*injector);
    EXPECT_EQ(panel.Connections().Changes().Count(1), 1u);
    EXPECT_EQ(panel.Connections().Changes().Pop(1), (ParamAddress{10, 0, 30, 0}));
    EXPECT_EQ(injectorRegulator->GetGasChannel(0).GetKind(), 1);
    RunSeconds(1);
    EXPECT_EQ(NewModeCommands(), (std::vector<Bytes>{{7, 0}}));
    EXPECT_EQ(simRegulator->PressureMode(), 0);
    RunSeconds(3);
    EXPECT_TRUE(NewModeCommands().empty());
    EXPECT_EQ(gasModule->GetReadErrors(), 0);
    EXPECT_EQ(funcRegulator->GetReadErrors(), 0);
}

}  // namespace
