/*
 * Checks the service and board-programming views that MenuServiceView and MenuBoardProgrammingView
 * fill into a node: entries for the boards on the panel's board list, followed by fixed rows. The
 * fixture builds on the shared collect rig. It loads numbered texts so titles read as "T" plus a
 * text number. It attaches the node to a tree so the views can record entries in the tree's
 * tables. Its helpers add boards, and detectors that share a board's unique number. Tests compare
 * the titles, parameter codes and sub-indexes of the rows, and check that clearing the node takes
 * its entries back out of the tree's tables.
 */
#include "ui/MenuServiceViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/Device.h"
#include "control/PanelBoardRig.h"
#include "model/ModelRig.h"
#include "regulation/Detector.h"
#include "ui/Menu2.h"
#include "ui/MenuCollectRig.h"
#include "ui/MenuTree.h"

namespace menu_service_views_test {

// The text numbers the views use for titles; loaded this way, 214 shows as "T214".
const std::vector<int> kViewTexts = {0,   2,   15,  21,  22,  24,  29,  35,  57,  58,  59,  60,  61,  64,
                                     117, 150, 151, 214, 426, 429, 430, 433, 514, 527, 566, 569};

class MenuServiceViewsTest : public menu_collect_rig::CollectTest {
protected:
    void SetUp() override {
        CollectTest::SetUp();
        menu_collect_rig::LoadNumberedTexts(kViewTexts);
        chrom.SetUniqueNumber(900);
        // The node filled is one of a menu tree, whose tables the views fill.
        node.SetTree(&tree);
    }
    void TearDown() override {
        // Children are cleared while the node is still attached, since clearing is what removes
        // entries from the tree's tables (detectorViewNodes and usbProgrammingNodes, as the tests
        // show); the texts are then loaded again with the true flag.
        MenuClearChildren(&node);
        node.SetTree(nullptr);
        CollectTest::TearDown();
        menu_collect_rig::LoadNumberedTexts(kViewTexts, true);
    }

    // Adds a board of `type` with the given unique number to the board list, and sets the subtype
    // and serial that entry titles use.
    CDevice& Board(uint16_t type, uint16_t subType, uint32_t boardUnique, const std::string& serial) {
        CDevice& board = panel_rig::AddBoard<CDevice>(boards, type, boardUnique);
        board.SetSubType(subType);
        board.SetSerialNumber(serial);
        return board;
    }
    // A detector the board with `boardUnique` carries.
    CDetector& DetectorOf(uint32_t boardUnique, uint16_t subType) {
        auto* detector = Numbered(model_rig::Make<CDetector>(TYPE_DET, subType));
        detector->SetUniqueNumber(boardUnique);  // the board's number, as the boards' start-up gives it
        chrom.AddDetector(detector);
        return *detector;
    }
    // The rows of the instrument section's first submenu that show a PC connection's address.
    std::vector<int32_t> AddressRows() {
        std::vector<int32_t> subs;
        CMenu2* unit = node.GetChild(0);
        for (uint8_t i = 0; i < unit->GetChildCount(); ++i) {
            // 93 is the param2 of an address row; its sub2 tells which connection it is, 0 or 1.
            if (unit->GetChild(i)->GetParam2() == 93) {
                subs.push_back(unit->GetChild(i)->GetSub2());
            }
        }
        return subs;
    }

