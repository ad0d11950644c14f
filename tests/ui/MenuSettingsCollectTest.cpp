// The settings submenus of the elements: which rows each gets, their titles and bindings, and writes that
// read back from the model.
#include "ui/MenuSettingsCollect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "accessories/Conditioner.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "regulation/Detector.h"
#include "ui/MenuCollectRig.h"

// Named, not anonymous: the unity build joins the test sources.
namespace menu_settings_collect_test {

using menu_collect_rig::Row;

// Kinds passed to the rig's GasRegulator; the kind changes the titles of the gas value rows, for
// example T360 with kind 1 against T359 with kind 0.
constexpr uint8_t kFlowKind = 1;
constexpr uint8_t kPressureKind = 0;
// Param codes of the next and back rows that close every settings list.
constexpr int32_t kNavNextCode = 1;
constexpr int32_t kNavPrevCode = 2;

class MenuSettingsCollectTest : public menu_collect_rig::CollectTest {
protected:
    // Adds a numbered detector of `subtype`. With channels > 0 it gets a pressure-kind regulator
    // with that many gas channels in slot 0; with 0 it gets none.
    CDetector* AddNumberedDetector(uint16_t subtype, uint8_t channels) {
        auto* detector = Numbered(model_rig::Make<CDetector>(TYPE_DET, subtype));
        chrom.AddDetector(detector);
        if (channels > 0) {
            detector->SetRegulator(0, GasRegulator(kPressureKind, channels));
        }
        return detector;
    }
    // True if any child of the node carries `param`, in any position.
    bool HasParam(int32_t param) {
        const std::vector<int32_t> params = Params();
        return std::find(params.begin(), params.end(), param) != params.end();
    }
    // The closing rows end every settings node.
    void ExpectClosingRows(CMenu2& parent) {
        ASSERT_GE(parent.GetChildCount(), 2);
        // Next is second to last and back is last; the sum of their HasValue results must be 0, so
        // neither carries a value.
        CMenu2* next = parent.GetChild(static_cast<uint8_t>(parent.GetChildCount() - 2));
        CMenu2* back = parent.GetChild(static_cast<uint8_t>(parent.GetChildCount() - 1));
        EXPECT_EQ(next->GetClass(), TYPE_NULL);
        EXPECT_EQ(next->GetParam(), kNavNextCode);
        EXPECT_STREQ(next->GetTitle(), "T35");
        EXPECT_EQ(back->GetClass(), TYPE_NULL);
        EXPECT_EQ(back->GetParam(), kNavPrevCode);
        EXPECT_STREQ(back->GetTitle(), "T29");
        EXPECT_EQ(next->HasValue() + back->HasValue(), 0);
    }
};

// A board tap with nothing attached yields four choice rows, all bound to the work method slot and
// the tap's number, then next and back.
TEST_F(MenuSettingsCollectTest, ABareBoardTapGetsItsChoicesAndTheClosingRows) {
    CTap* tap = AddNumberedTap(TAP_BOARD);
    MenuTapSettingsCollect(&node, 0, *tap, panel);
    EXPECT_EQ(Params(), (std::vector<int32_t>{122, 123, 166, 194, kNavNextCode, kNavPrevCode}));
    ExpectClosingRows(node);
    for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(node.GetChild(i)->GetKind(), MENU_KIND_CHOICE);
        EXPECT_EQ(node.GetChild(i)->GetClass(), METHOD_SLOT_WORK);
        EXPECT_EQ(node.GetChild(i)->GetNumber(), Uid(*tap));
    }
}

