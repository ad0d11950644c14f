/*
 * Checks how `CollectGasChannelCadr` reports each regulator's gas channels. A channel that serves
 * detectors reports under each of them, with a `GCA`/`GCB` prefix by channel index. A channel that
 * serves nothing reports under `G` and its own number. The instrument's ambient pressure goes out
 * under `C`, and each gas board adds its pressure. The fixture builds regulators with channels of
 * one kind and detectors linked in regulator slot 0. It collects into the shared table and renders
 * each entry as "Dev/Number/Param/ValueCount". The tests check which entries appear, how values
 * are formatted, and how each connection's queues drain or wait when the table is full.
 */
#include "protocol/GasChannelCadr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "control/PanelBoardRig.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace gas_channel_cadr_test {

namespace {

using frame_rig::Make;
using Names = std::vector<std::string>;

// `kFirst` is the connection collected by default. The two kinds are the channel kinds given to
// `SetChannelKind`.
constexpr uint8_t kFirst = 0;
constexpr uint8_t kPressureKind = 0;
constexpr uint8_t kFlowKind = 1;

class GasChannelCadrTest : public frame_rig::FrameTest {
protected:
    // Every channel of the new regulator gets the same kind.
    CRegulator& AddRegulator(uint8_t channels, uint8_t kind = kPressureKind) {
        auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
        regulator->SetChannelCount(channels);
        for (uint8_t c = 0; c < channels; ++c) {
            regulator->SetChannelKind(c, kind);
        }
        chrom.AddRegulator(regulator);
        return *regulator;
    }
    // The detector number is the count before adding, so the first detector is 0. With a
    // regulator, the detector is linked in slot 0; with `nullptr` it serves none.
    CDetector& AddDetector(CRegulator* regulator) {
        CDetector* detector = CreateDetector(DET_FID).release();
        detector->SetDetectorNumber(static_cast<uint8_t>(chrom.GetDetectorsCount()));
        if (regulator != nullptr) {
            detector->SetRegulator(0, regulator);
        }
        chrom.AddDetector(detector);
        return *detector;
    }
    static int32_t Number(CElement& element) { return element.GetCompNumber(); }
    // The table is not cleared here, so a second call appends to the first. `CollectAndClear` and
    // the explicit `ClearTextCadr` calls keep frames apart.
    Names Collect(uint8_t connection = kFirst) {
        CollectGasChannelCadr(panel, table, connection, static_cast<uint16_t>(connection + 1));
        Names names;
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            const TextCadr& cadr = table.Cadr(i);
            names.push_back(cadr.DevName + "/" + std::to_string(cadr.DevNumber) + "/" + cadr.ParamName + "/" +
                            std::to_string(cadr.ValuesCount));
        }
        return names;
    }
    Names CollectAndClear(uint8_t connection = kFirst) {
        Names names = Collect(connection);
        ClearTextCadr(table);
        return names;
    }
    // The entries whose names hold `piece`.
    static Names With(const Names& names, const std::string& piece) {
        Names out;
        std::copy_if(names.begin(), names.end(), std::back_inserter(out),
                     [&](const std::string& name) { return name.find(piece) != std::string::npos; });
        return out;
    }
    // Returns the value at `position` of the first entry with exactly that name, or "missing" when
    // there is none.
    std::string ValueOf(const std::string& paramName, size_t position = 0) const {
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            if (table.Cadr(i).ParamName == paramName) {
                return table.Cadr(i).Values[position];
            }
        }
        return "missing";
    }
};

// With two channels, each one's `FC*` set point and `Calibration=` go under the detector: channel
// 0 with `GCA`, channel 1 with `GCB`. The first entry's type letter is "f".
TEST_F(GasChannelCadrTest, SettingsGoUnderTheServedElementWithItsGasPrefix) {
    CRegulator& regulator = AddRegulator(2);
    CDetector& detector = AddDetector(&regulator);
    const std::string d = "FID/" + std::to_string(Number(detector));
    EXPECT_EQ(Collect(), (Names{d + "/GCAFC*/1", d + "/GCACalibration=/1", d + "/GCBFC*/1",
                                d + "/GCBCalibration=/1"}));
    EXPECT_EQ(table.Cadr(0).TypeLetter, "f");
}

// The tap uses channels of slot 0, and channel 2 serves nothing. That channel reports under `G/`
// with bare names; the tap's four entries make six in all.
TEST_F(GasChannelCadrTest, AChannelServingNothingReportsUnderItsOwnNumber) {
    CRegulator& regulator = AddRegulator(3);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetRegulator(0, &regulator);
    chrom.AddTap(tap);
    const std::string g = "G/" + std::to_string(Number(regulator.GetGasChannel(2)));
    const Names names = Collect();
    EXPECT_EQ(With(names, "G/"), (Names{g + "/FC*/1", g + "/Calibration=/1"}));
    EXPECT_EQ(names.size(), 6u);
}

