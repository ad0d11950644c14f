// The gas channel's parameters through the panel's parameter access: psi conversion, the programme and its
// follow-ups on injectors and in-ports, the quantity views of the programme, the mode change and the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasCalc.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

using model_rig::Make;

// Row numbers of the gas channel parameters under test; the iso bar rows take a sub of 3 times the
// step plus 0 for the value, 1 for the time and 2 for the rate, as the tests below use them.
constexpr uint32_t kGcTestSwitch = 134;
constexpr uint32_t kGcTestPrelaunch = 191;
constexpr uint32_t kGcTestCoolingGas = 457;
constexpr uint32_t kGcTestBurningGas = 460;
constexpr uint32_t kGcTestCountIsoBar = 466;
constexpr uint32_t kGcTestIsoBar = 469;
constexpr uint32_t kGcTestMode = 472;
constexpr uint32_t kGcTestEconomyGas = 474;
constexpr uint32_t kGcTestIsoPress = 490;
constexpr uint32_t kGcTestIsoSpeed = 491;
// Kind 1 is the flow channel and kind 0 the pressure channel; the psi test shows that only kind 1
// converts its stage flows.
constexpr uint8_t kGcTestFlowKind = 1;
constexpr uint8_t kGcTestPressureKind = 0;
constexpr uint16_t kGcTestPc = 1;  // the first PC connection's source, writing its method copy 1

class GasChannelParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(1);
    }

    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

    // Each regulator is made, sized to its channel count and added to the chromatograph before any
    // of its channels is used.
    CRegulator* AddRegulator(uint8_t channels, uint16_t subType = 0) {
        auto* regulator = Make<CRegulator>(TYPE_REG, subType);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    // A gas channel of a regulator of its own, of the given kind.
    CGasChannel& AddGas(uint8_t kind) {
        CGasChannel& gas = AddRegulator(1)->GetGasChannel(0);
        gas.SetKind(kind);
        return gas;
    }
    // An injector whose in-port holds a regulator of two gas channels (carrier and split) in its first slot
    // and one of a single channel (the third line) in its third.
    struct Inlet {
        CInjector* injector;
        CInPort* inPort;
        CRegulator* regulator;
        CGasChannel* carrier;
        CGasChannel* split;
        CGasChannel* third;
    };
    Inlet AddInlet(uint16_t injectorSubType, uint16_t inPortSubType) {
        CRegulator* regulator = AddRegulator(2, REG_TYPE_INJ);
        CRegulator* thirdRegulator = AddRegulator(1, REG_TYPE_INJ);
        auto* inPort = Make<CInPort>(TYPE_INPORT, inPortSubType);
        chrom.AddInPort(inPort);
        inPort->SetRegulator(0, regulator);
        inPort->SetRegulator(2, thirdRegulator);
        auto* injector = Make<CInjector>(TYPE_INJ, injectorSubType);
        chrom.AddInjector(injector);
        // The injector is linked to the in-port after both are added, and all three lines are made
        // flow channels so the flow rules of the tests below apply to them.
        injector->SetInPort(inPort);
        CGasChannel* third = &thirdRegulator->GetGasChannel(0);
        for (CGasChannel* gas : {&regulator->GetGasChannel(0), &regulator->GetGasChannel(1), third}) {
            gas->SetKind(kGcTestFlowKind);
        }
        return {injector, inPort, regulator, &regulator->GetGasChannel(0), &regulator->GetGasChannel(1), third};
    }

    void Set(uint32_t addrClass, const CElement& element, uint32_t param, uint32_t sub, const ParamValue& value,
             uint16_t source) {
        // The address is the element's unique number; the source tells the panel who writes: 0 for
        // the unit, a PC connection's number or kSourceMethodFile.
        SetParametr(panel, addrClass, Uid(element), param, sub, value, source);
    }
    std::string Get(uint32_t addrClass, const CElement& element, uint32_t param, uint32_t sub, uint16_t source) {
        std::string out;
        return GetParametr(panel, addrClass, Uid(element), param, sub, out, source);
    }
    std::vector<ParamAddress> Drain(uint8_t source) {
        std::vector<ParamAddress> records;
        // Pops every change record queued for the source, leaving that source's queue empty so a
        // later Drain sees only newer changes.
        while (panel.Connections().Changes().Count(source) > 0) {
            records.push_back(panel.Connections().Changes().Pop(source));
        }
        return records;
    }
    static bool Has(const std::vector<ParamAddress>& records, const ParamAddress& address) {
        return std::find(records.begin(), records.end(), address) != records.end();
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
};

TEST_F(GasChannelParamsTest, StageFlowsArePsiConvertedOnFlowChannelsOnly) {
    struct Case {
        uint8_t kind;
        float stored;
    };
    for (const Case& c : {Case{kGcTestFlowKind, 68.94757f}, Case{kGcTestPressureKind, 10.0f}}) {
        SCOPED_TRACE(c.kind);
        CGasChannel& gas = AddGas(c.kind);
        panel.Settings().SetPressUnits(1);
        // With pressure units 1, a flow channel stores 10 as 68.94757, which is 10 times 6.894757,
        // and reads it back as "10.0"; a pressure channel stores the 10 as written.
        Set(0, gas, kGcTestCoolingGas, 0, ParamValue::Text("10"), 0);
        EXPECT_NEAR(gas.GetCoolingGas(), c.stored, 0.01f);  // kept in hundredths
        EXPECT_EQ(Get(0, gas, kGcTestCoolingGas, 0, 0), "10.0");
        EXPECT_EQ(Get(1, gas, kGcTestCoolingGas, 0, kGcTestPc), "10.0");  // stage flows: one decimal for all
    }
}

TEST_F(GasChannelParamsTest, ProgrammeValuesAreConvertedOnlyInPressureMode) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    panel.Settings().SetPressUnits(1);
    // Mode 0 is a pressure programme, so its value is converted like a flow channel's stage flow;
    // mode 2 stores the 10 unconverted.
    gas.SetMode(METHOD_SLOT_WORK, 0);
    Set(0, gas, kGcTestIsoBar, 0, ParamValue::Text("10"), 0);
    EXPECT_NEAR(gas.GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 68.94757f, 0.001f);
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 0, 0), "10.0");

    gas.SetMode(METHOD_SLOT_WORK, 2);  // a flow programme has no pressure unit
    Set(0, gas, kGcTestIsoBar, 0, ParamValue::Text("10"), 0);
    EXPECT_FLOAT_EQ(gas.GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 10.0f);
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 0, 0), "10.0");
}

