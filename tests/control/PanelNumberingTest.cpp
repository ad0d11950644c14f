// Numbers of virtual devices, detectors, regulators and the boards of the gas system and power modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "control/NewChannel.h"
#include "control/Numbering.h"
#include "control/PanelBoardRig.h"
#include "services/RemoveList.h"
#include "accessories/ManualExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "model/LangStrings.h"
#include "model/LangStringNumbers.h"

namespace {

using model_rig::Make;
using panel_rig::AddBoard;

// Fixture that wires one panel to a model and a device list. The panel keeps pointers to chrom and
// boards, so these members are declared before panel, which the language then destroys first.
// console captures the text that tests compare exactly, so an unexpected error line fails a test.
class PanelNumberingTest : public ::testing::Test {
protected:
    // SetUp runs before each test body, so every panel call already sees this model and these
    // boards. AddChannel gives the model channel 0, which later tests query with GetChannel(0).
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
        AddChannel(panel.GetGlobalTime(), chrom, 0);
    }

    // Builds a tap from its three numbers and adds it to the model. The virtual type is one of the
    // TAP_ kinds, and the physical number defaults to 0 when a test only cares about the kind.
    CTap* AddTap(uint8_t virtualType, uint8_t virtualNumber, uint8_t physicalNumber = 0) {
        CTap* tap = Make<CTap>(TYPE_TAP);
        tap->SetVirtualType(virtualType);
        tap->SetVirtualNumber(virtualNumber);
        tap->SetPhysicalNumber(physicalNumber);
        chrom.AddTap(tap);
        return tap;
    }
    // Virtual type 6 is the type the panel gives the in-ports it creates for injectors, and the
    // type the tests pass to GetFirstFreeVirtualInPortNumber.
    CInPort* AddInPort(uint8_t virtualNumber) {
        CInPort* inPort = Make<CInPort>(TYPE_INPORT);
        inPort->SetVirtualType(6);
        inPort->SetVirtualNumber(virtualNumber);
        chrom.AddInPort(inPort);
        return inPort;
    }
    // The regulator is allocated here and handed to chrom through AddRegulator. boardUnique goes
    // into the regulator's unique number. Tests set it to a gas module's unique value, 0x100, to
    // tie the two together.
    CRegulator* AddRegulator(uint8_t board, uint8_t numberOnBoard, uint8_t channels, uint32_t boardUnique = 0) {
        auto* regulator = new CRegulator();
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(numberOnBoard);
        regulator->SetChannelCount(channels);
        regulator->SetUniqueNumber(boardUnique);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    // AddBoard appends the board to boards with its kind, unique and equal numbers, and the
    // address and board number are set afterwards. The returned reference lets a test read the
    // board number after the panel has renumbered it.
    CGasModule& AddGasModule(uint32_t unique, uint8_t address, uint8_t number, uint32_t equal) {
        auto& board = AddBoard<CGasModule>(boards, kBoardGasModule, unique, equal);
        board.SetAddress(address);
        board.SetBoardNumber(number);
        return board;
    }
    // Works like AddGasModule, and also sets the position. Renumbering of function regulator
    // boards depends on the position.
    CFuncRegulator& AddFuncRegulator(uint32_t unique, uint8_t address, uint8_t number, uint8_t position,
                                     uint32_t equal) {
        auto& board = AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, unique, equal);
        board.SetAddress(address);
        board.SetBoardNumber(number);
        board.SetPosition(position);
        return board;
    }
    // Pops queue 1 until it is empty, in the order Pop returns the entries. A second call right
    // away therefore returns nothing, and a test must take the notices it wants in one call.
    std::vector<ParamAddress> Changes() {
        std::vector<ParamAddress> changes;
        while (panel.Connections().Changes().Count(1) > 0) {
            changes.push_back(panel.Connections().Changes().Pop(1));
        }
        return changes;
    }

    platform::sim::CaptureConsole console;
    CChromatograph chrom;
    DeviceList boards;
    CPanel panel;
};

}  // namespace