// A regulator that serves no element yields no entries. Its queued reading stays on connection 0.
TEST_F(GasChannelCadrTest, ARegulatorServingNoElementIsLeftWithItsQueues) {
    CRegulator& regulator = AddRegulator(1);
    regulator.GetGasChannel(0).SetFirstReading(3.0f);
    EXPECT_EQ(Collect(), Names{});
    EXPECT_EQ(regulator.GetGasChannel(0).GetFirstReadingDataCount(kFirst), 1u);
}

// Two detectors share one channel, so the set point goes under both. Of the 25 readings, each
// detector's entry takes 20. The count entry `GCAFC+` "25" goes only under the last detector.
// Values have three decimals: 0.5 reads "0.500" and 19.5 reads "19.500".
TEST_F(GasChannelCadrTest, SetPointsGoUnderEveryServedElementThenTheCountUnderTheLast) {
    CRegulator& regulator = AddRegulator(1);
    CDetector& first = AddDetector(&regulator);
    CDetector& second = AddDetector(&regulator);
    CGasChannel& gas = regulator.GetGasChannel(0);
    for (int i = 0; i < 25; ++i) {
        gas.SetFirstReading(static_cast<float>(i) + 0.5f);
    }
    const std::string a = "FID/" + std::to_string(Number(first));
    const std::string b = "FID/" + std::to_string(Number(second));
    const Names names = Collect();
    EXPECT_EQ(With(names, "GCAFC"), (Names{a + "/GCAFC*/1", b + "/GCAFC*/1", a + "/GCAFC/20", b + "/GCAFC/20",
                                           b + "/GCAFC+/1"}));
    EXPECT_EQ(ValueOf("GCAFC", 0), "0.500");
    EXPECT_EQ(ValueOf("GCAFC", 19), "19.500");
    EXPECT_EQ(ValueOf("GCAFC+"), "25");
    ClearTextCadr(table);
    // The second frame carries the remaining 25 − 20 = 5 readings under each detector.
    EXPECT_EQ(With(Collect(), "GCAFC/"), (Names{a + "/GCAFC/5", b + "/GCAFC/5"}));
}

TEST_F(GasChannelCadrTest, SetPointsOfAChannelServingNothingGoUnderG) {
    CRegulator& regulator = AddRegulator(3);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetRegulator(0, &regulator);
    chrom.AddTap(tap);
    regulator.GetGasChannel(2).SetFirstReading(2.0f);
    const std::string g = "G/" + std::to_string(Number(regulator.GetGasChannel(2)));
    // A channel that serves nothing keeps the same order under `G`: set point, calibration,
    // readings, then the count.
    EXPECT_EQ(With(Collect(), "G/"), (Names{g + "/FC*/1", g + "/Calibration=/1", g + "/FC/1", g + "/FC+/1"}));
}

// The second reading goes out as `GCAFP` from a flow channel and as `GCAFV` from a pressure
// channel. Unit 1 converts kPa to psi: 100 × 0.145038 ≈ "14.504". A pressure channel's 1.5 is
// scaled ×10 to "15.000".
TEST_F(GasChannelCadrTest, ReadingsByKindAndPressureUnit) {
    struct Case {
        uint8_t kind;
        uint8_t units;
        float reading;
        const char* name;
        const char* sent;
    };
    const Case cases[] = {
        {kFlowKind, 1, 100.0f, "GCAFP", "14.504"},     // kPa to psi
        {kFlowKind, 0, 100.0f, "GCAFP", "100.000"},
        {kPressureKind, 1, 1.5f, "GCAFV", "15.000"},   // a pressure channel's reading x 10
    };
    for (const Case& c : cases) {
        CRegulator& regulator = AddRegulator(1, c.kind);
        CDetector& detector = AddDetector(&regulator);
        panel.Settings().SetPressUnits(c.units);
        regulator.GetGasChannel(0).SetSecondReading(c.reading);
        Collect();
        EXPECT_EQ(ValueOf(c.name), c.sent) << c.name << " " << int(c.units);
        ClearTextCadr(table);
        // Removing both each case keeps the next case's `ValueOf` from finding this case's entry.
        // The `unique_ptr`s destroy them at the end of the pass.
        std::unique_ptr<CDetector> detectorGone = chrom.RemoveDetector(&detector);
        std::unique_ptr<CRegulator> regulatorGone = chrom.RemoveRegulator(&regulator);
    }
}