TEST_F(GasChannelParamsTest, AStepFieldFromAPcLengthensTheProgrammeAFileWriteDoesNot) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    // Sub 5: the rate of step 1.
    Set(1, gas, kGcTestIsoBar, 5, ParamValue::Text("2.5"), kGcTestPc);
    // A PC's write to step 1 of a one-step programme adds that step, so the count becomes 2.
    EXPECT_EQ(gas.GetProgramPointCount(METHOD_SLOT_COMP1), 2);
    EXPECT_FLOAT_EQ(gas.GetProgramPoint(METHOD_SLOT_COMP1, 1).GetRate(), 2.5f);

    // The unit's own write to a step past the end is dropped: the count stays 1 and step 0's rate
    // keeps 0.
    Set(0, gas, kGcTestIsoBar, 5, ParamValue::Text("2.5"), 0);
    EXPECT_EQ(gas.GetProgramPointCount(METHOD_SLOT_WORK), 1);
    EXPECT_FLOAT_EQ(gas.GetProgramPoint(METHOD_SLOT_WORK, 0).GetRate(), 0.0f);

    // The method reader lengthens like a PC.
    Set(0, gas, kGcTestIsoBar, 7, ParamValue::Text("1.5"), kSourceMethodFile);
    EXPECT_EQ(gas.GetProgramPointCount(METHOD_SLOT_WORK), 3);
    // Sub 7 is the time of step 2, given in minutes and stored in hundredths of a second: 1.5
    // times 6000 is 9000, and steps 1 and 2 are added to reach it.
    EXPECT_EQ(gas.GetProgramPoint(METHOD_SLOT_WORK, 2).GetTime().Get(), 9000u);
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 7, 0), "1.5");
}