// Numbers 0, 1 and 3 are taken for EXT_DEV_ED, so the lowest free one is the gap at 2. The empty
// console shows that finding a number writes no error.
TEST_F(PanelNumberingTest, ManualExternalDeviceTakesTheLowestFreeNumberOfItsKind) {
    for (uint8_t number : {0, 1, 3}) {
        CManualExtDev* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
        device->SetVirtualNumber(number);
        chrom.AddExtDev(device);
    }
    EXPECT_EQ(panel.GetFirstFreeManualEDVirtualNumber(EXT_DEV_ED), 2);
    // Another kind's numbers do not count.
    EXPECT_EQ(panel.GetFirstFreeManualEDVirtualNumber(EXT_DEV_AS), 0);
    EXPECT_EQ(console.Text(), "");
}

// The loop fills all 255 numbers, 0 to 254, both for EXT_DEV_ED devices and for injectors of
// virtual type 5. No number is left in either range.
TEST_F(PanelNumberingTest, UsedUpRangesAnswerNoNumberAfterTheirMessage) {
    for (uint32_t n = 0; n <= 254; ++n) {
        CManualExtDev* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
        device->SetVirtualNumber(static_cast<uint8_t>(n));
        chrom.AddExtDev(device);
        CInjector* injector = Make<CInjector>(TYPE_INJ);
        injector->SetVirtualType(5);
        injector->SetVirtualNumber(static_cast<uint8_t>(n));
        chrom.AddInjector(injector);
    }
    // With every number taken, the call returns kNoNumber instead of a number, and it first writes
    // the "Numbers is over" line.
    EXPECT_EQ(panel.GetFirstFreeManualEDVirtualNumber(EXT_DEV_ED), CPanel::kNoNumber);
    EXPECT_TRUE(console.Contains("ERROR: CPanel::GetFirstFreeManualEDVirtualNumber() Numbers is over\n"));
    // No injector is made without a number, nor an in-port for it.
    const uint16_t injectors = chrom.GetInjectorsCount();
    // CreateVirtualInjector gets back kNoNumber, so it returns nullptr and adds neither an
    // injector nor an in-port. The counts stay as they were.
    EXPECT_EQ(panel.CreateVirtualInjector(), nullptr);
    EXPECT_EQ(chrom.GetInjectorsCount(), injectors);
    EXPECT_EQ(chrom.GetInPortsCount(), 0);
    EXPECT_TRUE(console.Contains("ERROR: CPanel::GetFirstFreeVirtualInjectorNumber() Numbers is over\n"));
}

// Physical numbers for virtual taps start at 200. The TAP_BOARD tap at 200 leaves 200 free, but
// the TAP_MPV_SERIAL tap at 200 takes it, so the next free number is 201.
TEST_F(PanelNumberingTest, VirtualTapsNumberFrom200AndPerKind) {
    // A board tap's physical number does not count.
    AddTap(TAP_BOARD, 0, 200);
    EXPECT_EQ(panel.GetFirstFreeVirtualTapPhysNumber(), 200);
    AddTap(TAP_MPV_SERIAL, 0, 200);
    EXPECT_EQ(panel.GetFirstFreeVirtualTapPhysNumber(), 201);
    // A multi-position valve and a virtual tap may both be number 0.
    EXPECT_EQ(panel.GetFirstFreeVirtualTapNumber(TAP_VIRTUAL), 0);
    EXPECT_EQ(panel.GetFirstFreeVirtualTapNumber(TAP_MPV_SERIAL), 1);
    // This adds 54 taps on 201 to 254. With the serial valve on 200, the physical numbers 200 to
    // 254 are all taken.
    for (uint32_t n = 201; n <= 254; ++n) {
        AddTap(TAP_VIRTUAL, static_cast<uint8_t>(n - 201), static_cast<uint8_t>(n));
    }
    EXPECT_EQ(console.Text(), "");
    // The 56th would need 255.
    EXPECT_EQ(panel.GetFirstFreeVirtualTapPhysNumber(), CPanel::kNoNumber);
    // The exact match shows that the error line is written once, on the failing call, and that
    // none of the earlier calls wrote anything.
    EXPECT_EQ(console.Text(), "ERROR: CPanel::GetFirstFreeVirtualTapPhysNumber() Numbers is over\n");
}

