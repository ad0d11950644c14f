/*
 * Tests CPanel, which groups the instrument's state into sub-objects reached through Methods,
 * Settings, Connections, Status, Ports and Records, and adds device lookups, a config signature
 * check and static mappings between sources, classes, connections and slots. Device lookups read
 * the DeviceList the panel's wiring points to, so the fixture wires one in before any board is
 * added. Failed lookups return null or throw and write an error line, which the captured console
 * lets the tests check.
 */
#include "instrument/Panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "bus/Adapter.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "control/PanelBoardRig.h"
#include "params/ParamAccess.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "services/NameDictionary.h"

namespace {

using panel_rig::AddBoard;

// boards is declared before panel, so the list outlives the panel that points at it.
class PanelBoardsTest : public ::testing::Test {
protected:
    // Lookups read this list directly, so boards added later by a test are seen without rewiring.
    void SetUp() override { panel.Wiring().deviceList = &boards; }

    platform::sim::CaptureConsole console;
    DeviceList boards;
    CPanel panel;
};

}  // namespace

TEST(PanelTest, NewPanelHoldsItsDefaults) {
    CPanel panel;
    // Classes 0 to 6, 10 to 16 and 101 map to themselves; the classes tried in the next loop have
    // no mapping.
    for (uint32_t c : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 101u}) {
        EXPECT_EQ(GetMappedClass(c), c) << c;
    }
    for (uint32_t c : {7u, 9u, 17u, 18u, 100u, 10001u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(GetMappedClass(c).has_value()) << c;
    }
    EXPECT_EQ(panel.Methods().GetCurrMethodName(), "newMtd.ini");
    EXPECT_EQ(panel.Methods().GetNewMethodName(), "123");
    EXPECT_EQ(panel.Methods().GetNewMethodFile(), "1");
    EXPECT_EQ(panel.Settings().GetLanguageFile(), "rus.ini");
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(panel.Connections().IsWriteEnabled(c), 1);
        EXPECT_EQ(panel.Connections().GetBrmFlag(c), 0);
    }
    EXPECT_EQ(panel.Connections().GetMaxCompConnections(), 1);
    EXPECT_EQ(panel.Status().IsWorkEnabled(), 1);
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 1);
    EXPECT_EQ(panel.Connections().GetMethodLoadMode(), 0);
    // Without wiring there is no bus descriptor (-1), no chromatograph and no devices.
    EXPECT_EQ(panel.GetBusFd(), -1);
    EXPECT_EQ(panel.GetChrom(), nullptr);
    EXPECT_EQ(panel.GetDeviceCount(), 0);
    EXPECT_EQ(panel.Status().GetFreeMemory(), 0);
    EXPECT_EQ(panel.GetDevNames().KeyCount(), 0u);
}

TEST(PanelTest, MaxCompConnectionsIsOneOrTwo) {
    CPanel panel;
    // Only 1 is kept as given; every other value tried, 0 included, is stored as 2.
    for (auto [given, stored] : {std::pair{0, 2}, {1, 1}, {2, 2}, {3, 2}, {255, 2}}) {
        panel.Connections().SetMaxCompConnections(static_cast<uint8_t>(given));
        EXPECT_EQ(panel.Connections().GetMaxCompConnections(), stored) << given;
    }
}

TEST(PanelTest, IndexedBytesRefuseABadIndex) {
    platform::sim::CaptureConsole console;
    CPanel panel;
    // Start requests accept index 4 but not 5, and a stop request at 5 is dropped too.
    panel.Status().SetStartRequest(4, 1);
    panel.Status().SetStartRequest(5, 1);
    EXPECT_EQ(panel.Status().GetStartRequest(4), 1);
    EXPECT_EQ(panel.Status().GetStartRequest(5), 0);
    panel.Status().SetStopRequest(5, 1);
    EXPECT_EQ(panel.Status().GetStopRequest(5), 0);

    panel.Ports().SetComPortMode(3, '2');
    EXPECT_EQ(panel.Ports().GetComPortMode(3), '2');
    EXPECT_TRUE(console.Text().empty());
    // Index 4 is out of range for port modes: the set is dropped and the get returns 0, each
    // logging one error line with its arguments.
    panel.Ports().SetComPortMode(4, 7);
    EXPECT_EQ(panel.Ports().GetComPortMode(4), 0);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"CPanel::SetComPortMode ERROR 4 7",
                                                         "CPanel::GetComPortMode ERROR 4"}));

    panel.Ports().SetExtDevProgState(3);
    panel.Ports().SetExtDevProgramming(9, 1);
    // In both sequences the state set to 3 reads back as 0 after a programming flag is set; the
    // flag at index 9 is not stored while the one at 2 is.
    EXPECT_EQ(panel.Ports().GetExtDevProgState(), 0);
    EXPECT_EQ(panel.Ports().GetExtDevProgramming(9), 0);
    panel.Ports().SetExtDevProgState(3);
    panel.Ports().SetExtDevProgramming(2, 1);
    EXPECT_EQ(panel.Ports().GetExtDevProgramming(2), 1);
    EXPECT_EQ(panel.Ports().GetExtDevProgState(), 0);
}

