/*
 * Checks the MenuXxxViewCollect functions, which fill a node with read-only rows showing an
 * element's thermostat, gas channels or reported values. Rows turns each child into a ViewRow of
 * title, bound number, both codes and whether it is a pair, and checks along the way that no row
 * is editable and each has a second value. The test language maps each loaded id to "T<id>" and
 * the entries of list 358 to "F<entry>", so an expected title names the text the code chose. The
 * fixture gives the thermostat and the element distinct numbers and numbers each regulator's gas
 * channels through GasNumber, so a row's number shows what it is bound to.
 */
#include "ui/MenuViewCollect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/Conditioner.h"
#include "accessories/ManualExtDev.h"
#include "files/LanguageFiles.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/Menu2.h"

namespace menu_view_collect_test {

// What a row shows: its title, the bound number, the codes, and whether it is a pair (two values).
struct ViewRow {
    std::string title;
    int32_t number;
    // Zero when the row has no first value; Rows never reads GetParam for such a row.
    int32_t param;
    int32_t param2;
    bool pair;

    // The defaulted equality compares all five fields, and vector equality also compares row
    // order.
    bool operator==(const ViewRow&) const = default;
};

// Lets gtest print both sides of a mismatch row by row.
std::ostream& operator<<(std::ostream& out, const ViewRow& row) {
    return out << "{" << row.title << ", " << row.number << ", " << row.param << ", " << row.param2 << ", "
               << (row.pair ? "pair" : "view") << "}";
}

// Language ids become "T<id>", entries of text 358 "F<entry>", so a title names the text it came from.
std::string ViewTestLanguage() {
    std::string content = "[STRINGS]\n";
    for (int id : {5, 50, 51, 68, 69, 70, 71, 119, 255, 262, 269, 273, 274, 354, 355, 526}) {
        content.append(std::to_string(id)).append("=T").append(std::to_string(id)).append("\n");
    }
    // The four texts 7580..7583 make up list 358, so its entries read F0..F3.
    content.append("7580=F0\n7581=F1\n7582=F2\n7583=F3\n[STRING_LISTS]\n358=7580;7581;7582;7583;\n");
    return content;
}

constexpr int32_t kThermNumber = 50;
constexpr int32_t kElementNumber = 7;
// The gas channels of regulator r are numbered 100 + 10 r + channel.
constexpr int32_t GasNumber(int r, int c) { return 100 + 10 * r + c; }

class MenuViewCollectTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageText(UnitLanguageTable(), ViewTestLanguage());
        node.SetParent(&node);
        thermostat.SetUniqueNumber(kThermNumber);
        for (int r = 0; r < 3; ++r) {
            // Each regulator reports one channel, but all three channels are numbered, so a test
            // that raises the count finds its extra channels already numbered.
            regulators[r].SetChannelCount(1);
            for (int c = 0; c < 3; ++c) {
                regulators[r].GetGasChannel(static_cast<uint8_t>(c)).SetUniqueNumber(static_cast<uint32_t>(GasNumber(r, c)));
            }
        }
    }
    void TearDown() override { MenuClearChildren(&node); }

    // A flow-controlling channel in mode `mode` of the working values.
    void MakeFlow(int r, int c, uint8_t mode) {
        // Kind 1 and a mode in slot 0; slot 0 holds the working values that the titles follow.
        CGasChannel& channel = regulators[r].GetGasChannel(static_cast<uint8_t>(c));
        channel.SetKind(1);
        channel.SetMode(0, mode);
    }

    std::vector<ViewRow> Rows() {
        std::vector<ViewRow> rows;
        for (uint8_t i = 0; i < node.GetChildCount(); ++i) {
            CMenu2* row = node.GetChild(i);
            EXPECT_EQ(row->GetClass(), 0);
            EXPECT_EQ(row->IsEditable(), 0);
            EXPECT_EQ(row->HasValue2(), 1);
            // A pair is a row with a first value; a view row keeps only its second code.
            rows.push_back({row->GetTitle(), row->GetNumber(), row->HasValue() ? row->GetParam() : 0, row->GetParam2(),
                            row->HasValue() != 0});
        }
        return rows;
    }

    CMenu2 node;
    CThermostat thermostat;
    CRegulator regulators[3];
};

