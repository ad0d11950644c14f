// The method submenus of the elements: rows, sub-indexes, titles and where an edited value lands.
#include "ui/MenuMethodCollect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/ManualExtDev.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "ui/MenuCollectRig.h"

// Named, not anonymous: the unity build joins the test sources.
namespace menu_method_collect_test {

using menu_collect_rig::Row;

// Kinds passed to GasRegulator. As the cases below check, a flow channel (kFlowKind) takes
// mode-dependent titles, and on injectors codes 490 plus the mode. A pressure channel
// (kPressureKind) keeps fixed titles and code 469.
constexpr uint8_t kFlowKind = 1;
constexpr uint8_t kPressureKind = 0;

// CollectTest supplies node, panel, chrom and console, plus Rows, Titles, Params and Subs, which
// read back node's children. Each test builds elements into chrom and collects one element's
// method menu under node.
class MenuMethodCollectTest : public menu_collect_rig::CollectTest {
protected:
    // Returns a numbered vaporizer already added to chrom but without a thermostat. Without one it
    // collects no rows, so callers bind a thermostat before collecting.
    CVaporizer* AddNumberedVaporizer() {
        auto* vaporizer = Numbered(model_rig::Make<CVaporizer>(TYPE_VAP));
        chrom.AddVaporizer(vaporizer);
        return vaporizer;
    }
};

// A programme of n points takes 3n-1 rows after its count row, with sub-indexes 0 to 3n-2: two
// rows for the first point and three for each later one. For example, 3 points give 8 rows (subs 0
// to 7), and 12 points are cut to 10, giving 29 rows.
TEST_F(MenuMethodCollectTest, ProgrammeRowsRunOverThreeSubIndexesPerPointAndShowTenPointsAtMost) {
    struct Case {
        uint16_t count;
        std::vector<int32_t> subs;
    };
    // Subs 0 to 28 are the 3*10-1 rows of a ten-point programme, expected for both 10 and 12
    // points.
    std::vector<int32_t> tenPoints;
    for (int32_t sub = 0; sub < 29; ++sub) {
        tenPoints.push_back(sub);
    }
    const Case cases[] = {
        {1, {0, 1}},
        {3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {10, tenPoints},
        {12, tenPoints},
    };
    CVaporizer* vaporizer = AddNumberedVaporizer();
    CThermostat* thermostat = NumberedThermostat(1);
    vaporizer->SetThermostat(thermostat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Only the NEW slot's count changes here; the next test shows that a count held in another
        // slot is not read.
        thermostat->SetIsoThermsCount(METHOD_SLOT_NEW, c.count);
        // Clearing first keeps one case's rows from piling onto the next case's.
        MenuClearChildren(&node);
        MenuVaporizerMethodCollect(&node, METHOD_SLOT_NEW, *vaporizer, panel);
        std::vector<Row> rows = Rows();
        // The extra row is the step count (code 504), which comes ahead of the programme rows.
        ASSERT_EQ(rows.size(), c.subs.size() + 1);
        // The step count comes first, then the programme on one code.
        EXPECT_EQ(rows[0].param, 504);
        EXPECT_EQ(rows[0].title, "T52");
        // Dropping the count row leaves only programme rows, each bound under code 505 to the
        // thermostat's number in the NEW slot.
        rows.erase(rows.begin());
        std::vector<int32_t> subs;
        for (const Row& row : rows) {
            EXPECT_EQ(row.param, 505);
            EXPECT_EQ(row.addrClass, METHOD_SLOT_NEW);
            EXPECT_EQ(row.number, Uid(*thermostat));
            subs.push_back(row.sub);
        }
        EXPECT_EQ(subs, c.subs);
    }
    // After the loop node still holds the last case, 12 points. Each title carries its point
    // number, the third row carries "1/2", and the last row names point 10, not 12.
    EXPECT_EQ(Titles()[1], "T15 1");
    EXPECT_EQ(Titles()[2], "T16 1");
    EXPECT_EQ(Titles()[3], "T356 1/2");
    EXPECT_EQ(Titles().back(), "T16 10");
}

// NEW holds 1 point and CURR holds 2. Collecting for CURR gives 1+5 rows (the count plus 3*2-1),
// and those rows address the CURR slot.
TEST_F(MenuMethodCollectTest, CountsAreReadForTheMenuSlotOnly) {
    CVaporizer* vaporizer = AddNumberedVaporizer();
    CThermostat* thermostat = NumberedThermostat(1);
    vaporizer->SetThermostat(thermostat);
    thermostat->SetIsoThermsCount(METHOD_SLOT_NEW, 1);
    thermostat->SetIsoThermsCount(METHOD_SLOT_CURR, 2);
    MenuVaporizerMethodCollect(&node, METHOD_SLOT_CURR, *vaporizer, panel);
    EXPECT_EQ(node.GetChildCount(), 1 + 5);
    EXPECT_EQ(Rows()[1].addrClass, METHOD_SLOT_CURR);
}

// Each case has two switchings, and each switching lists its time first, with the highest
// sub-index of its block. Board and framed valves give two rows per switching (subs 1,0 then 3,2).
// The serial valve gives three (subs 2,1,0 then 5,4,3), with its middle row titled by the
// switching's number.
TEST_F(MenuMethodCollectTest, SwitchingRowsHaveTheTimeFirstAndASerialValveAddsTheWay) {
    struct Case {
        uint8_t virtualType;
        std::vector<int32_t> subs;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {TAP_BOARD, {1, 0, 3, 2}, {"T141T66", "T205", "T142T66", "T205"}},
        {TAP_MPV_SERIAL, {2, 1, 0, 5, 4, 3}, {"T141T66", "T525 1", "T205", "T142T66", "T525 2", "T205"}},
        {TAP_MPV_FRAMED, {1, 0, 3, 2}, {"T141T66", "T205", "T142T66", "T205"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.virtualType));
        CTap* tap = AddNumberedTap(c.virtualType);
        tap->SetSwitchingsCount(METHOD_SLOT_NEW, 2);
        MenuClearChildren(&node);
        MenuTapMethodCollect(&node, METHOD_SLOT_NEW, *tap, panel);
        std::vector<Row> rows = Rows();
        // Board and framed valves have a prelaunch; the serial valve has none.
        const size_t head = c.virtualType == TAP_MPV_SERIAL ? 1 : 2;
        ASSERT_EQ(rows.size(), head + c.subs.size());
        // The row just before the switchings holds their count, code 165.
        EXPECT_EQ(rows[head - 1].param, 165);
        std::vector<int32_t> subs;
        std::vector<std::string> titles;
        for (size_t i = head; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].param, 134);
            subs.push_back(rows[i].sub);
            titles.push_back(rows[i].title);
        }
        EXPECT_EQ(subs, c.subs);
        EXPECT_EQ(titles, c.titles);
        // This is the row after the first switching's time. It is a choice row for every virtual
        // type here, while the time row itself is a number row.
        const uint8_t positionRow = static_cast<uint8_t>(head + 1);
        EXPECT_EQ(node.GetChild(positionRow)->GetKind(), MENU_KIND_CHOICE);
        EXPECT_EQ(node.GetChild(static_cast<uint8_t>(head))->GetKind(), MENU_KIND_NUMBER);
    }
}