TEST_F(GasChannelParamsTest, BadValuesAndStepsBeyondAnyProgrammeChangeNothing) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    gas.SetCoolingGas(12.0f);
    gas.FindProgramPoint(METHOD_SLOT_COMP1, 0)->SetValue(3.0f);
    for (const char* text : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(text);
        // Neither a stage flow nor a programme value takes a nan or infinite text, so the earlier
        // values 12 and 3 stay.
        Set(0, gas, kGcTestCoolingGas, 0, ParamValue::Text(text), 0);
        Set(1, gas, kGcTestIsoBar, 0, ParamValue::Text(text), kGcTestPc);
        EXPECT_FLOAT_EQ(gas.GetCoolingGas(), 12.0f);
        EXPECT_FLOAT_EQ(gas.GetProgramPoint(METHOD_SLOT_COMP1, 0).GetValue(), 3.0f);
    }
    // Finite but beyond a float: kept at the float's end, never undefined.
    Set(1, gas, kGcTestIsoBar, 0, ParamValue::Text("1e300"), kGcTestPc);
    EXPECT_TRUE(std::isfinite(gas.GetProgramPoint(METHOD_SLOT_COMP1, 0).GetValue()));

    // A step past what a 16-bit count can hold must not wrap onto step 0.
    gas.FindProgramPoint(METHOD_SLOT_COMP1, 0)->SetValue(3.0f);
    // Sub 3 times 65536 is the value of step 65536, which a 16-bit step count would wrap to 0; the
    // write is dropped and the read gives zero text.
    Set(1, gas, kGcTestIsoBar, 3u * 65536u, ParamValue::Text("9"), kGcTestPc);
    EXPECT_EQ(gas.GetProgramPointCount(METHOD_SLOT_COMP1), 1);
    EXPECT_FLOAT_EQ(gas.GetProgramPoint(METHOD_SLOT_COMP1, 0).GetValue(), 3.0f);
    EXPECT_EQ(Get(1, gas, kGcTestIsoBar, 3u * 65536u, kGcTestPc), "0.0000");
}

TEST_F(GasChannelParamsTest, ProgrammeTextsHaveFourDecimalsForAPcAndOneForThePanel) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    gas.FindProgramPoint(METHOD_SLOT_WORK, 0)->SetValue(12.25f);
    gas.FindProgramPoint(METHOD_SLOT_WORK, 0)->SetRate(3.0f);
    // A PC source reads four decimals and the panel reads one; source 3 reads like a PC and the
    // method file like the panel.
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 0, kGcTestPc), "12.2500");
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 0, 0), "12.2");
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 2, 3), "3.0000");
    EXPECT_EQ(Get(0, gas, kGcTestIsoBar, 2, kSourceMethodFile), "3.0");
}

TEST_F(GasChannelParamsTest, StepCountTakesZeroAsOne) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    Set(0, gas, kGcTestCountIsoBar, 0, ParamValue::Text("4"), 0);
    EXPECT_EQ(Get(0, gas, kGcTestCountIsoBar, 0, 0), "4");
    Set(0, gas, kGcTestCountIsoBar + 2, 0, ParamValue::Text("0"), 0);  // "CountIsoBarThird~": the same channel
    EXPECT_EQ(gas.GetProgramPointCount(METHOD_SLOT_WORK), 1);
}

