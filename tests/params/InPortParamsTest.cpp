// The in-port's parameters through the panel's parameter access: the programmes the split mode and the gas
// saver give its gas lines, the valve that follows the split mode, its type and links, and its method values
// kept by a method file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "model/Channel.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/InletParamsRig.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

// Named, not anonymous: the unity build joins the test sources, whose helpers share names.
namespace inport_params_test {

using inlet_rig::InletParamsTest;
using inlet_rig::kFirstPc;
using inlet_rig::kPanel;
using inlet_rig::Point;
using model_rig::Make;

// Parameter numbers as the panel's parameter access takes them. The tests set and read the
// in-port, valve, thermostat and gas lines by them, and each change notice in the drained lists
// names one of them.
constexpr uint32_t kParamSwitch = 134;
constexpr uint32_t kParamPrelaunch = 191;
constexpr uint32_t kParamDivision = 261;
constexpr uint32_t kParamInPortType = 280;
constexpr uint32_t kParamVaporizer = 281;
constexpr uint32_t kParamValve = 283;
constexpr uint32_t kParamSplitMode = 285;
constexpr uint32_t kParamGasSaver = 286;
constexpr uint32_t kParamOnColumn = 287;
constexpr uint32_t kParamLabel = 289;
constexpr uint32_t kParamSeptumPurge = 290;
constexpr uint32_t kParamSampleVolume = 292;
constexpr uint32_t kParamSolventType = 293;
constexpr uint32_t kParamTap = 294;
constexpr uint32_t kParamIsoBar = 469;
constexpr uint32_t kParamHeatingType = 618;
constexpr uint8_t kSlot = METHOD_SLOT_COMP2;  // the second PC's copy
// The source passed together with kSlot in the writes below. Drain(2) then collects the notices
// this PC is sent.
constexpr ParamSource kSecondPc = 2;
// Programme times are counted in hundredths of a second. For example, 0.5 minute is stored as
// 3000.
constexpr uint32_t kMinute = 6000;

// An in-port whose regulators give it a carrier and the second and third gas lines, each with a programme
// of one point in every slot, and a valve whose programmes have one step.
class InPortParamsTest : public InletParamsTest {
protected:
    // Type 1 is the split in-port and type 0 the packed one. The injector gets 1 as its second
    // argument only for type 1.
    void Build(uint8_t type) {
        inPort = AddInPort(type);
        // Regulators in in-port slots 0 to 2 provide the gas channels that the carrier, split and
        // purge fields take below.
        for (uint8_t slot = 0; slot < 3; ++slot) {
            inPort->SetRegulator(slot, AddRegulator(0, slot));
        }
        injector = AddInjector(inPort, type == 1 ? 1 : 0);
        carrier = inPort->GetGasChannel(0);
        split = inPort->GetGasChannel(1);
        purge = inPort->GetGasChannel(2);
        // Each point reads as {value, time, rate}. This one-point baseline, the same in every
        // method slot, is what later tests compare against to show that a programme was left
        // alone.
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            for (CGasChannel* gas : {carrier, split, purge}) {
                SetProgram(*gas, slot, {{50.0f, 500, 0.0f}});
            }
        }
        valve = Make<CClapan>(TYPE_CLAPAN);
        chrom.AddClapan(valve);
        // Each slot's first switching starts disabled, so a test can see the valve link enable it.
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            valve->SetSwitchingsCount(slot, 1);
            valve->FindSwitching(slot, 0)->SetEnabled(0);
        }
    }
    // Writes as the second PC into that PC's own method slot.
    void SetSplitMode(uint8_t mode) {
        Set(*inPort, kParamSplitMode, ParamValue::Byte(mode), kSecondPc, 0, kSlot);
    }

    // These stay null until Build runs; tests that build their own in-port leave them null.
    CInPort* inPort = nullptr;
    CInjector* injector = nullptr;
    CGasChannel* carrier = nullptr;
    CGasChannel* split = nullptr;
    CGasChannel* purge = nullptr;
    CClapan* valve = nullptr;
};

using Programme = std::vector<Point>;