// A virtual tap with a thermostat, a two-channel pressure regulator and a switching count of 2
// collects three rows: one thermostat row, then one row per gas channel. No count or switching
// rows appear.
TEST_F(MenuMethodCollectTest, AVirtualTapShowsOnlyItsThermostatAndGasViews) {
    CTap* tap = AddNumberedTap(TAP_VIRTUAL);
    CThermostat* thermostat = NumberedThermostat(2);
    tap->SetThermostat(thermostat);
    CRegulator* regulator = GasRegulator(kPressureKind, 2);
    tap->SetRegulator(0, regulator);
    tap->SetSwitchingsCount(METHOD_SLOT_NEW, 2);
    MenuTapMethodCollect(&node, METHOD_SLOT_NEW, *tap, panel);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].param, 505);
    EXPECT_EQ(rows[0].number, Uid(*thermostat));
    EXPECT_EQ(rows[0].title, "T4");
    for (int i : {1, 2}) {
        // Gas rows carry address class 0, code 692 and second code 691. Row 1 is bound to channel
        // 0 and row 2 to channel 1.
        EXPECT_EQ(rows[i].addrClass, 0);
        EXPECT_EQ(rows[i].param, 692);
        EXPECT_EQ(node.GetChild(static_cast<uint8_t>(i))->GetParam2(), 691);
        EXPECT_EQ(rows[i].title, "T354");
        EXPECT_EQ(rows[i].number, Uid(regulator->GetGasChannel(static_cast<uint8_t>(i - 1))));
    }
}