    MenuTree tree;
};

// With no boards the programming view holds only its command row T214 (param 11). The service view
// returns the same node with its three fixed rows T2, T24 and T29; the params 12 and 5 of the last
// two are checked.
TEST_F(MenuServiceViewsTest, WithoutBoardsOnlyTheFixedRowsAreThere) {
    MenuBoardProgrammingView(tree, &node, panel);
    ASSERT_EQ(node.GetChildCount(), 1);
    EXPECT_EQ(Titles(), std::vector<std::string>{"T214"});
    EXPECT_EQ(node.GetChild(0)->GetClass(), TYPE_NULL);
    EXPECT_EQ(node.GetChild(0)->GetParam(), 11);
    EXPECT_EQ(node.GetChild(0)->IsCommand(), 1);
    MenuClearChildren(&node);

    EXPECT_EQ(MenuServiceView(tree, &node, panel), &node);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T2", "T24", "T29"}));
    EXPECT_EQ(node.GetChild(1)->GetParam(), 12);
    EXPECT_EQ(node.GetChild(2)->GetParam(), 5);
}

// An empty address means no row: an address row appears for each client index whose address is
// set, in index order.
TEST_F(MenuServiceViewsTest, AddressRowsFollowTheConnectedPcs) {
    struct Case {
        const char* first;
        const char* second;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {"", "", {}},
        {"127.0.0.1", "", {0}},
        {"", "127.0.0.1", {1}},
        {"127.0.0.1", "127.0.0.1", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        panel.Connections().SetClientAddress(0, c.first);
        panel.Connections().SetClientAddress(1, c.second);
        MenuServiceView(tree, &node, panel);
        EXPECT_EQ(AddressRows(), c.rows);
        MenuClearChildren(&node);
    }
}

// Board subtype 2 stays fixed while the detector's subtype varies, so the title text (T58, T59,
// T0, T15, T57, T0) follows the detector, with the board serial appended. The node has 4 children:
// the amplifier entry plus the three fixed rows.
TEST_F(MenuServiceViewsTest, AmplifierEntriesAreTitledByTheirDetectorsSubtype) {
    struct Case {
        uint16_t detectorSubType;
        const char* title;
    };
    const Case cases[] = {{4, "T58 S1"}, {5, "T59 S1"}, {7, "T0 S1"}, {8, "T15 S1"}, {10, "T57 S1"}, {2, "T0 S1"}};
    uint32_t boardUnique = 0x700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detectorSubType);
        boards.clear();
        Board(kBoardAmplifier, 2, ++boardUnique, "S1");
        CDetector& detector = DetectorOf(boardUnique, c.detectorSubType);
        MenuServiceView(tree, &node, panel);
        ASSERT_EQ(node.GetChildCount(), 4);
        CMenu2* entry = node.GetChild(0);
        EXPECT_EQ(std::string(entry->GetTitle()), c.title);
        // The detector's type row, with its number row inside, then save and apply.
        ASSERT_EQ(entry->GetChildCount(), 3);
        CMenu2* type = entry->GetChild(0);
        EXPECT_EQ(type->GetParam2(), 152);
        EXPECT_EQ(type->GetNumber(), Uid(detector));
        ASSERT_EQ(type->GetChildCount(), 1);
        EXPECT_EQ(type->GetChild(0)->GetParam(), 159);
        EXPECT_EQ(entry->GetChild(1)->GetParam(), 1);
        EXPECT_EQ(entry->GetChild(2)->GetParam(), 5);
        MenuClearChildren(&node);
    }
}

// Board subtypes 0 and 1 give T21 and T22. The view leaves these entries empty and records each
// under its detector's equal number; clearing removes that record.
TEST_F(MenuServiceViewsTest, DetectorViewEntriesAreLeftForTheRefreshAndKeptByEqualNumber) {
    Board(kBoardAmplifier, 0, 0x801, "A0");
    Board(kBoardAmplifier, 1, 0x802, "A1");
    DetectorOf(0x801, 0);
    CDetector& second = DetectorOf(0x802, 1);
    MenuServiceView(tree, &node, panel);
    ASSERT_GE(node.GetChildCount(), 2);
    EXPECT_EQ(std::string(node.GetChild(0)->GetTitle()), "T21 A0");
    EXPECT_EQ(std::string(node.GetChild(1)->GetTitle()), "T22 A1");
    EXPECT_EQ(node.GetChild(1)->GetChildCount(), 0);
    EXPECT_EQ(tree.detectorViewNodes.Get(second.GetEqualNumber()), node.GetChild(1));
    MenuClearChildren(&node);
    EXPECT_EQ(tree.detectorViewNodes.Get(second.GetEqualNumber()), nullptr);
}

// No detector carries 0x901 or 0x902, so each entry is titled by the board's own subtype (3 gives
// T59, 0 gives T21) and gets no rows. Two entries plus three fixed rows make 5.
TEST_F(MenuServiceViewsTest, AnAmplifierWithoutItsDetectorKeepsAnEntryWithoutRows) {
    Board(kBoardAmplifier, 3, 0x901, "B3");
    Board(kBoardAmplifier, 0, 0x902, "B0");
    MenuServiceView(tree, &node, panel);
    ASSERT_EQ(node.GetChildCount(), 5);
    EXPECT_EQ(std::string(node.GetChild(0)->GetTitle()), "T59 B3");
    EXPECT_EQ(node.GetChild(0)->GetChildCount(), 0);
    EXPECT_EQ(std::string(node.GetChild(1)->GetTitle()), "T21 B0");
}