TEST_F(InPortParamsTest, ValveSplitModeShapesBothLinesAndOpensTheValveAfterAMinute) {
    Build(1);
    inPort->SetValve(valve);
    // Mode 2 is the valve split mode. Both the split and purge lines restart at zero for a minute,
    // and the valve switches at that minute.
    SetSplitMode(2);

    EXPECT_EQ(inPort->GetSplitMode(kSlot), 2);
    EXPECT_EQ(Program(*split, kSlot),
              (Programme{{0.0f, kMinute, 0.0f}, {30.0f, 3 * kMinute, 200.0f}, {10.0f, 0, 0.0f}}));
    EXPECT_EQ(Program(*purge, kSlot), (Programme{{0.0f, kMinute, 0.0f}, {3.0f, 0, 0.0f}}));
    EXPECT_EQ(valve->GetSwitching(kSlot, 0).GetTime().Get(), kMinute);
    // Prelaunch is set in every slot, not only kSlot. That is why the first PC is sent the valve's
    // prelaunch notice below.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(valve->GetPrelaunch(slot), 1) << "slot " << int{slot};
    }
    // Other slots keep their programmes.
    EXPECT_EQ(Program(*split, METHOD_SLOT_WORK), (Programme{{50.0f, 500, 0.0f}}));

    // The second PC hears of both lines and the valve; the first only of the valve.
    const std::vector<ParamAddress> second = Drain(2);
    // The split line is sent exactly once, while the purge line's count is only bounded from
    // below.
    EXPECT_EQ(CountOf(second, {kSlot, Uid(*split), kParamIsoBar, 0}), 1u);
    EXPECT_GE(CountOf(second, {kSlot, Uid(*purge), kParamIsoBar, 0}), 1u);
    EXPECT_EQ(CountOf(second, {kSlot, Uid(*valve), kParamSwitch, 0}), 1u);
    const std::vector<ParamAddress> first = Drain(1);
    EXPECT_EQ(CountOf(first, {kSlot, Uid(*split), kParamIsoBar, 0}), 0u);
    EXPECT_EQ(CountOf(first, {kSlot, Uid(*valve), kParamPrelaunch, 0}), 1u);
}

TEST_F(InPortParamsTest, SplitModeOutOfRangeIsSplitWithOnePointEach) {
    Build(1);
    // Two points replace the baseline. Out-of-range mode 7 then keeps only the first point's value
    // 5 and rate 20, with its time set to 0: {5, 700, 20} becomes {5, 0, 20}.
    SetProgram(*split, kSlot, {{5.0f, 700, 20.0f}, {8.0f, 900, 0.0f}});
    SetSplitMode(7);

    EXPECT_EQ(inPort->GetSplitMode(kSlot), 0);
    EXPECT_EQ(Program(*split, kSlot), (Programme{{5.0f, 0, 20.0f}}));
    EXPECT_EQ(Program(*purge, kSlot), (Programme{{3.0f, 0, 0.0f}}));
}

TEST_F(InPortParamsTest, SplitlessModeHoldsTheSplitLineForAMinute) {
    Build(1);
    // Unlike mode 2, mode 1 keeps the line's current first value, 50, for the first minute. Only
    // the split line gets rate 200.
    SetSplitMode(1);
    EXPECT_EQ(Program(*split, kSlot), (Programme{{50.0f, kMinute, 200.0f}, {10.0f, 0, 0.0f}}));
    EXPECT_EQ(Program(*purge, kSlot), (Programme{{50.0f, kMinute, 0.0f}, {1.0f, 0, 0.0f}}));
}

TEST_F(InPortParamsTest, PackedInPortKeepsItsProgrammesAndOnlyTheValveFollows) {
    Build(0);
    inPort->SetValve(valve);
    // A packed in-port keeps its baseline programmes under mode 2. Its valve's first switching is
    // at 500, not at kMinute as with a split in-port.
    SetSplitMode(2);

    EXPECT_EQ(Program(*split, kSlot), (Programme{{50.0f, 500, 0.0f}}));
    EXPECT_EQ(valve->GetSwitching(kSlot, 0).GetTime().Get(), 500u);
    // Checked in the working slot to show that prelaunch spreads beyond kSlot.
    EXPECT_EQ(valve->GetPrelaunch(METHOD_SLOT_WORK), 1);
    EXPECT_EQ(Program(*purge, kSlot), (Programme{{50.0f, 500, 0.0f}}));
}