// NEW holds mode 0 and CURR holds mode 2. In both the NEW and the CURR menu, the single flow row
// is titled with suffix .2, the CURR mode.
TEST_F(MenuMethodCollectTest, AFlowChannelsTitleFollowsTheCurrentMethodsModeInBothMenus) {
    CTap* tap = AddNumberedTap(TAP_VIRTUAL);
    CRegulator* regulator = GasRegulator(kFlowKind);
    tap->SetRegulator(0, regulator);
    regulator->GetGasChannel(0).SetMode(METHOD_SLOT_NEW, 0);
    regulator->GetGasChannel(0).SetMode(METHOD_SLOT_CURR, 2);
    for (uint8_t slot : {METHOD_SLOT_NEW, METHOD_SLOT_CURR}) {
        MenuClearChildren(&node);
        MenuTapMethodCollect(&node, slot, *tap, panel);
        ASSERT_EQ(node.GetChildCount(), 1);
        EXPECT_EQ(Titles()[0], "T358.2") << static_cast<int>(slot);
    }
}

// With two points, a count row (466) is followed by 3*2-1 programme rows bound to the carrier
// channel. A pressure carrier uses code 469; a flow carrier uses 490 plus the CURR mode, so mode 2
// gives 492. The title suffix follows the mode only for column type 1; column type 0 keeps .0 even
// at mode 1.
TEST_F(MenuMethodCollectTest, InjectorProgrammeCodeAndTitlesFollowColumnChannelAndMode) {
    struct Case {
        uint16_t columnType;
        uint8_t kind;
        uint8_t mode;  // of the current method
        int32_t code;
        const char* countTitle;
        const char* valueTitle;
    };
    const Case cases[] = {
        {0, kPressureKind, 0, 469, "T129 T364", "T369 1"},
        {0, kFlowKind, 0, 490, "T129 T368.0", "T373.0 1"},
        {0, kFlowKind, 1, 491, "T129 T368.0", "T373.0 1"},
        {1, kFlowKind, 0, 490, "T129 T368.0", "T373.0 1"},
        {1, kFlowKind, 1, 491, "T129 T368.1", "T373.1 1"},
        {1, kFlowKind, 2, 492, "T129 T368.2", "T373.2 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columnType << "/" << int{c.kind} << "/" << int{c.mode});
        CRegulator* regulator = GasRegulator(c.kind);
        CGasChannel& carrier = regulator->GetGasChannel(0);
        carrier.SetMode(METHOD_SLOT_CURR, c.mode);
        // Points are counted in NEW while the mode is set in CURR, so the mode comes from the
        // current method even when NEW is collected.
        carrier.SetProgramPointCount(METHOD_SLOT_NEW, 2);
        CInjector* injector = AddNumberedInjector(c.columnType, regulator);
        MenuClearChildren(&node);
        MenuInjectorMethodCollect(&node, METHOD_SLOT_NEW, *injector, panel);
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 1u + 5u);
        EXPECT_EQ(rows[0].param, 466);
        EXPECT_EQ(rows[0].title, c.countTitle);
        EXPECT_EQ(rows[1].title, c.valueTitle);
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].param, c.code);
            EXPECT_EQ(rows[i].number, Uid(carrier));
        }
    }
}