TEST_F(MenuViewCollectTest, TapShowsAPositionRowOnlyWhenItHasAPosition) {
    MakeFlow(0, 0, 2);
    regulators[0].SetChannelCount(2);  // gas index 1 is the second channel, a pressure channel
    const struct {
        uint8_t virtualType;
        bool position;
    } cases[] = {{TAP_BOARD, true}, {TAP_VIRTUAL, false}, {TAP_MPV_SERIAL, true}, {TAP_MPV_FRAMED, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.virtualType));
        CTap tap;
        tap.SetUniqueNumber(kElementNumber);
        tap.SetVirtualType(c.virtualType);
        tap.SetThermostat(&thermostat);
        tap.SetRegulator(0, &regulators[0]);
        MenuTapViewCollect(&node, tap);
        std::vector<ViewRow> expected = {{"T5", kThermNumber, 502, 501, true}};
        if (c.position) {
            expected.push_back({"T119", kElementNumber, 0, 167, false});
        }
        // A flow channel of a tap is titled with its own text, not by its mode.
        expected.push_back({"T355", GasNumber(0, 0), 692, 691, true});
        // The second channel never went through MakeFlow, so it is titled T354, not by its own
        // text.
        expected.push_back({"T354", GasNumber(0, 1), 692, 691, true});
        EXPECT_EQ(Rows(), expected);
        MenuClearChildren(&node);
    }
}

TEST_F(MenuViewCollectTest, ClapanGasRowIsTitledByTheChannelsWorkingMode) {
    MakeFlow(0, 0, 2);
    // The mode in slot 5 is ignored; the slot 0 mode 2 gives title F2, entry 2 of list 358.
    regulators[0].GetGasChannel(0).SetMode(5, 1);  // the current method's mode does not count here
    CClapan clapan;
    clapan.SetUniqueNumber(kElementNumber);
    clapan.SetRegulator(0, &regulators[0]);
    MenuClapanViewCollect(&node, clapan);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"T119", kElementNumber, 0, 167, false},
                                            {"F2", GasNumber(0, 0), 692, 691, true}}));
}