TEST_F(InPortParamsTest, GasSaverAddsOneSavingPointAndStartsTheCarrierEarly) {
    Build(0);
    Set(*inPort, kParamGasSaver, ParamValue::Byte(1), kSecondPc, 0, kSlot);
    // The packed carrier's one baseline point gains a second saving point, value 10.
    ASSERT_EQ(carrier->GetProgramPointCount(kSlot), 2);
    EXPECT_EQ(carrier->GetProgramPoint(kSlot, 1).GetValue(), 10.0f);
    EXPECT_EQ(carrier->GetPrelaunch(kSlot), 1);
    EXPECT_EQ(CountOf(Drain(2), {kSlot, Uid(*carrier), kParamIsoBar, 0}), 1u);

    // Writing the same value again adds no third point.
    Set(*inPort, kParamGasSaver, ParamValue::Byte(1), kSecondPc, 0, kSlot);
    EXPECT_EQ(carrier->GetProgramPointCount(kSlot), 2);

    // Out of range is off: the programme stays, the early start ends.
    Set(*inPort, kParamGasSaver, ParamValue::Byte(5), kSecondPc, 0, kSlot);
    EXPECT_EQ(inPort->GetGasSaver(kSlot), 0);
    EXPECT_EQ(carrier->GetProgramPointCount(kSlot), 2);
    EXPECT_EQ(carrier->GetPrelaunch(kSlot), 0);
}

TEST_F(InPortParamsTest, GasSaverLeavesASplitInPortAlone) {
    // On a split in-port the saver value is stored as 1, but the carrier keeps its one point and
    // gets no early start.
    Build(1);
    Set(*inPort, kParamGasSaver, ParamValue::Byte(1), kSecondPc, 0, kSlot);
    EXPECT_EQ(inPort->GetGasSaver(kSlot), 1);
    EXPECT_EQ(carrier->GetProgramPointCount(kSlot), 1);
    EXPECT_EQ(carrier->GetPrelaunch(kSlot), 0);
}

TEST_F(InPortParamsTest, DivisionIsZeroWhileTheValveSplits) {
    Build(1);
    SetSplitMode(2);
    Set(*inPort, kParamDivision, "25", kSecondPc, 0, kSlot);
    EXPECT_EQ(inPort->GetDivision(kSlot), 0.0f);
    // The default Set and Get use a slot that was not switched to mode 2, so 25 is kept. A PC
    // reads it with four decimals.
    Set(*inPort, kParamDivision, "25");
    EXPECT_EQ(Get(*inPort, kParamDivision, kFirstPc), "25.0000");
}

// Each text overflows a float. The stored value saturates at ±FLT_MAX, while the division
// saturates at UINT32_MAX / 1000 (about 4294967.3) and clamps negative input to 0.
TEST_F(InPortParamsTest, RealsBeyondTheFloatRangeAreKeptFinite) {
    Build(1);
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        uint32_t param;
        float (CInPort::*stored)(uint8_t) const;
        const char* text;
        float expected;
    };
    // The division is kept in thousandths of a 32-bit word: its top is what it saturates at.
    const float kDivisionTop = static_cast<float>(UINT32_MAX) / 1000.0f;
    const Case cases[] = {
        {kParamSeptumPurge, &CInPort::GetSeptumPurge, "2e300", kMax},
        {kParamSeptumPurge, &CInPort::GetSeptumPurge, "-2e300", -kMax},
        {kParamSampleVolume, &CInPort::GetSampleVolume, "2e300", kMax},
        {kParamSampleVolume, &CInPort::GetSampleVolume, "-2e300", -kMax},
        {kParamDivision, &CInPort::GetDivision, "2e300", kDivisionTop},
        {kParamDivision, &CInPort::GetDivision, "-2e300", 0.0f},
    };
    for (const Case& c : cases) {
        Set(*inPort, c.param, c.text, kSecondPc, 0, kSlot);
        // Calls the case's getter through its member pointer for kSlot.
        EXPECT_EQ(((*inPort).*c.stored)(kSlot), c.expected) << c.param << " " << c.text;
        // The split line's first point carries the septum purge as part of a sum.
        EXPECT_TRUE(std::isfinite(split->GetProgramPoint(kSlot, 0).GetValue())) << c.param << " " << c.text;
    }
}