TEST_F(PanelNumberingTest, GasIndicatorsAndInPortsNumberPerVirtualType) {
    // The indicator's virtual number is never set. The expected 1 shows that it holds 0 within
    // type 3, while type 4 still starts from 0.
    CGasIndicator* indicator = Make<CGasIndicator>(TYPE_GI);
    indicator->SetVirtualType(3);
    chrom.AddGasIndicator(indicator);
    EXPECT_EQ(panel.GetFirstFreeVirtualGINumber(3), 1);
    EXPECT_EQ(panel.GetFirstFreeVirtualGINumber(4), 0);
    AddInPort(0);
    // This is a free function over the model, not a panel method. In-port 0 of type 6 is taken, so
    // it returns 1.
    EXPECT_EQ(GetFirstFreeVirtualInPortNumber(chrom, 6), 1);
}

TEST_F(PanelNumberingTest, VirtualInjectorCreatesItsInPortWithNotice163) {
    // In an empty model the injector gets number 0 and type 5. Its name is the language string
    // with "-1", that is, number 0 plus 1.
    CInjector* injector = panel.CreateVirtualInjector();
    ASSERT_NE(injector, nullptr);
    EXPECT_EQ(injector->GetVirtualNumber(), 0);
    EXPECT_EQ(injector->GetVirtualType(), 5);
    EXPECT_EQ(injector->GetType(), TYPE_INJ);
    EXPECT_EQ(injector->GetName(), GetLangString(kLangInjector, 0) + "-1");
    // A new in-port of type 6 is created as in-port 0 and linked to the injector. The injector is
    // registered as injector 0 and placed in channel 0.
    ASSERT_EQ(chrom.GetInPortsCount(), 1);
    CInPort* inPort = chrom.GetInPort(0);
    EXPECT_EQ(injector->GetInPort(), inPort);
    EXPECT_EQ(inPort->GetVirtualType(), 6);
    EXPECT_EQ(inPort->GetType(), TYPE_INPORT);
    EXPECT_EQ(chrom.GetInjector(0), injector);
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(injector->GetUniqueNumber()));
    // Creating the in-port queues the notice {0, in-port unique, 163, 0} on queue 1.
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {0, inPort->GetUniqueNumber(), 163, 0}));
}

TEST_F(PanelNumberingTest, VirtualInjectorLinksTheInPortOfItsNumberAndTakesItsVaporizerAlong) {
    // This in-port comes first, so in-port 0 of the model does not carry number 0. That checks the
    // in-port is matched by its virtual number, not by its position.
    AddInPort(1);  // not the injector's number
    CInPort* own = AddInPort(0);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    own->SetVaporizer(vaporizer);
    // The injector takes number 0 and links the existing in-port with that number. No third
    // in-port is made, and the vaporizer attached to that in-port joins channel 0.
    CInjector* injector = panel.CreateVirtualInjector();
    ASSERT_NE(injector, nullptr);
    EXPECT_EQ(injector->GetInPort(), own);
    EXPECT_EQ(chrom.GetInPortsCount(), 2);
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(vaporizer->GetUniqueNumber()));
    const std::vector<ParamAddress> changes = Changes();
    ASSERT_FALSE(changes.empty());
    // The first notice popped concerns the vaporizer, with parameter 122.
    EXPECT_EQ(changes.front(), (ParamAddress{0, vaporizer->GetUniqueNumber(), 122, 0}));
}