// The gas module's first row uses class 13 and the functional regulator's uses class 14. Each is
// numbered by its board's equal number (2 and 1) and has param 773.
TEST_F(MenuServiceViewsTest, GasBoardsShowTheirNumberInTheirOwnClass) {
    Board(kBoardGasModule, 0, 0xA01, "G").SetEqualNumber(2);
    Board(kBoardFuncRegulator, 0, 0xA02, "F").SetEqualNumber(1);
    MenuServiceView(tree, &node, panel);
    ASSERT_EQ(node.GetChildCount(), 5);
    const int32_t classes[] = {13, 14};
    const int32_t numbers[] = {2, 1};
    for (uint8_t i = 0; i < 2; ++i) {
        CMenu2* row = node.GetChild(i)->GetChild(0);
        EXPECT_EQ(row->GetClass(), classes[i]);
        EXPECT_EQ(row->GetNumber(), numbers[i]);
        EXPECT_EQ(row->GetParam(), 773);
    }
    EXPECT_EQ(std::string(node.GetChild(0)->GetTitle()), "T151 G");
}

// Heaters have twelve entries plus three rows: heater 11's two rows take subs 22 and 23, and the
// first row after the heaters has class 12, param 777. Taps have six entries plus one row, and the
// last tap's first six rows have param 779 with subs 30 to 35. Fans have three entries plus one
// row.
TEST_F(MenuServiceViewsTest, ThePowerModuleTablesCoverEveryHeaterTapAndFan) {
    Board(kBoardPowerModule, 0, 0xB01, "P");
    MenuServiceView(tree, &node, panel);
    CMenu2* module = node.GetChild(0);
    EXPECT_EQ(std::string(module->GetTitle()), "T150 P");
    ASSERT_EQ(module->GetChildCount(), 5);
    CMenu2* heaters = module->GetChild(0);
    ASSERT_EQ(heaters->GetChildCount(), 12 + 3);
    CMenu2* lastHeater = heaters->GetChild(11);
    EXPECT_EQ(lastHeater->GetChild(0)->GetSub(), 22);
    EXPECT_EQ(lastHeater->GetChild(1)->GetSub(), 23);
    EXPECT_EQ(heaters->GetChild(12)->GetClass(), 12);
    EXPECT_EQ(heaters->GetChild(12)->GetParam(), 777);
    CMenu2* taps = module->GetChild(1);
    ASSERT_EQ(taps->GetChildCount(), 6 + 1);
    CMenu2* lastTap = taps->GetChild(5);
    ASSERT_EQ(lastTap->GetChildCount(), 8);
    for (uint8_t k = 0; k < 6; ++k) {
        EXPECT_EQ(lastTap->GetChild(k)->GetParam(), 779);
        EXPECT_EQ(lastTap->GetChild(k)->GetSub(), 30 + k);
    }
    CMenu2* fans = module->GetChild(2);
    ASSERT_EQ(fans->GetChildCount(), 3 + 1);
    EXPECT_EQ(fans->GetChild(2)->GetSub(), 2);
    EXPECT_EQ(module->GetChild(3)->GetParam(), 780);
}

// The unknown board gets no entry but is counted, so the power module and the aux board keep
// positions 1 and 2. Each entry's param-22 row is numbered by that position. Its T429 row takes
// the entry's title as its alt title and is stored in usbProgrammingNodes at that position.
TEST_F(MenuServiceViewsTest, ProgrammingEntriesKeepTheirBoardsListPosition) {
    Board(kBoardUnknown, 0, 0xC00, "X");  // not named: no entry, but it keeps position 0
    Board(kBoardPowerModule, 0, 0xC01, "P");
    Board(kBoardAux, 0, 0xC02, "U");
    MenuBoardProgrammingView(tree, &node, panel);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T214", "T150 P", "T566 U"}));
    for (uint8_t position = 1; position <= 2; ++position) {
        SCOPED_TRACE(position);
        CMenu2* entry = node.GetChild(position);
        ASSERT_EQ(entry->GetChildCount(), 2);
        EXPECT_EQ(entry->GetChild(0)->GetParam(), 22);
        EXPECT_EQ(entry->GetChild(0)->GetNumber(), position);
        EXPECT_EQ(std::string(entry->GetChild(1)->GetTitle()), "T429");
        EXPECT_EQ(std::string(entry->GetChild(1)->GetAltTitle()), entry->GetTitle());
        EXPECT_EQ(tree.usbProgrammingNodes.Get(position), entry->GetChild(1));
    }
    EXPECT_EQ(tree.usbProgrammingNodes.Get(0), nullptr);
    MenuClearChildren(&node);
    EXPECT_EQ(tree.usbProgrammingNodes.Get(1), nullptr);
}

}  // namespace menu_service_views_test