TEST_F(GasChannelParamsTest, QuantityViewsWriteOnlyTheModesOwnAndReadTheOthersConverted) {
    Inlet inlet = AddInlet(1, 1);
    inlet.injector->SetColumnLength(30.0f);
    inlet.injector->SetColumnDiametr(0.32f);
    CGasChannel& carrier = *inlet.carrier;
    // Mode 0 gives the slot a pressure programme, so on this capillary carrier the pressure view
    // is the one written and the speed view is derived from it.
    carrier.SetMode(METHOD_SLOT_COMP1, 0);
    carrier.FindProgramPoint(METHOD_SLOT_COMP1, 0)->SetValue(100.0f);

    // The slot's programme gives pressure: a speed write is ignored.
    Set(1, carrier, kGcTestIsoSpeed, 0, ParamValue::Text("30"), kGcTestPc);
    // Sub 0 would set step 0 and sub 3 would add step 1; both speed writes leave the programme at
    // one step of 100.
    Set(1, carrier, kGcTestIsoSpeed, 3, ParamValue::Text("30"), kGcTestPc);
    EXPECT_EQ(carrier.GetProgramPointCount(METHOD_SLOT_COMP1), 1);
    EXPECT_FLOAT_EQ(carrier.GetProgramPoint(METHOD_SLOT_COMP1, 0).GetValue(), 100.0f);

    // The speed read is the chromatograph's column gas calculation for the pressure 100, formatted
    // with four decimals for the PC; the ASSERT_NE rules out the raw 100 being echoed back.
    const float speed = chrom.CalcColumnGasForStep(carrier, METHOD_SLOT_COMP1, 100.0f, 1, 2);
    ASSERT_GT(speed, 0.0f);
    ASSERT_NE(speed, 100.0f);
    std::string expected;
    EXPECT_EQ(Get(1, carrier, kGcTestIsoSpeed, 0, kGcTestPc), FormatParam(expected, "%1.4f", static_cast<double>(speed)));
    EXPECT_EQ(Get(1, carrier, kGcTestIsoPress, 0, kGcTestPc), "100.0000");

    // The pressure view is the mode's own: written, lengthened by any nonzero source.
    Set(1, carrier, kGcTestIsoPress, 3, ParamValue::Text("150"), kGcTestPc);
    EXPECT_EQ(carrier.GetProgramPointCount(METHOD_SLOT_COMP1), 2);
    EXPECT_FLOAT_EQ(carrier.GetProgramPoint(METHOD_SLOT_COMP1, 1).GetValue(), 150.0f);
}

TEST_F(GasChannelParamsTest, ModeOfAChannelThatCarriesForNoCapillaryInjectorStaysButIsAnnounced) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    gas.SetCoolingGas(12.34f);
    gas.SetEconomyGas(5.67f);
    gas.SetBurningGas(8.9f);
    const float cooling = gas.GetCoolingGas();
    const float economy = gas.GetEconomyGas();
    const float burning = gas.GetBurningGas();
    // Mode 2 from a PC on a channel that no injector uses is not taken, so the slot keeps mode 0.
    Set(1, gas, kGcTestMode, 0, ParamValue::Byte(2), kGcTestPc);
    EXPECT_EQ(gas.GetMode(METHOD_SLOT_COMP1), 0);
    // No conversion into the same quantity: the flows keep their hundredths.
    EXPECT_EQ(gas.GetCoolingGas(), cooling);
    EXPECT_EQ(gas.GetEconomyGas(), economy);
    EXPECT_EQ(gas.GetBurningGas(), burning);
    // The refused mode still queues change records for source 1 of the three stage-flow rows, each
    // with sub 0.
    const std::vector<ParamAddress> records = Drain(1);
    for (uint32_t param : {kGcTestCoolingGas, kGcTestEconomyGas, kGcTestBurningGas}) {
        EXPECT_TRUE(Has(records, {1, Uid(gas), param, 0})) << param;
    }
    EXPECT_EQ(Get(1, gas, kGcTestMode, 0, kGcTestPc), "0");
}