TEST(PanelTest, ConfigReadingSwitchToggles) {
    CPanel panel;
    panel.Settings().ToggleConfigReadingEnable();
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 0);
    // Any nonzero value counts as on, so toggling 7 gives 0 and toggling again gives 1.
    panel.Settings().SetConfigReadingEnable(7);
    panel.Settings().ToggleConfigReadingEnable();
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 0);
    panel.Settings().ToggleConfigReadingEnable();
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 1);
}

TEST_F(PanelBoardsTest, GetDeviceThrowsBeyondTheList) {
    AddBoard(boards, kBoardPowerModule, 10);
    EXPECT_EQ(panel.GetDevice(0), boards[0].get());
    // Asking past the end throws a C string rather than returning null, after logging the error.
    EXPECT_THROW(panel.GetDevice(1), const char*);
    EXPECT_TRUE(console.Contains("Error: CPanel: Device nothing\n"));
}

TEST_F(PanelBoardsTest, GetIntDeviceMatchesByTheRuleOfTheKind) {
    CDevice& gas = AddBoard<CGasModule>(boards, kBoardGasModule, 77);
    CDevice& amp = AddBoard(boards, kBoardAmplifier, 55);
    CDevice& power1 = AddBoard(boards, kBoardPowerModule, 90);
    AddBoard(boards, kBoardPowerModule, 91);
    CDevice& aux = AddBoard(boards, kBoardAux, 66);

    EXPECT_EQ(panel.GetIntDevice(5, 55), &amp);      // the kind is not compared for amplifiers
    EXPECT_EQ(panel.GetIntDevice(8, 55), &amp);
    EXPECT_EQ(panel.GetIntDevice(1, 66), &aux);
    // The first power-module board, 90, is returned although 12345 matches no board.
    EXPECT_EQ(panel.GetIntDevice(2, 12345), &power1);
    EXPECT_EQ(panel.GetIntDevice(3, 77), &gas);
    EXPECT_TRUE(console.Text().empty());
    EXPECT_EQ(panel.GetIntDevice(4, 77), nullptr);  // the gas kinds compare both
    EXPECT_EQ(panel.GetIntDevice(3, 55), nullptr);
    EXPECT_EQ(panel.GetIntDevice(6, 1), nullptr);
    // Each of the three failed lookups writes one error line.
    EXPECT_EQ(console.Lines().size(), 3u);
    EXPECT_EQ(console.Lines()[0], "Error: CPanel: GetIntDevice: Device nothing");
}

TEST_F(PanelBoardsTest, GetIntDeviceByEqualNumber) {
    AddBoard(boards, kBoardPowerModule, 1, 4);
    AddBoard<CGasModule>(boards, kBoardGasModule, 2, 0);
    CDevice& second = AddBoard<CGasModule>(boards, kBoardGasModule, 3, 1);
    // Of the two gas boards only the second was added with 1 as its last argument, so it is the
    // one returned.
    EXPECT_EQ(panel.GetIntDeviceByEqualNumber(3, 1), &second);
    EXPECT_EQ(panel.GetIntDeviceByEqualNumber(2, 0), boards[0].get());  // other kinds: the first of the kind
    EXPECT_TRUE(console.Text().empty());

    boards.clear();
    // With the list emptied the lookup fails and logs both arguments.
    EXPECT_EQ(panel.GetIntDeviceByEqualNumber(3, 1), nullptr);
    EXPECT_EQ(console.Text(), "Error: CPanel: GetIntDeviceByEqualNumber: Device nothing 3 1\n");
}