// GetVirtualDev lists TAP_VIRTUAL taps, then EXT_DEV_ED devices, gas indicators, injectors and
// in-ports. The TAP_BOARD and TAP_MPV_FRAMED taps and the EXT_DEV_AS device are left out, which
// leaves five devices.
TEST_F(PanelNumberingTest, VirtualDevicesInTheirOrder) {
    AddTap(TAP_BOARD, 0);
    CTap* tap = AddTap(TAP_VIRTUAL, 0, 200);
    AddTap(TAP_MPV_FRAMED, 0, 201);
    CManualExtDev* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(device);
    chrom.AddExtDev(Make<CManualExtDev>(TYPE_ED, EXT_DEV_AS));
    CGasIndicator* indicator = Make<CGasIndicator>(TYPE_GI);
    chrom.AddGasIndicator(indicator);
    CInjector* injector = panel.CreateVirtualInjector();
    ASSERT_EQ(panel.GetVirtualDevCount(), 5);
    const std::vector<CElement*> expected = {tap, device, indicator, injector, chrom.GetInPort(0)};
    for (uint8_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(GetVirtualDev(chrom, n), expected[n]) << int(n);
    }
    // Any index from the count upward, including the top of the uint8_t range, returns nullptr.
    EXPECT_EQ(GetVirtualDev(chrom, 5), nullptr);
    EXPECT_EQ(GetVirtualDev(chrom, 255), nullptr);
}

TEST_F(PanelNumberingTest, RenumberedDetectorMovesTheOtherOffItsNumber) {
    // release() moves ownership of the created detector to the model through AddDetector. The
    // board argument becomes the detector's unique number.
    auto add = [&](uint16_t subType, uint32_t board, uint8_t number) {
        CDetector* detector = CreateDetector(subType).release();
        detector->SetUniqueNumber(board);
        detector->SetDetectorNumber(number);
        chrom.AddDetector(detector);
        return detector;
    };
    // Subtype 1 holds numbers 0 and 1, subtype 2 holds its own 0, and the changed detector also
    // takes subtype 1's 0.
    CDetector* other = add(1, 10, 0);
    add(1, 11, 1);
    CDetector* bystander = add(2, 12, 0);
    CDetector* changed = add(1, 13, 0);
    // The renumbered detector keeps 0. The other subtype 1 detector on 0 moves to 2, the lowest
    // number its subtype has free, and is renamed to number plus 1, "-3". The subtype 2 detector
    // is left alone.
    panel.RenumberDetector(*changed, kLangDetectorNpd);
    EXPECT_EQ(changed->GetDetectorNumber(), 0);
    EXPECT_EQ(other->GetDetectorNumber(), 2);
    EXPECT_EQ(other->GetName(), GetLangString(kLangDetectorNpd, 0) + "-3");
    EXPECT_EQ(other->GetPanelName(), GetLangString(kLangDetectorNpd, 0) + "-3");
    EXPECT_EQ(bystander->GetDetectorNumber(), 0);
}

TEST_F(PanelNumberingTest, RegulatorsRankedByBoardAndNumberOnBoard) {
    CRegulator* c = AddRegulator(1, 0, 1);
    CRegulator* a = AddRegulator(0, 3, 2);
    CRegulator* b = AddRegulator(0, 5, 1);
    // Equal numbers rank regulators by board, then by number on board, whatever the order they
    // were added in. Board 0 has numbers 3 and 5 and board 1 has number 0, which gives a, b, c as
    // 0, 1, 2.
    NumberRegulators(chrom);
    EXPECT_EQ(a->GetEqualNumber(), 0u);
    EXPECT_EQ(b->GetEqualNumber(), 1u);
    EXPECT_EQ(c->GetEqualNumber(), 2u);
    EXPECT_EQ(a->GetTypeNumber(), 0);
    EXPECT_EQ(b->GetTypeNumber(), 0);
    EXPECT_EQ(c->GetTypeNumber(), 1);
}

