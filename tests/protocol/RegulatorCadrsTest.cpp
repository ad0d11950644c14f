/*
 * Checks the collectors that write one regulator's configuration, or one method slot's programme,
 * into a TextCadrTable. Each test builds a regulator on the CollectRig fixture, links a tap and a
 * detector (or an in-port and an injector) to it, and collects. Entries are compared as
 * DevName/DevNumber/ParamName/letter#count shapes. The collectors return a step count, which is
 * checked apart from the entries: it differs from the number of entries and stays the same when
 * the table is full.
 */
#include "protocol/RegulatorCadrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CollectRig.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"

namespace regulator_cadrs_test {

namespace {

using collect_rig::Entry;
using collect_rig::EntryAt;
using collect_rig::Make;

// Connection number passed to the collectors.
constexpr uint16_t kRegPc = 1;
// Channel kinds for SetChannelKind. In these tests kind 0 yields IsoBar programmes, and kind 1 on
// a capillary injector's regulator yields IsoPress, IsoSpeed and IsoFlow.
constexpr uint8_t kPressureKind = 0;
constexpr uint8_t kFlowKind = 1;

// "DevName/DevNumber/ParamName/letter#values" of each entry.
std::vector<std::string> RegShapes(const TextCadrTable& table) {
    std::vector<std::string> out;
    for (uint16_t i = 0; i < table.CadrCount(); ++i) {
        // Values are left out; only their count follows the #.
        const TextCadr& c = table.Cadr(i);
        out.push_back(c.DevName + "/" + std::to_string(c.DevNumber) + "/" + c.ParamName + "/" + c.TypeLetter + "#" +
                      std::to_string(c.ValuesCount));
    }
    return out;
}

class RegulatorCadrsTest : public collect_rig::CollectRig {
protected:
    CRegulator& AddRegulator(uint8_t channels, uint16_t subtype = REG_TYPE_GM) {
        auto* regulator = Make<CRegulator>(TYPE_REG, subtype);
        // Board 1 and position 2 give the regulator entry number 1 * 6 + 2 + 1 = 9, as the tests
        // compute it.
        regulator->SetBoardNumber(1);
        regulator->SetNumberOnBoard(2);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return *regulator;
    }
    // Feeds a tap as its first gas and a detector as its second from the regulator's only channel.
    void FeedTapAndDetector(CRegulator& regulator) {
        tap = Make<CTap>(TYPE_TAP);
        chrom.AddTap(tap);
        detector = CreateDetector(DET_FID).release();
        chrom.AddDetector(detector);
        detector->SetRegulator(1, &regulator);  // added first: the list goes by kind, not by linking order
        tap->SetRegulator(0, &regulator);
    }
    // Tap entries use the tap's type name and component number with the GCA prefix; detector
    // entries use FID with GCB.
    std::string Tap(const std::string& param) {
        return Name(TYPE_TAP) + "/" + std::to_string(tap->GetCompNumber()) + "/GCA" + param;
    }
    std::string Det(const std::string& param) {
        return "FID/" + std::to_string(detector->GetCompNumber()) + "/GCB" + param;
    }