// Channel 0 keeps one point and channel 1 gets two in CURR. Channel 1's programme follows with its
// own count row, and its subs restart at 0. Column type 1 uses other titles than type 0 and ends
// with one extra row, code 261, bound to the injector.
TEST_F(MenuMethodCollectTest, TheSecondCarrierProgrammeStartsItsSubIndexesAgain) {
    struct Case {
        uint16_t columnType;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {0, {"T129 T130", "T3692 1", "T162 1", "T3562 1/2", "T3692 2", "T162 2"}},
        {1, {"T129 T130", "T132 1", "T16 1", "T356 1/2", "T132 2", "T16 2", "T203"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columnType);
        CRegulator* regulator = GasRegulator(kPressureKind, 2);
        regulator->GetGasChannel(1).SetProgramPointCount(METHOD_SLOT_CURR, 2);
        CInjector* injector = AddNumberedInjector(c.columnType, regulator);
        MenuClearChildren(&node);
        MenuInjectorMethodCollect(&node, METHOD_SLOT_CURR, *injector, panel);
        std::vector<Row> rows = Rows();
        // The carrier's count and its one point come first.
        ASSERT_EQ(rows.size(), 3 + c.titles.size());
        // Skipping channel 0's three rows (its count plus 3*1-1) leaves channel 1's count row, its
        // programme rows and any column-specific row.
        rows.erase(rows.begin(), rows.begin() + 3);
        std::vector<std::string> titles;
        for (const Row& row : rows) {
            titles.push_back(row.title);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(rows[1].sub, 0);
        EXPECT_EQ(rows[1].param, 469);
        EXPECT_EQ(rows[1].number, Uid(regulator->GetGasChannel(1)));
        if (c.columnType == 1) {
            EXPECT_EQ(rows.back().param, 261);
            EXPECT_EQ(rows.back().number, Uid(*injector));
        }
    }
}

// Each subtype gets a thermostat row titled "T4", then its own selection of rows over a
// three-channel pressure regulator: three for FID and FPD, one for ECD and CCD, two for TCD, and
// none for HID.
TEST_F(MenuMethodCollectTest, DetectorGasRowsBySubtype) {
    struct Case {
        uint16_t subtype;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {DET_FID, {"T4", "T70", "T69", "T68"}},
        {DET_FPD, {"T4", "T70", "T69", "T68"}},
        {DET_ECD, {"T4", "T70"}},
        {DET_CCD, {"T4", "T70"}},
        {DET_TCD, {"T4", "T71", "T70"}},
        {DET_AAD, {"T4", "T3541", "T3542", "T3543"}},
        {DET_HID, {"T4"}},
        {DET_PID, {"T4", "T70", "T13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        // A fresh detector is made per case and added to chrom alongside the earlier ones; only
        // node is cleared.
        auto* detector = Numbered(model_rig::Make<CDetector>(TYPE_DET, c.subtype));
        chrom.AddDetector(detector);
        detector->SetThermostat(NumberedThermostat(3));
        detector->SetRegulator(0, GasRegulator(kPressureKind, 3));
        MenuClearChildren(&node);
        MenuDetectorMethodCollect(&node, METHOD_SLOT_NEW, *detector, panel);
        EXPECT_EQ(Titles(), c.titles);
    }
}

// This CPID has one CURR switching and no thermostat. Its gas row (469) comes first, then the
// switching count (165) bound to the detector itself, then the switching's two rows with sub 1
// first, as on taps.
TEST_F(MenuMethodCollectTest, APidsLampProgrammeFollowsItsGasRow) {
    auto* pid = Numbered(model_rig::Make<CPID>(TYPE_DET, DET_PID));
    chrom.AddDetector(pid);
    pid->SetRegulator(0, GasRegulator(kPressureKind));
    pid->SetSwitchingsCount(METHOD_SLOT_CURR, 1);
    MenuDetectorMethodCollect(&node, METHOD_SLOT_CURR, *pid, panel);
    EXPECT_EQ(Params(), (std::vector<int32_t>{469, 165, 134, 134}));
    EXPECT_EQ(Subs(), (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_EQ(Rows()[1].number, Uid(*pid));
}

// With only channel 0 present, FID keeps just "T70" of its three gas rows, and there is no
// thermostat row since none is bound.
TEST_F(MenuMethodCollectTest, ADetectorLeavesOutTheRowsOfMissingGasChannels) {
    auto* detector = Numbered(model_rig::Make<CDetector>(TYPE_DET, DET_FID));
    chrom.AddDetector(detector);
    detector->SetRegulator(0, GasRegulator(kPressureKind, 1));
    MenuDetectorMethodCollect(&node, METHOD_SLOT_NEW, *detector, panel);
    EXPECT_EQ(Titles(), std::vector<std::string>{"T70"});
}

// A clapan with one switching collects a 191 row, the count, two switching rows and a gas row. For
// a flow channel the gas row is bound to the clapan itself and titled with the mode suffix; for a
// pressure channel it is bound straight to the channel.
TEST_F(MenuMethodCollectTest, AGasRowGoesThroughItsOwnerOnlyForAFlowChannel) {
    for (uint8_t kind : {kFlowKind, kPressureKind}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto* clapan = Numbered(model_rig::Make<CClapan>(TYPE_CLAPAN));
        chrom.AddClapan(clapan);
        CRegulator* regulator = GasRegulator(kind);
        clapan->SetRegulator(0, regulator);
        clapan->SetSwitchingsCount(METHOD_SLOT_NEW, 1);
        MenuClearChildren(&node);
        MenuClapanMethodCollect(&node, METHOD_SLOT_NEW, *clapan, panel);
        EXPECT_EQ(Params(), (std::vector<int32_t>{191, 165, 134, 134, 469}));
        const Row gasRow = Rows().back();
        const CElement& bound = kind == kFlowKind ? static_cast<const CElement&>(*clapan)
                                                  : static_cast<const CElement&>(regulator->GetGasChannel(0));
        EXPECT_EQ(gasRow.number, Uid(bound));
        EXPECT_EQ(gasRow.title, kind == kFlowKind ? "T358.0" : "T354");
    }
}

// Subtype 1 has no gas row; subtypes 3 and 5 add one after the programme. With two points, rows 1
// to 5 hold subs 0 to 4, and the signed rows, 1 and 4, are the first row of each point.
TEST_F(MenuMethodCollectTest, SingleThermostatValuesAreSignedAndGasFedZonesAddTheGasRow) {
    struct Case {
        uint16_t subtype;
        bool gasRow;
    };
    for (const Case& c : {Case{1, false}, Case{3, true}, Case{5, true}}) {
        SCOPED_TRACE(c.subtype);
        auto* single = Numbered(model_rig::Make<CSingleTherm>(TYPE_ST, c.subtype));
        chrom.AddSingleTherm(single);
        CThermostat* thermostat = NumberedThermostat(4);
        single->SetThermostat(thermostat);
        thermostat->SetIsoThermsCount(METHOD_SLOT_NEW, 2);
        single->SetRegulator(0, GasRegulator(kPressureKind));
        MenuClearChildren(&node);
        MenuSingleThermMethodCollect(&node, METHOD_SLOT_NEW, *single, panel);
        ASSERT_EQ(node.GetChildCount(), 1 + 5 + (c.gasRow ? 1 : 0));
        // Values may be below zero; times and rates not.
        for (uint8_t i = 1; i <= 5; ++i) {
            const bool expectSigned = i == 1 || i == 4;
            EXPECT_EQ(node.GetChild(i)->IsSigned(), expectSigned ? 1 : 0) << int{i};
        }
        // The last code is the gas row's 469 where one is added, and otherwise the last programme
        // row's 505.
        EXPECT_EQ(Params().back(), c.gasRow ? 469 : 505);
    }
}

// One point gives the count row (466) and two programme rows (469) for both kinds. Only the first
// programme title differs, with a flow channel showing suffix .1 from its CURR mode.
TEST_F(MenuMethodCollectTest, GasIndicatorProgrammeTitles) {
    struct Case {
        uint8_t kind;
        const char* value;
    };
    for (const Case& c : {Case{kFlowKind, "T358.1"}, Case{kPressureKind, "T369 1"}}) {
        auto* indicator = Numbered(model_rig::Make<CGasIndicator>(TYPE_GI, 1));
        chrom.AddGasIndicator(indicator);
        CRegulator* regulator = GasRegulator(c.kind);
        regulator->GetGasChannel(0).SetMode(METHOD_SLOT_CURR, 1);
        regulator->GetGasChannel(0).SetProgramPointCount(METHOD_SLOT_NEW, 1);
        indicator->SetRegulator(0, regulator);
        MenuClearChildren(&node);
        MenuGasIndicatorMethodCollect(&node, METHOD_SLOT_NEW, *indicator, panel);
        EXPECT_EQ(Titles(), (std::vector<std::string>{"T129", c.value, "T16 1"}));
        EXPECT_EQ(Params(), (std::vector<int32_t>{466, 469, 469}));
    }
}

// node is never cleared in this test, so each zero count shows that the calls added nothing. The
// cases are a vaporizer without a thermostat, a liquid sampler not set method-controlled, a gas
// indicator without a regulator, and a manual device.
TEST_F(MenuMethodCollectTest, ElementsWithoutTheirPartsGetNoRows) {
    CVaporizer* vaporizer = AddNumberedVaporizer();
    MenuVaporizerMethodCollect(&node, METHOD_SLOT_NEW, *vaporizer, panel);
    EXPECT_EQ(node.GetChildCount(), 0);

    CALS sampler;
    MenuALSMethodCollect(&node, METHOD_SLOT_NEW, sampler, panel);
    EXPECT_EQ(node.GetChildCount(), 0);

    auto* indicator = Numbered(model_rig::Make<CGasIndicator>(TYPE_GI, 1));
    chrom.AddGasIndicator(indicator);
    MenuGasIndicatorMethodCollect(&node, METHOD_SLOT_NEW, *indicator, panel);
    CManualExtDev manual;
    MenuManualExtDevMethodCollect(&node, METHOD_SLOT_NEW, manual, panel);
    EXPECT_EQ(node.GetChildCount(), 0);
}

// A method-controlled liquid sampler gives codes 1002 to 1016, fifteen rows. A headspace sampler
// gives five, and modification 2 adds 1049 and 1050. A gas sampler gives four.
TEST_F(MenuMethodCollectTest, AccessoryRowsBindTheDevice) {
    CALS liquid;
    liquid.SetMethodControlled();
    CAVS headspace;
    CAVS headspaceWithPressures;
    headspaceWithPressures.SetModification(2);
    CAGS gas;
    struct Case {
        const char* name;
        std::function<void()> build;
        std::vector<int32_t> codes;
    };
    std::vector<int32_t> liquidCodes;
    for (int32_t code = 1002; code <= 1016; ++code) {
        liquidCodes.push_back(code);
    }
    const Case cases[] = {
        {"liquid", [&] { MenuALSMethodCollect(&node, METHOD_SLOT_NEW, liquid, panel); }, liquidCodes},
        {"headspace", [&] { MenuAVSMethodCollect(&node, METHOD_SLOT_NEW, headspace, panel); },
         {1010, 1043, 1044, 89, 1046}},
        {"headspace 2", [&] { MenuAVSMethodCollect(&node, METHOD_SLOT_NEW, headspaceWithPressures, panel); },
         {1010, 1043, 1044, 89, 1046, 1049, 1050}},
        {"gas", [&] { MenuAGSMethodCollect(&node, METHOD_SLOT_NEW, gas, panel); }, {1010, 1044, 203, 1046}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuClearChildren(&node);
        c.build();
        EXPECT_EQ(Params(), c.codes);
    }
    // Titles are checked only for the last case, the gas sampler, whose rows are still on node.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T255", "T274", "T284", "T276"}));
}

// An edit made through a row's class, number, code and sub reaches the thermostat's first isotherm
// in the slot the menu was built for, and it reads back the same. NEW keeps 123 after the CURR
// edit, and WORK is never touched.
TEST_F(MenuMethodCollectTest, AnEditedValueLandsInTheMenusMethodSlot) {
    CTap* tap = AddNumberedTap(TAP_BOARD);
    CThermostat* thermostat = NumberedThermostat(5);
    tap->SetThermostat(thermostat);
    // This is read before any edit so that the last check can show WORK unchanged.
    const float working = thermostat->GetIsoTherm(METHOD_SLOT_WORK, 0).GetValue();
    struct Case {
        uint8_t slot;
        const char* text;
    };
    for (const Case& c : {Case{METHOD_SLOT_NEW, "123"}, Case{METHOD_SLOT_CURR, "77"}}) {
        SCOPED_TRACE(static_cast<int>(c.slot));
        MenuClearChildren(&node);
        MenuTapMethodCollect(&node, c.slot, *tap, panel);
        CMenu2* row = node.GetChild(0);
        ASSERT_EQ(row->GetParam(), 505);
        // As Enter stores an edited row: its text through the row's binding.
        SetParametr(panel, static_cast<uint32_t>(row->GetClass()), static_cast<uint32_t>(row->GetNumber()),
                          static_cast<uint32_t>(row->GetParam()), static_cast<uint32_t>(row->GetSub()),
                          ParamValue::Text(c.text), kSourceUnit);
        // The written text lands in the first isotherm of the collected slot, not in any other
        // slot.
        EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(c.slot, 0).GetValue(), std::stof(c.text));
        std::string shown;
        GetParametr(panel, static_cast<uint32_t>(row->GetClass()), static_cast<uint32_t>(row->GetNumber()),
                          static_cast<uint32_t>(row->GetParam()), static_cast<uint32_t>(row->GetSub()), shown,
                          kSourceUnit);
        EXPECT_FLOAT_EQ(std::stof(shown), std::stof(c.text));
    }
    EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_NEW, 0).GetValue(), 123.0f);
    EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_WORK, 0).GetValue(), working);
}

// 200 switchings would need 402 rows, but node stops at CMenu2::kMaxEntries children. Rows 0 and 1
// are the prelaunch and the count, and switching k takes rows 2k and 2k+1 with subs 2k-1 and 2k-2.
// So row 254, the last, is switching 127's time with sub 253.
TEST_F(MenuMethodCollectTest, SwitchingsBeyondANodesRoomAreLeftOutWithOneLine) {
    CTap* tap = AddNumberedTap(TAP_BOARD);
    tap->SetSwitchingsCount(METHOD_SLOT_NEW, 200);
    console.Clear();
    MenuTapMethodCollect(&node, METHOD_SLOT_NEW, *tap, panel);
    EXPECT_EQ(node.GetChildCount(), CMenu2::kMaxEntries);
    // Prelaunch and count, then switchings in order: the last row made is the time of the 127th.
    EXPECT_EQ(node.GetChild(254)->GetSub(), 253);
    // The dropped rows are reported once, not once per row: exactly one console line mentions
    // "full".
    int lines = 0;
    for (const std::string& line : console.Lines()) {
        lines += line.find("full") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
}

}  // namespace menu_method_collect_test