TEST_F(InPortParamsTest, ValveIsNamedByPhysicalNumberAndEnablesItsFirstSteps) {
    Build(0);
    // Named with the default source and slot. The first switching is nevertheless enabled in every
    // slot.
    Set(*inPort, kParamValve, ParamValue::Byte(1));
    EXPECT_EQ(inPort->GetValve(), valve);
    EXPECT_EQ(Get(*inPort, kParamValve), "1");
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(valve->GetSwitching(slot, 0).IsEnabled(), 1) << "slot " << int{slot};
    }
    // No valve with physical number 4: none.
    Set(*inPort, kParamValve, ParamValue::Byte(5));
    // The link is cleared rather than kept, and it reads back as "0".
    EXPECT_EQ(inPort->GetValve(), nullptr);
    EXPECT_EQ(Get(*inPort, kParamValve), "0");
}

TEST_F(InPortParamsTest, FeedLinksFollowTheInPortType) {
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetNumber(3);
    chrom.AddVaporizer(vaporizer);
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);

    // An in-port fed by a tap never keeps a vaporizer, whatever it names.
    CInPort* tapPort = AddInPort(4);
    // The vaporizer is linked directly first, so the write below shows that naming one clears the
    // link rather than merely being refused.
    tapPort->SetVaporizer(vaporizer);
    Set(*tapPort, kParamVaporizer, ParamValue::Byte(3));
    EXPECT_EQ(tapPort->GetVaporizer(), nullptr);

    // The tap is named by its component number. Linking it disables the tap, and naming 0 unlinks
    // it and enables it again.
    Set(*tapPort, kParamTap, ParamValue::Byte(static_cast<uint8_t>(tap->GetCompNumber())));
    EXPECT_EQ(tapPort->GetTap(), tap);
    EXPECT_EQ(tap->IsEnabled(), 0);
    Set(*tapPort, kParamTap, ParamValue::Byte(0));
    EXPECT_EQ(tapPort->GetTap(), nullptr);
    EXPECT_EQ(tap->IsEnabled(), 1);

    CInPort* vaporizerPort = AddInPort(0, 1);
    // Vaporizer 3 is the one given number 3 above.
    Set(*vaporizerPort, kParamVaporizer, ParamValue::Byte(3));
    EXPECT_EQ(vaporizerPort->GetVaporizer(), vaporizer);
    EXPECT_EQ(Get(*vaporizerPort, kParamVaporizer), "3");
}

TEST_F(InPortParamsTest, TypeOutOfRangeIsSplitAndTheVaporizerHeatsAsTheTypeNeeds) {
    CInPort* port = AddInPort(0);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    vaporizer->SetThermostat(thermostat);
    port->SetVaporizer(vaporizer);

    Set(*port, kParamInPortType, ParamValue::Byte(9));
    // Out-of-range type 9 is stored as 1, the split type.
    EXPECT_EQ(port->GetInPortType(), 1);
    EXPECT_EQ(thermostat->GetHeatingType(), 0);

    Set(*port, kParamInPortType, ParamValue::Byte(2));
    EXPECT_EQ(thermostat->GetHeatingType(), 1);
    // Nothing was drained earlier, so the count covers the notices from both type writes above.
    EXPECT_EQ(CountOf(Drain(1), {0, Uid(*thermostat), kParamHeatingType, 0}), 2u);

    // Fed by a tap from now on: the vaporizer goes.
    Set(*port, kParamInPortType, ParamValue::Byte(4));
    EXPECT_EQ(port->GetVaporizer(), nullptr);
}