// Params and titles line up one to one. 139/140 read T118 1 and T118 2, and 503 (T81) binds the
// thermostat. Then each regulator's 457/460 pair binds its channel 0: the flow one reads
// T360/T505, the pressure one T359/T504. 194 (T503) comes last before next and back.
TEST_F(MenuSettingsCollectTest, AFullTapHasRegulatorThermostatAndGasRows) {
    panel.Status().SetGasModulePresent();
    CTap* tap = AddNumberedTap(TAP_VIRTUAL);
    CThermostat* thermostat = NumberedThermostat(1);
    tap->SetThermostat(thermostat);
    CRegulator* flow = GasRegulator(kFlowKind);
    CRegulator* pressure = GasRegulator(kPressureKind);
    tap->SetRegulator(0, flow);
    tap->SetRegulator(1, pressure);
    MenuTapSettingsCollect(&node, 0, *tap, panel);
    EXPECT_EQ(Params(), (std::vector<int32_t>{122, 123, 139, 140, 503, 137, 181, 457, 460, 457, 460, 194,
                                              kNavNextCode, kNavPrevCode}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T3", "T33", "T118 1", "T118 2", "T81", "T116 1", "T116 2", "T360",
                                                  "T505", "T359", "T504", "T503", "T35", "T29"}));
    const std::vector<Row> rows = Rows();
    EXPECT_EQ(rows[4].number, Uid(*thermostat));
    EXPECT_EQ(rows[7].number, Uid(flow->GetGasChannel(0)));
    EXPECT_EQ(rows[10].number, Uid(pressure->GetGasChannel(0)));
}

TEST_F(MenuSettingsCollectTest, OnlyAFramedValveEndsWithTheNewIdCommand) {
    for (uint8_t virtualType : {TAP_MPV_FRAMED, TAP_MPV_SERIAL}) {
        SCOPED_TRACE(static_cast<int>(virtualType));
        // Each pass adds a new tap and clears the node, so only that valve's rows are read.
        CTap* valve = AddNumberedTap(virtualType);
        MenuClearChildren(&node);
        MenuTapSettingsCollect(&node, 0, *valve, panel);
        ExpectClosingRows(node);
        // The row just before next and back.
        CMenu2* last = node.GetChild(static_cast<uint8_t>(node.GetChildCount() - 3));
        // Only the framed valve has the 367 command there: a choice that is not a submenu and
        // shows its alt title, both T419. The serial valve has 194 there.
        if (virtualType == TAP_MPV_FRAMED) {
            EXPECT_EQ(last->GetParam(), 367);
            EXPECT_STREQ(last->GetTitle(), "T419");
            EXPECT_STREQ(last->GetAltTitle(), "T419");
            EXPECT_EQ(last->GetUseAltTitle(), 1);
            EXPECT_EQ(last->IsCommand(), 1);
            EXPECT_EQ(last->IsSubmenu(), 0);
            EXPECT_EQ(last->GetKind(), MENU_KIND_CHOICE);
        } else {
            EXPECT_EQ(last->GetParam(), 194);
        }
    }
}