TEST_F(PanelBoardsTest, FuncRegulatorByComponentNumber) {
    AddBoard<CGasModule>(boards, kBoardGasModule, 1, 2);
    CFuncRegulator& regulator = AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 2, 2);
    // The gas module added first shares the argument 2 but is not a regulator, so the regulator is
    // returned; one past its component number finds nothing and logs nothing.
    EXPECT_EQ(panel.GetFuncRegulatorByComp(regulator.GetCompNumber()), &regulator);
    EXPECT_EQ(panel.GetFuncRegulatorByComp(static_cast<uint16_t>(regulator.GetCompNumber() + 1)), nullptr);
    EXPECT_TRUE(console.Text().empty());
}

TEST(PanelTest, DevTextNameFallsBackForAnUnknownKind) {
    NameDictionary names;
    names.Add("FID", DevNameKey{74, 0});
    EXPECT_EQ(GetDevTextName(names, 74, 0), "FID");
    // No entry exists for key {74, 1}, so the fixed fallback text is returned.
    EXPECT_EQ(GetDevTextName(names, 74, 1), "NoNameDevice(CCadrCollect::GetDevTextName)");
}

TEST(PanelTest, LostElementsHoldSixtyFourAndCloseUpOnRemoval) {
    CPanel panel;
    for (uint16_t i = 0; i < 65; ++i) {
        std::string name = "E";
        name += std::to_string(i);  // appended: g++ 12 warns falsely on "E" + text in Release
        panel.Records().AddLostElement(name, i, 1);
    }
    // The 65th add was dropped at the 64-entry limit.
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 64);
    EXPECT_EQ(panel.Records().GetLostElement(63).Name, "E63");
    // Index 64 lies past the table and reads entry 0.
    EXPECT_EQ(panel.Records().GetLostElement(64).Name, "E0");

    panel.Records().ClearLostElements();
    panel.Records().AddLostElement("A", 1, 0);
    panel.Records().AddLostElement("B", 2, 1);
    panel.Records().AddLostElement("C", 3, 0);
    // Index 3 equals the count, so nothing is removed.
    panel.Records().RemoveLostElement(3);
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 3);
    panel.Records().RemoveLostElement(0);
    ASSERT_EQ(panel.Records().GetLostElementsCount(), 2);
    EXPECT_EQ(panel.Records().GetLostElement(0).Name, "B");
    EXPECT_EQ(panel.Records().GetLostElement(0).Number, 2);
    // Number and Origin move with the name when the list closes up.
    EXPECT_EQ(panel.Records().GetLostElement(0).Origin, 1);
    EXPECT_EQ(panel.Records().GetLostElement(1).Name, "C");

    CPanel empty;
    // Removing from an empty list changes nothing and the count stays 0.
    empty.Records().RemoveLostElement(0);
    EXPECT_EQ(empty.Records().GetLostElementsCount(), 0);
}

TEST(PanelTest, KeptCountersAreBounded) {
    CPanel panel;
    for (uint32_t i = 0; i < 11; ++i) {
        panel.Records().AddKeptDetectorCounter(100 + i, static_cast<int32_t>(i) + 1);
    }
    EXPECT_EQ(panel.Records().GetKeptDetectorCount(), 10);
    for (uint8_t i = 0; i < 10; ++i) {
        EXPECT_EQ(panel.Records().GetKeptDetectorCounter(i).BoardUniqueNumber, 100u + i);
        EXPECT_EQ(panel.Records().GetKeptDetectorCounter(i).Counter, i + 1);
    }
    // The eleventh counter was dropped; index 10 reads entry 0.
    EXPECT_EQ(panel.Records().GetKeptDetectorCounter(10).BoardUniqueNumber, 100u);

    // Tap numbers stop at 24 and valve numbers at 9; the next number is ignored on set and reads
    // 0.
    panel.Records().SetTapCounter(24, 5);
    panel.Records().SetTapCounter(25, 6);
    EXPECT_EQ(panel.Records().GetTapCounter(24), 5);
    EXPECT_EQ(panel.Records().GetTapCounter(25), 0);
    panel.Records().SetValveCounter(9, 7);
    panel.Records().SetValveCounter(10, 8);
    EXPECT_EQ(panel.Records().GetValveCounter(9), 7);
    EXPECT_EQ(panel.Records().GetValveCounter(10), 0);
}