TEST_F(GasChannelParamsTest, ModeOfACapillaryCarrierConvertsItsProgrammeOnce) {
    Inlet inlet = AddInlet(1, 1);
    inlet.injector->SetColumnLength(30.0f);
    inlet.injector->SetColumnDiametr(0.32f);
    CGasChannel& carrier = *inlet.carrier;
    carrier.SetProgramPointCount(METHOD_SLOT_COMP2, 2);
    carrier.FindProgramPoint(METHOD_SLOT_COMP2, 0)->SetValue(100.0f);
    carrier.FindProgramPoint(METHOD_SLOT_COMP2, 1)->SetValue(150.0f);
    const float first = chrom.CalcColumnGasForStep(carrier, METHOD_SLOT_COMP2, 100.0f, 1, 2);
    const float second = chrom.CalcColumnGasForStep(carrier, METHOD_SLOT_COMP2, 150.0f, 1, 2);

    // Source 2 writes class 2, its own copy COMP2; mode 1 converts each of the two steps once,
    // turning 100 and 150 into the calculated column gas values.
    Set(2, carrier, kGcTestMode, 0, ParamValue::Byte(1), 2);
    EXPECT_EQ(carrier.GetMode(METHOD_SLOT_COMP2), 1);
    EXPECT_FLOAT_EQ(carrier.GetProgramPoint(METHOD_SLOT_COMP2, 0).GetValue(), first);
    EXPECT_FLOAT_EQ(carrier.GetProgramPoint(METHOD_SLOT_COMP2, 1).GetValue(), second);
    EXPECT_EQ(carrier.GetMode(METHOD_SLOT_WORK), 0);  // other slots keep theirs
}

TEST_F(GasChannelParamsTest, PrelaunchIsASwitchAndAlwaysOnForAnInjectorsSplitLines) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    Set(0, gas, kGcTestPrelaunch, 0, ParamValue::Byte(1), 0);
    EXPECT_EQ(Get(0, gas, kGcTestPrelaunch, 0, 0), "1");
    // Prelaunch is a switch: 1 reads "1", while 5 is out of range and reads "0".
    Set(0, gas, kGcTestPrelaunch, 0, ParamValue::Byte(5), 0);  // out of range: off
    EXPECT_EQ(Get(0, gas, kGcTestPrelaunch, 0, 0), "0");

    Inlet inlet = AddInlet(1, 1);
    Set(1, *inlet.split, kGcTestPrelaunch, 0, ParamValue::Byte(0), kGcTestPc);
    Set(1, *inlet.third, kGcTestPrelaunch, 0, ParamValue::Byte(0), kGcTestPc);
    Set(1, *inlet.carrier, kGcTestPrelaunch, 0, ParamValue::Byte(0), kGcTestPc);
    // On an injector's in-port the split and third lines keep prelaunch 1 even when 0 is written,
    // while the carrier takes the 0.
    EXPECT_EQ(inlet.split->GetPrelaunch(METHOD_SLOT_COMP1), 1);
    EXPECT_EQ(inlet.third->GetPrelaunch(METHOD_SLOT_COMP1), 1);
    EXPECT_EQ(inlet.carrier->GetPrelaunch(METHOD_SLOT_COMP1), 0);
}

TEST_F(GasChannelParamsTest, FirstStepTimeOfASplitLineInPulsedSplitModeMovesTheValveAndTheOtherLine) {
    Inlet inlet = AddInlet(1, 1);
    auto* valve = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(valve);
    inlet.inPort->SetValve(valve);
    // Split mode 2 is pulsed split for slot COMP1 only; the valve joins the in-port so the first
    // step's time can move its first switching.
    inlet.inPort->SetSplitMode(METHOD_SLOT_COMP1, 2);

    // Sub 1 is step 0's time: 5 minutes are stored as 30000 hundredths, and the same write
    // lengthens the split line to three steps and sets the valve switching and the third line's
    // step 0 to 30000.
    Set(1, *inlet.split, kGcTestIsoBar, 1, ParamValue::Text("5"), kGcTestPc);
    EXPECT_EQ(inlet.split->GetProgramPoint(METHOD_SLOT_COMP1, 0).GetTime().Get(), 30000u);
    EXPECT_EQ(inlet.split->GetProgramPointCount(METHOD_SLOT_COMP1), 3);  // pulsed split needs three steps
    EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_COMP1, 0).GetTime().Get(), 30000u);
    EXPECT_EQ(inlet.third->GetProgramPoint(METHOD_SLOT_COMP1, 0).GetTime().Get(), 30000u);
    // Changes for the valve's switch row and the third line's iso bar row are queued for source 1,
    // both with sub 0.
    const std::vector<ParamAddress> records = Drain(1);
    EXPECT_TRUE(Has(records, {1, Uid(*valve), kGcTestSwitch, 0}));
    EXPECT_TRUE(Has(records, {1, Uid(*inlet.third), kGcTestIsoBar, 0}));

    // The same from the third line moves the split line; another slot's split mode is not pulsed.
    Set(1, *inlet.third, kGcTestIsoBar, 1, ParamValue::Text("2"), kGcTestPc);
    EXPECT_EQ(inlet.split->GetProgramPoint(METHOD_SLOT_COMP1, 0).GetTime().Get(), 12000u);
    Set(2, *inlet.split, kGcTestIsoBar, 1, ParamValue::Text("7"), 2);
    EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_COMP2, 0).GetTime().Get(), 0u);
    EXPECT_EQ(inlet.third->GetProgramPoint(METHOD_SLOT_COMP2, 0).GetTime().Get(), 0u);
}