TEST_F(MenuViewCollectTest, DetectorRowsFollowTheSubtype) {
    const struct {
        uint16_t subtype;
        bool thermostat;
        int gasCount;  // regulators 0..n-1 in slots 0..n-1: gas indexes 0..n-1
        std::vector<ViewRow> rows;
    } cases[] = {
        {DET_HID, false, 0, {{"T50", kElementNumber, 0, 121, false}}},
        {DET_PID, false, 0, {{"T119", kElementNumber, 0, 167, false}, {"T50", kElementNumber, 0, 121, false}}},
        {DET_FID,
         true,
         3,
         {{"T5", kThermNumber, 502, 501, true},
          {"T69", GasNumber(2, 0), 692, 691, true},
          {"T68", GasNumber(1, 0), 692, 691, true},
          {"T70", GasNumber(0, 0), 692, 691, true},
          {"T50", kElementNumber, 0, 121, false}}},
        {DET_FPD, false, 1, {{"T70", GasNumber(0, 0), 692, 691, true}, {"T50", kElementNumber, 0, 121, false}}},
        {DET_TCD,
         false,
         2,
         {{"T71", GasNumber(0, 0), 692, 691, true},
          {"T70", GasNumber(1, 0), 692, 691, true},
          {"T50", kElementNumber, 0, 121, false}}},
        {DET_CCD, false, 2, {{"T70", GasNumber(0, 0), 692, 691, true}, {"T50", kElementNumber, 0, 121, false}}},
        {DET_AAD,
         false,
         3,
         {{"T3541", GasNumber(0, 0), 692, 691, true},
          {"T3542", GasNumber(1, 0), 692, 691, true},
          {"T3543", GasNumber(2, 0), 692, 691, true},
          {"T50", kElementNumber, 0, 121, false}}},
        {DET_ADC, true, 3, {{"T5", kThermNumber, 502, 501, true}, {"T50", kElementNumber, 0, 121, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        CDetector detector;
        // The element's number goes through the CElement base and 999 through the detector's own
        // setter; the rows must bind 7.
        static_cast<CElement&>(detector).SetUniqueNumber(kElementNumber);
        detector.SetUniqueNumber(999);  // the board's number is not what the rows bind
        detector.SetSubType(c.subtype);
        if (c.thermostat) {
            detector.SetThermostat(&thermostat);
        }
        for (int r = 0; r < c.gasCount; ++r) {
            detector.SetRegulator(static_cast<uint8_t>(r), &regulators[r]);
        }
        // Each call logs exactly a RUN line and a FINISH line.
        platform::sim::CaptureConsole console;
        MenuDetectorViewCollect(&node, detector);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(console.Lines(), (std::vector<std::string>{"RUN MenuDetectorViewCollect",
                                                              "FINISH MenuDetectorViewCollect"}));
        MenuClearChildren(&node);
    }
}

TEST_F(MenuViewCollectTest, ZonesShowTheirThermostatAndSomeAGasRow) {
    CVaporizer vaporizer;
    MenuVaporizerViewCollect(&node, vaporizer);
    // With no thermostat a vaporizer gets no rows.
    EXPECT_TRUE(Rows().empty());
    vaporizer.SetThermostat(&thermostat);
    MenuVaporizerViewCollect(&node, vaporizer);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"T5", kThermNumber, 502, 501, true}}));
    MenuClearChildren(&node);

    // Subtype 1 shows only the thermostat; subtypes 3 and 5 add regulator 0's channel, which is
    // not a flow channel, so it reads T354.
    for (uint16_t subtype : {1, 3, 5}) {
        SCOPED_TRACE(subtype);
        CSingleTherm zone;
        zone.SetSubType(subtype);
        zone.SetThermostat(&thermostat);
        zone.SetRegulator(0, &regulators[0]);
        MenuSingleThermViewCollect(&node, zone);
        std::vector<ViewRow> expected = {{"T5", kThermNumber, 502, 501, true}};
        if (subtype != 1) {
            expected.push_back({"T354", GasNumber(0, 0), 692, 691, true});
        }
        EXPECT_EQ(Rows(), expected);
        MenuClearChildren(&node);
    }
}