TEST(PanelTest, ClientSlotsZeroToTwo) {
    CPanel panel;
    panel.Connections().SetClientAddress(1, "127.0.0.1");
    panel.Connections().SetClientConnection(1, 2);
    panel.Connections().SetClientAddress(3, "10.0.0.1");
    panel.Connections().SetClientConnection(3, 1);
    // Only slots 0 to 2 exist; slot 3 stores nothing and reads empty, and slot 1's values do not
    // spill into slots 0 and 2.
    EXPECT_EQ(panel.Connections().GetClientAddress(1), "127.0.0.1");
    EXPECT_EQ(panel.Connections().GetClientConnection(1), 2);
    EXPECT_EQ(panel.Connections().GetClientAddress(3), "");
    EXPECT_EQ(panel.Connections().GetClientConnection(3), 0);
    for (uint8_t slot : {0, 2}) {
        EXPECT_EQ(panel.Connections().GetClientAddress(slot), "");
        EXPECT_EQ(panel.Connections().GetClientConnection(slot), 0);
    }
    // The link frees the slot when its client closes.
    panel.Connections().SetClientAddress(1, "");
    panel.Connections().SetClientConnection(1, 0);
    EXPECT_EQ(panel.Connections().GetClientAddress(1), "");
    EXPECT_EQ(panel.Connections().GetClientConnection(1), 0);
}

TEST(PanelTest, SourcesConnectionsAndSlots) {
    // Only sources 1-3 are PC connections; the panel and the files (0) act as none.
    EXPECT_EQ(CPanel::GetCompOfSource(0), CPanel::kNoConnection);
    // Sources 1 to 3 map to connections 0 to 2, so source 3 gives connection 2; 0x0101 is outside
    // that range too.
    EXPECT_EQ(CPanel::GetCompOfSource(1), 0);
    EXPECT_EQ(CPanel::GetCompOfSource(3), 2);
    EXPECT_EQ(CPanel::GetCompOfSource(4), CPanel::kNoConnection);
    EXPECT_EQ(CPanel::GetCompOfSource(0x0101), CPanel::kNoConnection);
    // Classes outside 1 to 3 map to slot, connection and index 0 and are not PC classes.
    for (uint8_t c : {0, 4, 5, 6, 10}) {
        EXPECT_EQ(CPanel::GetCompSlotOfClass(c), 0);
        EXPECT_EQ(CPanel::GetCompOfClass(c), 0);
        EXPECT_EQ(CPanel::GetCompSlotOfComp(c), 0);
        EXPECT_EQ(CPanel::GetCompIndexOfClass(c), 0);
        EXPECT_FALSE(CPanel::IsCompClass(c));
    }
    for (uint8_t c : {1, 2, 3}) {
        // For classes 1 to 3 slot and connection equal the class and the index is one less, so
        // class 3 has index 2.
        EXPECT_EQ(CPanel::GetCompSlotOfClass(c), c);
        EXPECT_EQ(CPanel::GetCompOfClass(c), c);
        EXPECT_EQ(CPanel::GetCompSlotOfComp(c), c);
        EXPECT_EQ(CPanel::GetCompIndexOfClass(c), c - 1);
        EXPECT_TRUE(CPanel::IsCompClass(c));
        EXPECT_TRUE(CPanel::IsClassOfComp(c, c));
    }
    EXPECT_FALSE(CPanel::IsClassOfComp(1, 2));
    EXPECT_FALSE(CPanel::IsClassOfComp(0, 0));
    EXPECT_FALSE(CPanel::IsClassOfComp(4, 4));
    // Only classes 4 and 5 have a panel slot, equal to the class; 3 and 6 give 0.
    EXPECT_EQ(CPanel::GetPanelSlotOfClass(4), 4);
    EXPECT_EQ(CPanel::GetPanelSlotOfClass(5), 5);
    EXPECT_EQ(CPanel::GetPanelSlotOfClass(3), 0);
    EXPECT_EQ(CPanel::GetPanelSlotOfClass(6), 0);
}