    // Set by FeedTapAndDetector and null until it runs.
    CTap* tap = nullptr;
    CDetector* detector = nullptr;
};

TEST_F(RegulatorCadrsTest, GasModuleRegulatorConfiguration) {
    CRegulator& regulator = AddRegulator(1);
    // Marked as existing; this test expects CalibrKoefExt=, CalibrKoefPress= and ZeroKoefPress= at
    // the end of the configuration.
    regulator.SetExist();
    regulator.SetChannelKind(0, 3);
    FeedTapAndDetector(regulator);
    const CGasChannel& gas = regulator.GetGasChannel(0);
    // Gas-channel entries are numbered one above the channel's equal number.
    const std::string g = "G/" + std::to_string(gas.GetEqualNumber() + 1) + "/";
    const std::string r = "R/" + std::to_string(1 * 6 + 2 + 1) + "/";

    // The returned 15 is the step count, while 23 entries are added.
    EXPECT_EQ(CollectRegulatorConfigCadr(panel, table, regulator, kRegPc), 15);

    // The order is the gas channel's EqualNumber=, then each parameter for the tap and then for
    // the detector, then the channel's RRGTypeExt and the regulator's own rows.
    std::vector<std::string> expected = {g + "EqualNumber=/i#1"};
    for (const char* param : {"CoolingGas=/f#1", "EconomyGas=/f#1", "BurningGas=/f#1", "BlowingGas=/f#1",
                              "FormulaFlow~/s#1", "FormulaPress~/s#1", "Multiplier=/f#1", "RRGType/i#1"}) {
        expected.push_back(Tap(param));
        expected.push_back(Det(param));
    }
    expected.insert(expected.end(), {g + "RRGTypeExt/i#1", r + "RRGType/i#1", r + "RRGTypeExt/i#1",
                                     r + "CalibrKoefExt=/f#40", r + "CalibrKoefPress=/f#1", r + "ZeroKoefPress=/f#1"});
    EXPECT_EQ(RegShapes(table), expected);
    EXPECT_EQ(EntryAt(table, 0).values, std::vector<std::string>{std::to_string(gas.GetEqualNumber() + 1)});
    EXPECT_EQ(EntryAt(table, 17).values, std::vector<std::string>{"3"});  // the channel's kind
    EXPECT_EQ(EntryAt(table, 18).values, std::vector<std::string>{"0"});  // kind 3 regulates pressure
    EXPECT_EQ(EntryAt(table, 19).values, std::vector<std::string>{"3"});
}

TEST_F(RegulatorCadrsTest, FunctionalRegulatorBoardsRegulatorHasNoCalibrationRows) {
    // Subtype 1 with two channels; only channel 0 gets the flow kind.
    CRegulator& regulator = AddRegulator(2, 1);
    regulator.SetFuncRegulator();
    regulator.SetChannelKind(0, kFlowKind);
    const std::string r = "R/9/";

    // Nothing fed: each channel gives its two own entries, and every step still counts.
    EXPECT_EQ(CollectRegulatorConfigCadr(panel, table, regulator, kRegPc), 2 * 10 + 3);

    const std::vector<Entry> entries = collect_rig::Entries(table);
    // Each channel gives EqualNumber= and RRGTypeExt (4 entries), followed by the regulator's
    // RRGType, RRGTypeExt and New.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].paramName, "EqualNumber=");
    // Channel 0's RRGTypeExt shows its kind, 1.
    EXPECT_EQ(entries[1], (Entry{"G", entries[0].devNumber, "RRGTypeExt", "i", {"1"}}));
    EXPECT_EQ(entries[2].paramName, "EqualNumber=");
    // The second channel's entries are numbered one above the first's.
    EXPECT_EQ(entries[2].devNumber, entries[0].devNumber + 1);
    EXPECT_EQ(entries[4], (Entry{"R", 9, "RRGType", "i", {"1"}}));
    // The functional regulator's own rows: RRGType 1 and RRGTypeExt 12.
    EXPECT_EQ(entries[5], (Entry{"R", 9, "RRGTypeExt", "i", {"12"}}));
    EXPECT_EQ(entries[6].devName + entries[6].paramName, "RNew");  // not yet in the existing-elements file
}

TEST_F(RegulatorCadrsTest, MethodCarriesTheProgrammeOfTheSlotAskedFor) {
    CRegulator& regulator = AddRegulator(1);
    regulator.SetChannelKind(0, kPressureKind);
    FeedTapAndDetector(regulator);
    // Four points in slot COMP3 for channel 0. Three values per point less the last rate gives 3 *
    // 4 - 1 = 11 values.
    regulator.SetProgramPointCount(METHOD_SLOT_COMP3, 0, 4);

    // Two steps and four entries: each parameter goes to the tap first and then to the detector.
    EXPECT_EQ(CollectRegulatorMethodCadr(panel, table, regulator, kRegPc, METHOD_SLOT_COMP3), 2);
    EXPECT_EQ(RegShapes(table),
              (std::vector<std::string>{Tap("IsoBar~/f#11"), Det("IsoBar~/f#11"), Tap("Prelaunch~/i#1"),
                                        Det("Prelaunch~/i#1")}));
    ClearTextCadr(table);

    // The working slot keeps its one point; a slot beyond the programmes reads no other slot's points and
    // sends "Prelaunch~" only (not expanded: only the PC slots are).
    EXPECT_EQ(CollectRegulatorMethodCadr(panel, table, regulator, kRegPc, METHOD_SLOT_WORK), 2);
    // One point in the working slot gives 3 - 1 = 2 values.
    EXPECT_EQ(table.Cadr(0).ValuesCount, 2u);
    ClearTextCadr(table);
    // kMethodSlotCount lies beyond the programme slots: a single Prelaunch~ entry comes back and
    // the count is 1.
    EXPECT_EQ(CollectRegulatorMethodCadr(panel, table, regulator, kRegPc, kMethodSlotCount), 1);
    EXPECT_EQ(collect_rig::ParamNames(table), std::vector<std::string>{"Prelaunch~"});
}

TEST_F(RegulatorCadrsTest, FlowChannelOfACapillaryInjectorsRegulatorSendsItsThreeProgrammes) {
    struct Case {
        uint16_t injectorSubtype;
        std::vector<std::string> names;
        uint16_t count;
    };
    const Case cases[] = {
        {CInjector::kSubTypeCapillary,
         {"GCAIsoBar~", "GCAPrelaunch~", "GCBIsoPress~", "GCBIsoSpeed~", "GCBIsoFlow~", "GCBPrelaunch~"},
         6},
        {0, {"GCAIsoBar~", "GCAPrelaunch~", "GCBIsoBar~", "GCBPrelaunch~"}, 4},
    };
    for (const Case& c : cases) {
        CChromatograph fresh;
        // Each case builds its own chromatograph so numbering and links start afresh. The panel
        // points at it and is set back to chrom at the end of the loop body.
        panel.Wiring().chrom = &fresh;
        auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_INJ);
        regulator->SetChannelCount(2);
        fresh.AddRegulator(regulator);
        regulator->SetChannelKind(0, kPressureKind);
        regulator->SetChannelKind(1, kFlowKind);
        auto* inPort = Make<CInPort>(TYPE_INPORT);
        fresh.AddInPort(inPort);
        // The in-port takes gas 0 from the regulator, and the injector is linked through the
        // in-port rather than to the regulator.
        inPort->SetRegulator(0, regulator);
        auto* injector = Make<CInjector>(TYPE_INJ, c.injectorSubtype);
        fresh.AddInjector(injector);
        injector->SetInPort(inPort);
        // Cleared per case so names from the previous case do not mix in.
        ClearTextCadr(table);

        // The capillary case gives 6 steps and the packed case 4.
        EXPECT_EQ(CollectRegulatorMethodCadr(panel, table, *regulator, kRegPc, METHOD_SLOT_WORK), c.count);

        std::vector<std::string> names;
        for (const std::string& name : collect_rig::ParamNames(table)) {
            // The in-port is fed too; the injector's entries come first, one per step.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
        EXPECT_EQ(names, c.names) << c.injectorSubtype;
        panel.Wiring().chrom = &chrom;
    }
}

TEST_F(RegulatorCadrsTest, AFullTableKeepsTheCount) {
    CRegulator& regulator = AddRegulator(1);
    FeedTapAndDetector(regulator);
    // The count with a roomy table, kept for comparison.
    const uint16_t withRoom = CollectRegulatorConfigCadr(panel, table, regulator, kRegPc);
    ClearTextCadr(table);
    // Leaves two free slots.
    FillTable(kTextCadrCapacity - 2);

    // The count is unchanged although most entries are refused. The table ends exactly full, with
    // the tap's GCACoolingGas= in the last slot after the gas channel's EqualNumber=.
    EXPECT_EQ(CollectRegulatorConfigCadr(panel, table, regulator, kRegPc), withRoom);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).ParamName, "GCACoolingGas=");
}

}  // namespace

}  // namespace regulator_cadrs_test