// With first argument 0 the injector gets the short row list, and its 457 row binds the
// regulator's channel 0; the titles of 457, 474 and 460 change with the regulator kind.
TEST_F(MenuSettingsCollectTest, APackedInjectorTitlesItsGasValuesByTheCarriersControl) {
    struct Case {
        uint8_t kind;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {kFlowKind, {"T360", "T482", "T505"}},
        {kPressureKind, {"T359", "T570", "T504"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CRegulator* regulator = GasRegulator(c.kind);
        CInjector* injector = AddNumberedInjector(0, regulator);
        MenuClearChildren(&node);
        MenuInjectorSettingsCollect(&node, 0, *injector, panel);
        EXPECT_EQ(Params(), (std::vector<int32_t>{122, 264, 137, 457, 474, 460, kNavNextCode, kNavPrevCode}));
        const std::vector<std::string> titles = Titles();
        EXPECT_EQ(std::vector<std::string>(titles.begin() + 3, titles.begin() + 6), c.titles);
        EXPECT_EQ(Rows()[3].number, Uid(regulator->GetGasChannel(0)));
    }
}

// Every outlet gets the rows 472 to 262; only outlets 2 and 3 add 263. Channel 0's work-slot mode
// is set to 1, and the 457 and 474 titles, fourth and third from last, carry it as ".1".
TEST_F(MenuSettingsCollectTest, ACapillaryInjectorShowsTheOutletPressureOnlyForOutlets2And3) {
    for (uint8_t outlet : {0, 1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(outlet));
        CRegulator* regulator = GasRegulator(kFlowKind);
        regulator->GetGasChannel(0).SetMode(METHOD_SLOT_WORK, 1);
        CInjector* injector = AddNumberedInjector(1, regulator);
        injector->SetColumnOut(outlet);
        MenuClearChildren(&node);
        MenuInjectorSettingsCollect(&node, 0, *injector, panel);
        std::vector<int32_t> expected = {122, 264, 137, 472, 254, 255, 265, 266, 262};
        if (outlet == 2 || outlet == 3) {
            expected.push_back(263);
        }
        for (int32_t code : {457, 474, kNavNextCode, kNavPrevCode}) {
            expected.push_back(code);
        }
        EXPECT_EQ(Params(), expected);
        const std::vector<std::string> titles = Titles();
        // The carrier's values are titled by its working mode.
        EXPECT_EQ(titles[titles.size() - 4], "T363.1");
        EXPECT_EQ(titles[titles.size() - 3], "T485.1");
    }
}

// With no board there is nothing between the second row and 137. A functional regulator brings 160
// when the old-board flag is 0. The gas module brings 139, 140 and 260 when there is no functional
// regulator or the flag is 1.
TEST_F(MenuSettingsCollectTest, InjectorRegulatorRowsFollowTheBoardsAndTheOldGasBoard) {
    struct Case {
        bool gm;
        bool fr;
        uint8_t old;
        std::vector<int32_t> rows;  // between the column type and the gas type
    };
    const Case cases[] = {
        {false, false, 0, {}},
        {false, true, 0, {160}},
        {true, true, 0, {160}},
        {true, true, 1, {139, 140, 260}},
        {true, false, 0, {139, 140, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gm << c.fr << int{c.old});
        // A fresh panel per case holds only that case's board flags, wired to the shared model.
        CPanel boards;
        boards.Wiring().chrom = &chrom;
        if (c.gm) {
            boards.Status().SetGasModulePresent();
        }
        if (c.fr) {
            boards.Status().SetFuncRegulatorPresent();
        }
        CInjector* injector = AddNumberedInjector(1, GasRegulator(kFlowKind));
        injector->SetUseOldGasBoard(c.old);
        MenuClearChildren(&node);
        MenuInjectorSettingsCollect(&node, 0, *injector, boards);
        std::vector<int32_t> params = Params();
        ASSERT_GE(params.size(), 3u);
        EXPECT_EQ(std::vector<int32_t>(params.begin() + 2, params.begin() + 2 + static_cast<long>(c.rows.size())),
                  c.rows);
        // Checking 137 right after them proves no extra rows slipped in.
        EXPECT_EQ(params[2 + c.rows.size()], 137);
        // Only a capillary injector under both boards offers the old gas board.
        EXPECT_EQ(HasParam(175), c.gm && c.fr);
    }
}

// An FID with three channels and a thermostat gives this order. Turning UseDAC on adds 179 and
// 180, which the first list lacks.
TEST_F(MenuSettingsCollectTest, AFlameDetectorsRowsInOrder) {
    CDetector* detector = AddNumberedDetector(DET_FID, 3);
    detector->SetThermostat(NumberedThermostat(2));
    MenuDetectorSettingsCollect(&node, 0, *detector, panel);
    EXPECT_EQ(Params(), (std::vector<int32_t>{122, 123, 135, 503, 137, 124, 125, 457, 460, 457, 460, 457, 146, 154,
                                              173, 178, 185, kNavNextCode, kNavPrevCode}));
    detector->SetUseDAC(1);
    MenuClearChildren(&node);
    MenuDetectorSettingsCollect(&node, 0, *detector, panel);
    EXPECT_TRUE(HasParam(179));
    EXPECT_TRUE(HasParam(180));
}

// Detectors here have no regulator. FID follows the injector's board rule (160 under a functional
// regulator unless old is 1). NPD and FPD put 141 between 139 and 140, while AAD puts it after
// them. PID gets only 139 and TCD 139 and 140. ECD and HID get none whatever the boards.
TEST_F(MenuSettingsCollectTest, DetectorRegulatorRowsBySubtypeAndBoards) {
    struct Case {
        uint16_t subtype;
        bool gm;
        bool fr;
        uint8_t old;
        std::vector<int32_t> rows;  // between the thermostat choice and the frequency
    };
    const Case cases[] = {
        {DET_FID, false, false, 0, {}},
        {DET_FID, false, true, 0, {160}},
        {DET_FID, true, true, 0, {160}},
        {DET_NPD, true, true, 1, {139, 141, 140}},
        {DET_FPD, true, false, 0, {139, 141, 140}},
        {DET_PID, true, false, 0, {139}},
        {DET_ECD, false, true, 0, {}},
        {DET_TCD, true, false, 0, {139, 140}},
        {DET_AAD, true, false, 0, {139, 140, 141}},
        {DET_HID, true, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.subtype << "/" << c.gm << c.fr << int{c.old});
        CPanel boards;
        boards.Wiring().chrom = &chrom;
        if (c.gm) {
            boards.Status().SetGasModulePresent();
        }
        if (c.fr) {
            boards.Status().SetFuncRegulatorPresent();
        }
        CDetector* detector = AddNumberedDetector(c.subtype, 0);
        detector->SetUseOldGasBoard(c.old);
        MenuClearChildren(&node);
        MenuDetectorSettingsCollect(&node, 0, *detector, boards);
        const std::vector<int32_t> params = Params();
        std::vector<int32_t> rows(params.begin() + 2, params.begin() + 2 + static_cast<long>(c.rows.size()));
        EXPECT_EQ(rows, c.rows);
        // 135 must follow directly, so no extra rows slipped in.
        EXPECT_EQ(params[2 + c.rows.size()], 135);
    }
}

// The fixture panel has no board flags, so nothing sits between 123 and 135 and only the subtype
// rows vary. A two-channel TCD adds 181 after 137; AAD and ADC add nothing.
TEST_F(MenuSettingsCollectTest, DetectorRowsBySubtype) {
    struct Case {
        uint16_t subtype;
        uint8_t channels;
        std::vector<int32_t> rows;  // after the frequency, before the common tail
    };
    const Case cases[] = {
        {DET_TCD, 1, {137, 128, 129, 130, 131, 457, 176}},
        {DET_TCD, 2, {137, 181, 128, 129, 130, 131, 457, 176}},
        {DET_FPD, 1, {126, 127, 137, 124, 457, 146, 154}},
        {DET_PID, 1, {137, 457, 166}},
        {DET_ECD, 1, {137, 133, 457}},
        {DET_HID, 0, {182}},
        {DET_CCD, 1, {137, 128, 129, 132, 457, 176}},
        {DET_AAD, 3, {}},
        {DET_ADC, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.subtype << "/" << int{c.channels});
        CDetector* detector = AddNumberedDetector(c.subtype, c.channels);
        MenuClearChildren(&node);
        MenuDetectorSettingsCollect(&node, 0, *detector, panel);
        std::vector<int32_t> expected = {122, 123, 135};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        for (int32_t code : {173, 178, 185, kNavNextCode, kNavPrevCode}) {
            expected.push_back(code);
        }
        EXPECT_EQ(Params(), expected);
    }
}

// A PID binds its 457 row to the detector itself, an ECD to its gas channel 0; both rows read
// T110.
TEST_F(MenuSettingsCollectTest, APidPassesItsGasValueThroughItselfAnEcdBindsTheChannel) {
    for (uint16_t subtype : {DET_PID, DET_ECD}) {
        CDetector* detector = AddNumberedDetector(subtype, 1);
        MenuClearChildren(&node);
        MenuDetectorSettingsCollect(&node, 0, *detector, panel);
        for (const Row& row : Rows()) {
            if (row.param == 457) {
                const CElement& bound = subtype == DET_PID ? static_cast<const CElement&>(*detector)
                                                           : static_cast<const CElement&>(
                                                                 *detector->GetGasChannel(0));
                EXPECT_EQ(row.number, Uid(bound)) << subtype;
                EXPECT_EQ(row.title, "T110");
            }
        }
    }
}

// These elements live on the stack and are not added to the model; only the first two get numbers.
// The pressure-regulator subtype adds 122 before the indicator's 139 and 422. Each case rebuilds
// the node, so the titles checked at the end are the conditioner's.
TEST_F(MenuSettingsCollectTest, SmallElements) {
    CVaporizer vaporizer;
    vaporizer.SetUniqueNumber(nextNumber++);
    CGasIndicator indicator;
    indicator.SetUniqueNumber(nextNumber++);
    CGasIndicator regulatorIndicator;
    regulatorIndicator.SetSubType(CGasIndicator::kSubTypePressureRegulator);
    CConditioner conditioner;
    conditioner.SetSubType(EXT_DEV_CND);
    struct Case {
        const char* name;
        std::function<void()> build;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {"vaporizer", [&] { MenuVaporizerSettingsCollect(&node, 0, vaporizer, panel); }, {122}},
        {"indicator", [&] { MenuGasIndicatorSettingsCollect(&node, 0, indicator, panel); }, {139, 422}},
        {"pressure regulator", [&] { MenuGasIndicatorSettingsCollect(&node, 0, regulatorIndicator, panel); },
         {122, 139, 422}},
        {"conditioner", [&] { MenuExtDevSettingsCollect(&node, 0, conditioner, panel); }, {122, 641, 1037}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuClearChildren(&node);
        c.build();
        std::vector<int32_t> expected = c.rows;
        expected.push_back(kNavNextCode);
        expected.push_back(kNavPrevCode);
        EXPECT_EQ(Params(), expected);
    }
    // The conditioner's rows 122, 641 and 1037 read T3, T270 and T543.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"T3", "T270", "T543", "T35", "T29"}));
}

// Both the 503 and 618 rows bind the thermostat's number, not the vaporizer's; without a
// thermostat only 122 appears, as in SmallElements.
TEST_F(MenuSettingsCollectTest, AVaporizersThermostatRowsBindTheThermostat) {
    auto* vaporizer = Numbered(model_rig::Make<CVaporizer>(TYPE_VAP));
    chrom.AddVaporizer(vaporizer);
    CThermostat* thermostat = NumberedThermostat(3);
    vaporizer->SetThermostat(thermostat);
    MenuVaporizerSettingsCollect(&node, 0, *vaporizer, panel);
    EXPECT_EQ(Params(), (std::vector<int32_t>{122, 503, 618, kNavNextCode, kNavPrevCode}));
    EXPECT_EQ(Rows()[1].number, Uid(*thermostat));
    EXPECT_EQ(Rows()[2].number, Uid(*thermostat));
}

// Unlike the other collectors, the door's adds one submenu titled by the door's name, with class 0
// and the door's number, and fills it at once: rows 401 to 404, then next and back.
TEST_F(MenuSettingsCollectTest, ADoorsNodeIsMadeAndFilledAtOnceAndItsWritesReadBack) {
    auto* door = Numbered(model_rig::Make<CDoor>(TYPE_DOOR));
    door->SetName("Door 1");
    chrom.AddDoor(door);
    MenuDoorSettingsCollect(&node, 0, *door, panel);
    ASSERT_EQ(node.GetChildCount(), 1);
    CMenu2* doorNode = node.GetChild(0);
    EXPECT_STREQ(doorNode->GetTitle(), "Door 1");
    EXPECT_EQ(doorNode->IsSubmenu(), 1);
    EXPECT_EQ(doorNode->GetClass(), 0);
    EXPECT_EQ(doorNode->GetNumber(), Uid(*door));
    std::vector<int32_t> params;
    for (uint8_t i = 0; i < doorNode->GetChildCount(); ++i) {
        params.push_back(doorNode->GetChild(i)->GetParam());
    }
    EXPECT_EQ(params, (std::vector<int32_t>{401, 402, 403, 404, kNavNextCode, kNavPrevCode}));
    ExpectClosingRows(*doorNode);

    // As Enter stores an edited row: its text through the row's binding; the model holds it and the
    // panel's access reads it back.
    CMenu2* maxSteps = doorNode->GetChild(0);
    // Class, number and param come straight from the row, so the write goes through the binding
    // the collector chose; the same three values read it back below as "1500".
    SetParametr(panel, static_cast<uint32_t>(maxSteps->GetClass()), static_cast<uint32_t>(maxSteps->GetNumber()),
                      static_cast<uint32_t>(maxSteps->GetParam()), 0, ParamValue::Text("1500"), kSourceUnit);
    EXPECT_EQ(door->GetMaxSteps(), 1500);
    std::string shown;
    GetParametr(panel, static_cast<uint32_t>(maxSteps->GetClass()), static_cast<uint32_t>(maxSteps->GetNumber()),
                      static_cast<uint32_t>(maxSteps->GetParam()), 0, shown, kSourceUnit);
    EXPECT_EQ(shown, "1500");
}

}  // namespace menu_settings_collect_test