TEST_F(GasChannelParamsTest, SplitLineFirstValueInPulsedSplitModeIsZero) {
    Inlet inlet = AddInlet(1, 1);
    // Checks that AddInlet's injector lies in channel 0, the panel's single channel.
    ASSERT_TRUE(chrom.GetChannel(0).HasElement(inlet.injector));
    inlet.inPort->SetSplitMode(METHOD_SLOT_COMP1, 2);
    // In pulsed split mode the split line's first value is stored as 0 whatever is written; with
    // split mode 0 the 40 is kept.
    Set(1, *inlet.split, kGcTestIsoBar, 0, ParamValue::Text("40"), kGcTestPc);
    EXPECT_FLOAT_EQ(inlet.split->GetProgramPoint(METHOD_SLOT_COMP1, 0).GetValue(), 0.0f);

    inlet.inPort->SetSplitMode(METHOD_SLOT_COMP1, 0);
    Set(1, *inlet.split, kGcTestIsoBar, 0, ParamValue::Text("40"), kGcTestPc);
    EXPECT_FLOAT_EQ(inlet.split->GetProgramPoint(METHOD_SLOT_COMP1, 0).GetValue(), 40.0f);
}

TEST_F(GasChannelParamsTest, GasSaverOfAVaporizerInPortGivesTheCarrierTwoSteps) {
    // Subtypes 0 give a vaporizer in-port; with the gas saver on, a PC write to the carrier's step
    // 0 gives it a second step.
    Inlet inlet = AddInlet(0, 0);
    inlet.inPort->SetGasSaver(METHOD_SLOT_COMP1, 1);
    Set(1, *inlet.carrier, kGcTestIsoBar, 0, ParamValue::Text("50"), kGcTestPc);
    EXPECT_EQ(inlet.carrier->GetProgramPointCount(METHOD_SLOT_COMP1), 2);
    // From the panel nothing grows.
    inlet.inPort->SetGasSaver(METHOD_SLOT_WORK, 1);
    Set(0, *inlet.carrier, kGcTestIsoBar, 0, ParamValue::Text("50"), 0);
    EXPECT_EQ(inlet.carrier->GetProgramPointCount(METHOD_SLOT_WORK), 1);
}

TEST_F(GasChannelParamsTest, PsiReadingsAndFixedTexts) {
    CGasChannel& gas = AddGas(kGcTestFlowKind);
    panel.Settings().SetPressUnits(1);
    // Row 661 shows the first reading unconverted, while row 662 converts the second: 68.94757
    // divided by 6.894757 gives "10.0".
    gas.SetFirstReading(100.0f);
    gas.SetSecondReading(68.94757f);
    EXPECT_EQ(Get(0, gas, 661, 0, 0), "100.0");  // "FC": the pressure reading as it is
    EXPECT_EQ(Get(0, gas, 662, 0, 0), "10.0");   // "FP"
    // Rows 493, 695 and 689 read fixed texts, and the unknown row 999 reads "0".
    EXPECT_EQ(Get(0, gas, 493, 0, 0), "1");
    EXPECT_EQ(Get(0, gas, 695, 0, 0), "1");      // "RRGType"
    EXPECT_EQ(Get(0, gas, 689, 0, 0), "1.0");    // "Multiplier="
    EXPECT_EQ(Get(0, gas, 999, 0, 0), "0");      // no such row
}

}  // namespace
