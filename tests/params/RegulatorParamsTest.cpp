// The regulator's parameters through the panel's parameter access: its three gas channels by the numbers of
// a group, the programmes, the mode through capillary injectors, the calibration table and the board numbers.
#include <gtest/gtest.h>

#include <string>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

using model_rig::Make;

// Rows of the three gas channels form groups: the base number plus the channel index.
constexpr uint32_t kRegTestBufSize = 138;
constexpr uint32_t kRegTestCoolingGas = 457;
constexpr uint32_t kRegTestCountIsoBar = 466;
constexpr uint32_t kRegTestIsoBar = 469;
constexpr uint32_t kRegTestMode = 472;
constexpr uint32_t kRegTestPhysNumberWithBoard = 636;
constexpr uint32_t kRegTestCalibrKoefExt = 686;
// Used as both the source and the address class of the first PC connection.
constexpr uint16_t kRegTestPc = 1;

class RegulatorParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(1);
    }

    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

    CRegulator* AddRegulator(uint8_t channels, uint8_t board = 0, uint8_t onBoard = 0) {
        // Board and number on the board feed the physical-number rows read below.
        auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_INJ);
        regulator->SetChannelCount(channels);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        chrom.AddRegulator(regulator);
        for (uint8_t c = 0; c < channels; ++c) {
            regulator->GetGasChannel(c).SetKind(1);  // flow-controlling, so that modes can be set
        }
        return regulator;
    }
    // The regulator goes in at position 0 of a new in-port that feeds an injector of the given
    // subtype. Subtype 1 is the capillary case in the tests below, and subtype 0 is not.
    CInjector* AddInjectorOn(CRegulator* regulator, uint16_t subType) {
        auto* inPort = Make<CInPort>(TYPE_INPORT, 1);
        chrom.AddInPort(inPort);
        inPort->SetRegulator(0, regulator);
        auto* injector = Make<CInjector>(TYPE_INJ, subType);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        return injector;
    }

    void Set(uint32_t addrClass, const CElement& element, uint32_t param, uint32_t sub, const ParamValue& value,
             uint16_t source) {
        // SetParametr finds the element by its unique number, as a request from outside would.
        SetParametr(panel, addrClass, Uid(element), param, sub, value, source);
    }
    std::string Get(uint32_t addrClass, const CElement& element, uint32_t param, uint32_t sub, uint16_t source = 0) {
        std::string out;
        return GetParametr(panel, addrClass, Uid(element), param, sub, out, source);
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
};

// Row 457 + c is channel c's cooling gas, and each value reads back with one decimal.
TEST_F(RegulatorParamsTest, GroupNumbersAddressTheThreeGasChannels) {
    CRegulator* regulator = AddRegulator(3);
    panel.Settings().SetPressUnits(1);  // no unit conversion on a regulator
    for (uint8_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        Set(0, *regulator, kRegTestCoolingGas + c, 0, ParamValue::Text(std::to_string(10 + c)), 0);
        EXPECT_FLOAT_EQ(regulator->GetGasChannel(c).GetCoolingGas(), static_cast<float>(10 + c));
        EXPECT_EQ(Get(0, *regulator, kRegTestCoolingGas + c, 0), std::to_string(10 + c) + ".0");
    }
}

TEST_F(RegulatorParamsTest, StepFieldsLengthenFromAPcOrTheMethodReaderOnly) {
    CRegulator* regulator = AddRegulator(3);
    // "IsoBarThird~" sub 4: the time of step 1 of channel 2.
    Set(1, *regulator, kRegTestIsoBar + 2, 4, ParamValue::Text("2.5"), kRegTestPc);
    const CGasChannel& third = regulator->GetGasChannel(2);
    EXPECT_EQ(third.GetProgramPointCount(METHOD_SLOT_COMP1), 2);
    // A class 1, source 1 write lengthens channel 2's COMP1 programme from one point to two and
    // stores 2.5 min as 15000 hundredths. The other channels keep one point.
    EXPECT_EQ(third.GetProgramPoint(METHOD_SLOT_COMP1, 1).GetTime().Get(), 15000u);
    EXPECT_EQ(regulator->GetGasChannel(0).GetProgramPointCount(METHOD_SLOT_COMP1), 1);
    EXPECT_EQ(Get(1, *regulator, kRegTestIsoBar + 2, 4), "2.5");

    // From the panel a step beyond the programme lands nowhere.
    Set(0, *regulator, kRegTestIsoBar + 1, 3, ParamValue::Text("7"), 0);
    EXPECT_EQ(regulator->GetGasChannel(1).GetProgramPointCount(METHOD_SLOT_WORK), 1);
    EXPECT_FLOAT_EQ(regulator->GetGasChannel(1).GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 0.0f);
    // The method reader's source may lengthen the programme, so step 1 now exists and holds 7.
    Set(0, *regulator, kRegTestIsoBar + 1, 3, ParamValue::Text("7"), kSourceMethodFile);
    EXPECT_FLOAT_EQ(regulator->GetGasChannel(1).GetProgramPoint(METHOD_SLOT_WORK, 1).GetValue(), 7.0f);
    // Values and rates read with one decimal for anybody.
    EXPECT_EQ(Get(0, *regulator, kRegTestIsoBar + 1, 3, kRegTestPc), "7.0");
}