TEST_F(InPortParamsTest, OnColumnHeatsTheVaporizerWithTheColumnsProgrammes) {
    CInPort* port = AddInPort(0);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* heater = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(heater);
    vaporizer->SetThermostat(heater);
    port->SetVaporizer(vaporizer);
    auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    chrom.AddSingleTherm(column);
    auto* oven = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(oven);
    column->SetThermostat(oven);
    IsoTherm step;
    step.SetValue(85.0f);
    // The oven's two-step programme exists only in kSlot. The on-column write carries no slot, yet
    // the heater's kSlot copy ends with two steps, the second at 85.
    oven->SetProgram(kSlot, TempProgram{step, step});

    Set(*port, kParamOnColumn, ParamValue::Byte(1));
    EXPECT_EQ(port->GetOnColumn(), 1);
    EXPECT_EQ(heater->GetIsoThermsCount(kSlot), 2);
    EXPECT_EQ(heater->GetIsoTherm(kSlot, 1).GetValue(), 85.0f);
}

TEST_F(InPortParamsTest, ThirdRegulatorByNumberTakesAnyGenerationAndNothingBeyondSixteenBits) {
    CInPort* port = AddInPort(1);
    CInPort* other = AddInPort(1, 1);
    CRegulator* regulator = AddRegulator(1, 3);
    regulator->SetFuncRegulator();
    // The regulator starts on another in-port's third slot, so the write below has to move it.
    other->SetRegulator(2, regulator);
    // The port is set to the old gas board while the regulator is marked new, which shows the
    // lookup accepts either.
    port->SetUseOldGasBoard(1);

    // The number is 256 × board + channel: 256 × 1 + 3 = 259.
    Set(*port, 145, "259");  // board 1, channel 3
    EXPECT_EQ(port->GetRegulator(2), regulator);
    EXPECT_EQ(other->GetRegulator(2), nullptr);
    EXPECT_EQ(Get(*port, 145), "259");

    // 65536 + 259 cut to 16 bits would name it again.
    Set(*port, 145, "65795");
    // The regulator is released from the port, not kept, and the row reads "0".
    EXPECT_EQ(port->GetRegulator(2), nullptr);
    EXPECT_EQ(Get(*port, 145), "0");
}

TEST_F(InPortParamsTest, LabelIsStoredWithoutControlBytes) {
    CInPort* port = AddInPort(0);
    Set(*port, kParamLabel, "Front\n[INPORT]\r");
    // The newline and carriage return each become a space, while the brackets stay.
    EXPECT_EQ(Get(*port, kParamLabel), "Front [INPORT] ");
}

TEST_F(InPortParamsTest, MethodFileKeepsTheInPortsSampleSettings) {
    Build(1);
    // These writes use the default slot, and the text below is written from METHOD_SLOT_WORK.
    Set(*inPort, kParamSplitMode, ParamValue::Byte(1));
    Set(*inPort, kParamSeptumPurge, "3.5");
    Set(*inPort, kParamSampleVolume, "1.2");
    Set(*inPort, kParamSolventType, ParamValue::Byte(7));
    // The same parameter access both writes the text and reads it back.
    PanelMethodParams params(panel);
    const std::string text = MethodFileText("m", chrom, panel, params, METHOD_SLOT_WORK);

    // Zeroing each value first means the values checked below can only come from the text.
    Set(*inPort, kParamSplitMode, ParamValue::Byte(0));
    Set(*inPort, kParamSeptumPurge, "0");
    Set(*inPort, kParamSampleVolume, "0");
    Set(*inPort, kParamSolventType, ParamValue::Byte(0));
    ReadMethodFromFile(text, chrom, params, METHOD_SLOT_WORK);

    EXPECT_EQ(Get(*inPort, kParamSplitMode), "1");
    EXPECT_EQ(Get(*inPort, kParamSeptumPurge), "3.5");
    EXPECT_EQ(Get(*inPort, kParamSampleVolume), "1.2");
    EXPECT_EQ(Get(*inPort, kParamSolventType), "7");
}

}  // namespace inport_params_test