TEST_F(PanelNumberingTest, DuplicateRegulatorsLeaveTheFirstOfEquals) {
    // The clock and the remove list are wired in because removing a duplicate goes through them.
    // They stay alive until the end of this test body.
    model_rig::RunningClock clock;
    RemoveList removeList;
    panel.Wiring().globalTime = &clock.clock;
    panel.Wiring().removeList = &removeList;
    CRegulator* first = AddRegulator(0, 1, 1);
    CRegulator* other = AddRegulator(0, 2, 1);
    // Regulators match on board and number on board only. (0,1) is added three times and (0,2)
    // twice, and the channel count of 2 here does not make this one distinct.
    AddRegulator(0, 1, 2);
    AddRegulator(0, 2, 1);
    AddRegulator(0, 1, 1);
    RemoveDuplicateRegulators(panel);
    ASSERT_EQ(chrom.GetRegulatorsCount(), 2);
    EXPECT_EQ(chrom.GetRegulator(0), first);
    EXPECT_EQ(chrom.GetRegulator(1), other);
    // The first regulator of each pair is kept in place, and the three later ones go to the remove
    // list.
    EXPECT_EQ(removeList.Size(), 3u);
}

TEST_F(PanelNumberingTest, GasModulesSharingANumberAtStartUpAreMovedApart) {
    // Both gas modules start on number 2, and so does the function regulator at position 1. The
    // module with equal number 0 is the one moved to 0. The other module keeps 2, and the function
    // regulator takes 1.
    CGasModule& earlier = AddGasModule(0x100, 1, 2, 0);
    CGasModule& later = AddGasModule(0x300, 3, 2, 1);
    CFuncRegulator& funcRegulator = AddFuncRegulator(0x200, 2, 2, 1, 0);
    // The amplifier is a board of another kind and plays no part in the numbering.
    AddBoard(boards, kBoardAmplifier, 0x400);
    // This regulator belongs to the earlier module through unique 0x100, so when that module moves
    // from 2 to 0 its board number follows.
    CRegulator* slot = AddRegulator(2, 4, 1, 0x100);
    ResolveGasBoardNumbers(panel);
    EXPECT_EQ(earlier.GetBoardNumber(), 0);
    // The lowest number free at its position: 0 is the moved gas module's.
    EXPECT_EQ(funcRegulator.GetBoardNumber(), 1);
    EXPECT_EQ(later.GetBoardNumber(), 2);
    // The earlier module's regulator follows it.
    EXPECT_EQ(slot->GetBoardNumber(), 0);
    EXPECT_EQ(slot->GetName(), "5");
    const std::vector<ParamAddress> changes = Changes();
    // Resolving the numbers queues exactly these three notices, in this order, and nothing else.
    const std::vector<ParamAddress> expected = {{13, 0, 773, 0}, {14, 0, 773, 0}, {10, 0, 30, 0}};
    EXPECT_EQ(changes, expected);
}

TEST_F(PanelNumberingTest, FuncRegulatorBoardMovesOnlyItsOwnPosition) {
    CFuncRegulator& set = AddFuncRegulator(0x100, 1, 3, 0, 0);
    CFuncRegulator& samePosition = AddFuncRegulator(0x200, 2, 3, 0, 1);
    CFuncRegulator& otherPosition = AddFuncRegulator(0x300, 3, 3, 1, 2);
    CGasModule& gasModule = AddGasModule(0x400, 4, 3, 0);
    // The function regulator passed in keeps 3. The one at the same position, 0, moves to 0. The
    // one at position 1 keeps 3, because positions are numbered apart. The gas module moves to 1,
    // since 0 is already taken.
    panel.MoveGasBoardNumbers(set);
    EXPECT_EQ(set.GetBoardNumber(), 3);
    EXPECT_EQ(samePosition.GetBoardNumber(), 0);
    EXPECT_EQ(otherPosition.GetBoardNumber(), 3);
    EXPECT_EQ(gasModule.GetBoardNumber(), 1);
}