TEST_F(RegulatorParamsTest, CarrierFirstValueRecomputesTheSplitByWhoWroteIt) {
    CRegulator* regulator = AddRegulator(2);
    CInjector* injector = AddInjectorOn(regulator, 1);
    CGasChannel& carrier = regulator->GetGasChannel(0);
    CGasChannel& split = regulator->GetGasChannel(1);
    for (uint8_t slot : {METHOD_SLOT_WORK, METHOD_SLOT_COMP3}) {
        carrier.SetMode(slot, 2);  // a flow programme: the split follows from the division alone
        injector->SetDivision(slot, 10.0f);
        split.FindProgramPoint(slot, 0)->SetValue(30.0f);
    }

    // A PC's carrier flow: the split flow follows the division.
    Set(3, *regulator, kRegTestIsoBar, 0, ParamValue::Text("2"), 3);
    // 2 × 10 = 20: the division stays and the split moves to match it.
    EXPECT_NEAR(split.GetProgramPoint(METHOD_SLOT_COMP3, 0).GetValue(), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ(injector->GetDivision(METHOD_SLOT_COMP3), 10.0f);

    // The method reader's: the division follows the split flow it has already read.
    Set(0, *regulator, kRegTestIsoBar, 0, ParamValue::Text("2"), kSourceMethodFile);
    EXPECT_FLOAT_EQ(split.GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 30.0f);
    // 30 / 2 = 15.
    EXPECT_NEAR(injector->GetDivision(METHOD_SLOT_WORK), 15.0f, 0.01f);
}

// Row 467 is channel 1's step count, and 0 is raised to one step. Channel 0 was never written and
// also has one step.
TEST_F(RegulatorParamsTest, StepCountOfZeroLeavesOneStep) {
    CRegulator* regulator = AddRegulator(2);
    Set(0, *regulator, kRegTestCountIsoBar + 1, 0, ParamValue::Text("3"), 0);
    EXPECT_EQ(Get(0, *regulator, kRegTestCountIsoBar + 1, 0), "3");
    Set(0, *regulator, kRegTestCountIsoBar + 1, 0, ParamValue::Text("0"), 0);
    EXPECT_EQ(regulator->GetGasChannel(1).GetProgramPointCount(METHOD_SLOT_WORK), 1);
    EXPECT_EQ(regulator->GetGasChannel(0).GetProgramPointCount(METHOD_SLOT_WORK), 1);
}

// Sub-index s is table row s / 2, with even subs the A point and odd subs the B point. Subs 0 to
// 39 fill the twenty rows, and each stored value reads back with three decimals.
TEST_F(RegulatorParamsTest, ExternalCalibrationTableHasTwentyRowsOfTwoValues) {
    CRegulator* regulator = AddRegulator(1);
    const CGasChannel& gas = regulator->GetGasChannel(0);
    struct Case {
        uint32_t sub;
        bool stored;
    };
    // 41 is row 20, past the table; 512 and 513 would wrap onto row 0 in a byte.
    for (const Case& c : {Case{0, true}, Case{39, true}, Case{40, false}, Case{41, false}, Case{512, false},
                          Case{513, false}}) {
        SCOPED_TRACE(c.sub);
        Set(0, *regulator, kRegTestCalibrKoefExt, c.sub, ParamValue::Text(std::to_string(c.sub + 100)), 0);
        const uint32_t row = c.sub / 2;
        if (c.stored) {
            const float value = c.sub % 2 == 0 ? gas.GetCalibrPointA(static_cast<uint8_t>(row))
                                               : gas.GetCalibrPointB(static_cast<uint8_t>(row));
            EXPECT_FLOAT_EQ(value, static_cast<float>(c.sub + 100));
            EXPECT_EQ(Get(0, *regulator, kRegTestCalibrKoefExt, c.sub), std::to_string(c.sub + 100) + ".000");
        } else {
            // A sub past the table stores nothing and reads 0.000.
            EXPECT_EQ(Get(0, *regulator, kRegTestCalibrKoefExt, c.sub), "0.000");
        }
    }
    EXPECT_FLOAT_EQ(gas.GetCalibrPointA(0), 100.0f);  // untouched by the wrapping subs
    EXPECT_FLOAT_EQ(gas.GetCalibrPointB(0), 0.0f);
    // Sub 39 set only B19, so A19 is still 0.
    EXPECT_FLOAT_EQ(gas.GetCalibrPointA(19), 0.0f);
    // A NaN text is not stored, so B0 stays 0.
    Set(0, *regulator, kRegTestCalibrKoefExt, 1, ParamValue::Text("nan"), 0);
    EXPECT_FLOAT_EQ(gas.GetCalibrPointB(0), 0.0f);
}

// The mode stays 0 both on a regulator with no injector and on one that feeds an injector of
// subtype 0.
TEST_F(RegulatorParamsTest, ModeChangesOnlyThroughACapillaryInjectorItCarriesFor) {
    CRegulator* alone = AddRegulator(1);
    Set(1, *alone, kRegTestMode, 0, ParamValue::Byte(2), kRegTestPc);
    EXPECT_EQ(alone->GetMode(METHOD_SLOT_COMP1, 0), 0);

    CRegulator* packed = AddRegulator(1);
    AddInjectorOn(packed, 0);
    Set(1, *packed, kRegTestMode, 0, ParamValue::Byte(2), kRegTestPc);
    EXPECT_EQ(packed->GetMode(METHOD_SLOT_COMP1, 0), 0);

    CRegulator* capillary = AddRegulator(2);
    AddInjectorOn(capillary, 1);
    Set(1, *capillary, kRegTestMode, 0, ParamValue::Byte(9), kRegTestPc);  // stored as at most 2
    EXPECT_EQ(capillary->GetMode(METHOD_SLOT_COMP1, 0), 2);
    // Only channel 0, named by sub 0, changes; channel 1 keeps mode 0.
    EXPECT_EQ(capillary->GetMode(METHOD_SLOT_COMP1, 1), 0);
    EXPECT_EQ(Get(1, *capillary, kRegTestMode, 0), "2");
}

TEST_F(RegulatorParamsTest, BoardNumbersAndReadingCounts) {
    CRegulator* regulator = AddRegulator(3, 3, 2);
    // Board 3 and number 2 on it give row 636 the value 3 × 256 + 2 = 770. Row 657 gives the
    // number on the board alone.
    EXPECT_EQ(Get(0, *regulator, kRegTestPhysNumberWithBoard, 0), "770");
    EXPECT_EQ(Get(0, *regulator, 657, 0), "2");  // "RegPhysNumber="

    // Channel 1 gets two first readings and channel 2 one second reading. Of rows 673 to 678, only
    // 675 and 678 report a nonzero count, 2 and 1.
    regulator->GetGasChannel(1).SetFirstReading(1.0f);
    regulator->GetGasChannel(1).SetFirstReading(2.0f);
    regulator->GetGasChannel(2).SetSecondReading(1.0f);
    struct Case {
        uint32_t param;
        const char* text;
    };
    for (const Case& c : {Case{673, "0"}, Case{674, "0"}, Case{675, "2"}, Case{676, "0"}, Case{677, "0"},
                          Case{678, "1"}}) {
        EXPECT_EQ(Get(0, *regulator, c.param, 0), c.text) << c.param;
    }
}

// Row 138 reports the count of readings and the count of set-point codes, here 2 and 1. A second
// read gives the same answer, so reading removes nothing from the buffers.
TEST_F(RegulatorParamsTest, BufSizeCountsWithoutTakingAnything) {
    CRegulator* regulator = AddRegulator(1);
    CGasChannel& gas = regulator->GetGasChannel(0);
    gas.SetFirstReading(1.0f);
    gas.SetFirstReading(2.0f);
    gas.PushSetPointCode(7);
    EXPECT_EQ(Get(0, *regulator, kRegTestBufSize, 0), "2 1");
    EXPECT_EQ(Get(0, *regulator, kRegTestBufSize, 0), "2 1");
}

}  // namespace