// The second channel's set point codes go out under the detector: the count `GCBDS+` "2" first,
// then `GCBDS` holding 812 and 813 in push order. One `Adj` entry, "1.0000", goes under the
// channel's own `G` number.
TEST_F(GasChannelCadrTest, RegulationDataOfTheSecondChannelGoOutAsDS) {
    CRegulator& regulator = AddRegulator(2);
    CDetector& detector = AddDetector(&regulator);
    CGasChannel& gas = regulator.GetGasChannel(1);
    gas.PushSetPointCode(812);
    gas.PushSetPointCode(813);
    const std::string d = "FID/" + std::to_string(Number(detector));
    const std::string g = "G/" + std::to_string(Number(gas));
    const Names names = Collect();
    EXPECT_EQ(With(names, "GCBD"), (Names{d + "/GCBDS+/1", d + "/GCBDS/2"}));
    EXPECT_EQ(With(names, "Adj"), (Names{g + "/Adj/1"}));
    EXPECT_EQ(ValueOf("Adj"), "1.0000");
    EXPECT_EQ(ValueOf("GCBDS+"), "2");
    EXPECT_EQ(ValueOf("GCBDS", 1), "813");
}

// The drive code's value goes out once under each of the two detectors, with the same text
// "50.000".
TEST_F(GasChannelCadrTest, FVValuesGoUnderEveryServedElement) {
    CRegulator& regulator = AddRegulator(1);
    AddDetector(&regulator);
    AddDetector(&regulator);
    regulator.GetGasChannel(0).SetDriveCode(1024);  // 50.0
    const Names names = Collect();
    EXPECT_EQ(With(names, "GCAFV").size(), 2u);
    EXPECT_EQ(ValueOf("GCAFV"), "50.000");
}

// The two copies (one per detector) do not fit in the one free place, so neither is added and the
// reading stays queued. Only on an emptied table do both copies go out and the queue drain.
TEST_F(GasChannelCadrTest, ReadingCopiesWaitWhenTheTableCannotTakeThemAll) {
    CRegulator& regulator = AddRegulator(1);
    AddDetector(&regulator);
    AddDetector(&regulator);
    CGasChannel& gas = regulator.GetGasChannel(0);
    gas.SetSecondReading(1.0f);
    // Four settings entries, then one free place for two copies.
    FillTable(kTextCadrCapacity - 5);
    Collect();
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity - 1);
    EXPECT_EQ(gas.GetColumnDataCount(kFirst, 0), 1u);
    ClearTextCadr(table);
    EXPECT_EQ(With(Collect(), "GCAFV").size(), 2u);
    EXPECT_EQ(gas.GetColumnDataCount(kFirst, 0), 0u);
}

// `PF` goes under the inlet only while the injector's subtype gives it a column. Here 1.5 + 40 + 3
// = 44.5.
TEST_F(GasChannelCadrTest, InletTotalFlowOnlyWithAColumn) {
    CRegulator& regulator = AddRegulator(2, kFlowKind);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetRegulator(0, &regulator);
    inPort->SetSeptumPurge(METHOD_SLOT_WORK, 3.0f);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ, 1);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    regulator.GetGasChannel(0).SetColumnValues(20.0f, 1.5f);
    regulator.GetGasChannel(1).SetFirstReading(40.0f);
    const std::string pf = "P/" + std::to_string(Number(*inPort)) + "/PF/1";
    EXPECT_EQ(With(Collect(), "/PF"), Names{pf});
    // Column flow + pressure of the second gas + septum purge (no third gas, no leak threshold).
    EXPECT_EQ(ValueOf("PF"), "44.5");
    ClearTextCadr(table);

    // With subtype 0, the same setup gives no `PF` entry.
    injector->SetSubType(0);
    EXPECT_EQ(With(Collect(), "/PF"), Names{});
}

// The ambient pressure goes under `C` and the instrument's number: first the count `EP+`, then
// `EP` as the IEEE-754 bits of 1.0f in hex, "3f800000", with type letter "F".
TEST_F(GasChannelCadrTest, AmbientPressureAsFloatPatterns) {
    chrom.GetAmbientStore().PushPressure(1.0f);
    const int32_t n = Number(chrom);
    const std::string c = "C/" + std::to_string(n);
    EXPECT_EQ(Collect(), (Names{c + "/EP+/1", c + "/EP/1", c + "/Calibration=/1"}));
    EXPECT_EQ(table.Cadr(1).TypeLetter, "F");
    EXPECT_EQ(table.Cadr(1).Values[0], "3f800000");
}

// The gas module and the functional regulator board each add one `EP` entry, under their own
// device names, in the order they were added.
TEST_F(GasChannelCadrTest, EveryGasBoardSendsItsPressure) {
    panel_rig::AddBoard<CGasModule>(boards, kBoardGasModule, 30, 0);
    panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 31, 0);
    const Names names = Collect();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(table.Cadr(0).DevName, Name(TYPE_GM));
    EXPECT_EQ(table.Cadr(0).ParamName, "EP");
    EXPECT_EQ(table.Cadr(1).DevName, Name(TYPE_FR));
    EXPECT_EQ(table.Cadr(1).ParamName, "EP");
}

}  // namespace

}  // namespace gas_channel_cadr_test