TEST_F(MenuViewCollectTest, InjectorRowsByColumnType) {
    CInPort inPort;
    CInjector injector;
    injector.SetInPort(&inPort);
    platform::sim::CaptureConsole console;

    // A capillary column without a carrier shows nothing, even with a second gas.
    injector.SetSubType(1);
    inPort.SetRegulator(1, &regulators[1]);
    MenuInjectorViewCollect(&node, injector);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(console.Contains("ERROR"));

    // With a flow carrier in slot 0, subtype 1 gives three pair rows titled by list entries 0..2,
    // the slot 1 gas row, and a view row on the carrier.
    inPort.SetRegulator(0, &regulators[0]);
    MakeFlow(0, 0, 1);
    MenuInjectorViewCollect(&node, injector);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"F0", GasNumber(0, 0), 663, 662, true},
                                            {"F1", GasNumber(0, 0), 664, 667, true},
                                            {"F2", GasNumber(0, 0), 665, 668, true},
                                            {"T51", GasNumber(1, 0), 692, 691, true},
                                            {"T526", GasNumber(0, 0), 0, 661, false}}));
    MenuClearChildren(&node);

    // Subtype 0 keeps only the first carrier row.
    injector.SetSubType(0);
    MenuInjectorViewCollect(&node, injector);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"F0", GasNumber(0, 0), 663, 662, true}}));
    MenuClearChildren(&node);
    // Kind 0 makes the carrier a plain channel, shown as one T354 pair.
    regulators[0].GetGasChannel(0).SetKind(0);
    MenuInjectorViewCollect(&node, injector);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"T354", GasNumber(0, 0), 692, 691, true}}));
    MenuClearChildren(&node);

    // Subtype 2 shows nothing even with a flow carrier.
    injector.SetSubType(2);
    MenuInjectorViewCollect(&node, injector);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(MenuViewCollectTest, GasIndicatorNumbersItsRowsByGasIndex) {
    MakeFlow(2, 0, 2);
    for (uint16_t subtype : {CGasIndicator::kSubTypeIndicator, CGasIndicator::kSubTypePressureRegulator}) {
        SCOPED_TRACE(subtype);
        CGasIndicator indicator;
        indicator.SetSubType(subtype);
        indicator.SetRegulator(0, &regulators[0]);
        indicator.SetRegulator(2, &regulators[2]);
        MenuGasIndicatorViewCollect(&node, indicator);
        // Only the pressure-regulator subtype gives pairs; the indicator subtype gives view rows
        // with the first code 0.
        const bool pair = subtype != CGasIndicator::kSubTypeIndicator;
        // Each title ends with its gas index plus one: slot 0 gives " 1" and slot 2 gives " 3".
        // Slot 2's flow channel in mode 2 is titled F2.
        EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"T354 1", GasNumber(0, 0), pair ? 692 : 0, 691, pair},
                                                {"F2 3", GasNumber(2, 0), pair ? 692 : 0, 691, pair}}));
        MenuClearChildren(&node);
    }
}

TEST_F(MenuViewCollectTest, AccessoriesShowTheirReportedValues) {
    // Every accessory row is bound to the element number.
    const auto pair = [](const char* title, int32_t a, int32_t b) { return ViewRow{title, kElementNumber, a, b, true}; };
    const auto view = [](const char* title, int32_t b) { return ViewRow{title, kElementNumber, 0, b, false}; };

    CALS als;
    als.SetUniqueNumber(kElementNumber);
    MenuALSViewCollect(&node, als);
    EXPECT_TRUE(Rows().empty());
    // The ALS shows rows only after SetMethodControlled.
    als.SetMethodControlled();
    MenuALSViewCollect(&node, als);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{view("T262", 1017), pair("T255", 1010, 1018)}));
    MenuClearChildren(&node);

    CAVS avs;
    avs.SetUniqueNumber(kElementNumber);
    avs.SetModification(1);
    MenuAVSViewCollect(&node, avs);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{pair("T255", 1010, 1018), pair("T273", 1043, 1047),
                                            pair("T274", 1044, 1048)}));
    MenuClearChildren(&node);
    // Modification 2 shows modification 1's three pairs plus two more.
    avs.SetModification(2);
    MenuAVSViewCollect(&node, avs);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{pair("T255", 1010, 1018), pair("T273", 1043, 1047),
                                            pair("T274", 1044, 1048), pair("T355", 1049, 1051),
                                            pair("T354", 1050, 1052)}));
    MenuClearChildren(&node);

    CAGS ags;
    ags.SetUniqueNumber(kElementNumber);
    MenuAGSViewCollect(&node, ags);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{pair("T255", 1010, 1018), pair("T274", 1044, 1048)}));
    MenuClearChildren(&node);

    CConditioner conditioner;
    conditioner.SetUniqueNumber(kElementNumber);
    MenuConditionerViewCollect(&node, conditioner);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{view("T269", 1032)}));
    MenuClearChildren(&node);

    CManualExtDev manual;
    MenuManualExtDevViewCollect(&node, manual);
    EXPECT_TRUE(Rows().empty());
    // The manual device shows a gas row only once a regulator is set in slot 0.
    manual.SetRegulator(0, &regulators[0]);
    MenuManualExtDevViewCollect(&node, manual);
    EXPECT_EQ(Rows(), (std::vector<ViewRow>{{"T354", GasNumber(0, 0), 692, 691, true}}));
}

}  // namespace menu_view_collect_test