TEST(PanelTest, WriteEnableOfNoConnectionReadsOneAndIsNeverStored) {
    CPanel panel;
    // Connection 3 does not exist, so neither flag is stored and write permission reads 1, as it
    // does for kNoConnection.
    panel.Connections().SetWriteEnabled(3, 0);
    panel.Connections().SetBrmFlag(3, 1);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(3), 1);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(CPanel::kNoConnection), 1);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(panel.Connections().IsWriteEnabled(c), 1);
        EXPECT_EQ(panel.Connections().GetBrmFlag(c), 0);
    }
}

TEST(PanelTest, SignatureDecidesWritePermissionOnlyOutsideModeZero) {
    CPanel panel;
    // Differs from the kind-1 signature of a new panel only in its lowest bit.
    const std::string foreign = std::to_string(CPanel().GetConfigSignature(1) ^ 1);

    panel.TakeConfigSignature(2, foreign.c_str());  // mode 0: the signature is ignored
    EXPECT_EQ(panel.Connections().IsWriteEnabled(1), 1);

    panel.Connections().SetMethodLoadMode(1);
    // In mode 1 a mismatched signature from source 2 withdraws write permission for connection 1
    // only.
    panel.TakeConfigSignature(2, foreign.c_str());
    EXPECT_EQ(panel.Connections().IsWriteEnabled(1), 0);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(0), 1);  // another PC's flag stays
    EXPECT_EQ(panel.Connections().IsWriteEnabled(2), 1);

    panel.TakeConfigSignature(2, "131072");  // kind 2: ignored
    EXPECT_EQ(panel.Connections().IsWriteEnabled(1), 0);
    panel.TakeConfigSignature(2, "0");  // kind 0 always matches
    EXPECT_EQ(panel.Connections().IsWriteEnabled(1), 1);
    panel.TakeConfigSignature(2, foreign.c_str());
    // A mismatch followed by the matching signature restores permission, so the last signature
    // received decides.
    panel.TakeConfigSignature(2, std::to_string(panel.GetConfigSignature(1)).c_str());
    EXPECT_EQ(panel.Connections().IsWriteEnabled(1), 1);

    // The panel and the files act as no PC: nothing is stored for them.
    panel.TakeConfigSignature(0, foreign.c_str());
    panel.TakeConfigSignature(4, foreign.c_str());
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(panel.Connections().IsWriteEnabled(c), 1);
    }
}

TEST(PanelTest, LoadBracketsWithdrawPermissionInModeTwoOnly) {
    CPanel panel;
    panel.Connections().SetMethodLoadMode(1);
    // In mode 1 opening a load from source 3 sets connection 2's flag but keeps its write
    // permission.
    panel.OpenMethodLoad(3);
    EXPECT_EQ(panel.Connections().GetBrmFlag(2), 1);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(2), 1);

    panel.Connections().SetMethodLoadMode(2);
    // In mode 2 the same open withdraws connection 2's permission; closing restores it and clears
    // the flag.
    panel.OpenMethodLoad(3);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(2), 0);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(0), 1);
    panel.CloseMethodLoad(3);
    EXPECT_EQ(panel.Connections().GetBrmFlag(2), 0);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(2), 1);

    // Source 0 has no connection, so no flag or permission changes.
    panel.OpenMethodLoad(0);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(panel.Connections().GetBrmFlag(c), 0);
        EXPECT_EQ(panel.Connections().IsWriteEnabled(c), 1);
    }
}

TEST(PanelTest, ChangeQueuesAreNamedBySource) {
    CPanel panel;
    // The entry is counted under 2, not 1; HasQueued still finds it although the fourth field
    // differs, so that field takes no part in the match.
    panel.Connections().Changes().Add({0, 7, 203, 0}, 1, 2);
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
    EXPECT_EQ(panel.Connections().Changes().Count(2), 1u);
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(2, {0, 7, 203, 1}));
    panel.Connections().Changes().Clear(2);
    // Popping a cleared queue yields an entry whose Class is 10001.
    EXPECT_EQ(panel.Connections().Changes().Pop(2).Class, 10001u);
}