TEST_F(PanelNumberingTest, OneChannelRegulatorIsNamedByItsGasModuleSlot) {
    AddGasModule(0x100, 1, 3, 0);
    CRegulator* one = AddRegulator(0, 4, 1, 0x100);
    CRegulator* two = AddRegulator(0, 5, 2, 0x100);
    two->SetName("kept");
    // Only the one-channel regulator tied by 0x100 to the gas module takes the module's number 3
    // and gets the name "23". The two-channel regulator keeps board 0 and its own name.
    RefreshRegulatorBoards(chrom, &boards);
    EXPECT_EQ(one->GetBoardNumber(), 3);
    EXPECT_EQ(one->GetName(), "23");
    EXPECT_EQ(one->GetPanelName(), "23");
    EXPECT_EQ(two->GetBoardNumber(), 0);
    EXPECT_EQ(two->GetName(), "kept");
}

TEST_F(PanelNumberingTest, PowerModuleNumbersPairUp) {
    struct Case {
        uint8_t set;
        uint8_t otherBefore;
        uint8_t otherAfter;
    };
    // Each case sets the number of the module passed in and the other module's number before the
    // call. The numbers pair up on 0 and 1: setting 1 moves the other from 1 to 0, setting 0 moves
    // it from 0 to 1, and setting 5 leaves it on 0.
    for (const Case c : {Case{1, 1, 0}, Case{0, 0, 1}, Case{5, 0, 0}}) {
        // The boards are rebuilt for every case, so each case starts from two fresh modules with
        // unique numbers 1 and 2.
        boards.clear();
        auto& module = AddBoard<CPowerModule>(boards, kBoardPowerModule, 1, 0);
        module.SetAddress(1);
        module.SetBoardNumber(c.set);
        auto& other = AddBoard<CPowerModule>(boards, kBoardPowerModule, 2, 1);
        other.SetAddress(2);
        other.SetBoardNumber(c.otherBefore);
        panel.PairPowerModuleNumbers(module);
        EXPECT_EQ(other.GetBoardNumber(), c.otherAfter) << int(c.set);
        EXPECT_EQ(module.GetBoardNumber(), c.set);
        EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {10, 0, 30, 0}));
        // The {12, 1, 773, 0} notice is queued only when the number that was set is 0 or 1. The
        // {10, 0, 30, 0} notice is queued in every case.
        EXPECT_EQ(panel.Connections().Changes().HasQueued(1, {12, 1, 773, 0}), c.set <= 1);
        // The queue is cleared at the end of each case, so the HasQueued checks see only that
        // case's notices.
        panel.Connections().Changes().Clear(1);
    }
}

TEST_F(PanelNumberingTest, PowerModuleValvesAreNamedByBoardAndOutput) {
    auto& module = AddBoard<CPowerModule>(boards, kBoardPowerModule, 1, 0);
    module.SetBoardNumber(1);
    CTap* tap = AddTap(TAP_BOARD, 0, 2);
    tap->SetBoardNumber(1);
    CTap* virtualTap = AddTap(TAP_VIRTUAL, 0, 200);
    virtualTap->SetBoardNumber(1);
    virtualTap->SetName("MV");
    auto* clapan = Make<CClapan>(TYPE_CLAPAN);
    clapan->SetBoardNumber(1);
    clapan->SetPhysicalNumber(0);
    chrom.AddClapan(clapan);
    // The board tap, on physical 2, and the valve, on physical 0, both sit on board 1 of the power
    // module and are renamed from the language strings. The virtual tap keeps "MV" even though it
    // has board number 1.
    RenamePowerModuleValves(chrom, &boards);
    EXPECT_EQ(tap->GetName(), GetLangString(kLangTap, 0) + "-9");
    EXPECT_EQ(clapan->GetPanelName(), GetLangString(kLangValve, 0) + "-7");
    EXPECT_EQ(virtualTap->GetName(), "MV");
}

TEST_F(PanelNumberingTest, ConditionerIsAnExternalDeviceOfSubtype3) {
    // HasConditioner is false in an empty model and becomes true once an EXT_DEV_CND external
    // device is added.
    EXPECT_FALSE(panel.HasConditioner());
    chrom.AddExtDev(Make<CManualExtDev>(TYPE_ED, EXT_DEV_CND));
    EXPECT_TRUE(panel.HasConditioner());
}
