/*
 * Tests CInjector, which keeps column values in scaled integers and its own reported states, and
 * otherwise works through its linked CInPort. Gas channels come from the regulators in the
 * in-port's slots, and readiness, leak, program, settings and method copy pass on to those
 * channels and the in-port. InjectorRig builds the usual chain; the tests without an in-port check
 * the neutral answers.
 */
#include "model/Injector.h"

#include <gtest/gtest.h>

#include "model/InPort.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// An injector on an in-port whose slot 0 holds a two-channel regulator: carrier and kind 1.
struct InjectorRig {
    // The two-channel regulator goes into slot 0, so kind 0 is its channel 0 and kind 1 its
    // channel 1. Tests that change the count later see the lookup follow at once.
    InjectorRig() {
        regulator.SetChannelCount(2);
        port.SetRegulator(0, &regulator);
        injector.SetInPort(&port);
    }
    CGasChannel& Carrier() { return regulator.GetGasChannel(0); }
    CGasChannel& Second() { return regulator.GetGasChannel(1); }

    CRegulator regulator;
    CInPort port;
    CInjector injector;
};

}  // namespace

TEST(InjectorTest, FreshInjector) {
    CInjector inj;
    // A fresh injector's comp number is the equal number plus 1: 2 gives 3.
    EXPECT_FLOAT_EQ(inj.GetPressureInOut(), 101.325f);
    EXPECT_EQ(inj.GetColumnType(), 0);
    EXPECT_EQ(inj.GetSubType(), 0);
    inj.SetEqualNumber(2);
    EXPECT_EQ(inj.GetCompNumber(), 3);
}

TEST(InjectorTest, ColumnValuesInHundredths) {
    CInjector inj;
    inj.SetColumnLength(30.0f);
    EXPECT_EQ(inj.GetColumnLengthRaw(), 3000u);
    EXPECT_EQ(inj.GetColumnLength(), 30.0f);
    inj.SetColumnLength(0.004f);
    EXPECT_EQ(inj.GetColumnLengthRaw(), 0u);
    inj.SetColumnDiametr(0.32f);
    EXPECT_EQ(inj.GetColumnDiametrRaw(), 32u);
    inj.SetDeadTime(1.25f);
    EXPECT_EQ(inj.GetDeadTime(), 1.25f);
    inj.SetPressureInOut(200.0f);
    EXPECT_EQ(inj.GetPressureInOut(), 200.0f);
}

// A negative entry would read back as some 42 million metres or minutes; it stores 0 instead.
TEST(InjectorTest, NegativeEntriesStoreZero) {
    CInjector inj;
    inj.SetColumnLength(-1.0f);
    inj.SetColumnDiametr(-0.25f);
    inj.SetDeadTime(-2.0f);
    inj.SetPressureInOut(-5.0f);
    EXPECT_EQ(inj.GetColumnLengthRaw(), 0u);
    EXPECT_EQ(inj.GetColumnDiametrRaw(), 0u);
    EXPECT_EQ(inj.GetDeadTime(), 0.0f);
    EXPECT_EQ(inj.GetPressureInOut(), 0.0f);
}

// Leak index 3 and gas index 200 are refused and read 0. Indices 2 and 0 keep their 1, and the
// others stay 0.
TEST(InjectorTest, ReportBytesOutOfRangeAreRefused) {
    CInjector inj;
    inj.SetReportedLeakState(2, 1);
    inj.SetReportedGasState(0, 1);
    inj.SetReportedLeakState(3, 1);
    inj.SetReportedGasState(200, 1);
    EXPECT_EQ(inj.GetReportedLeakState(2), 1);
    EXPECT_EQ(inj.GetReportedGasState(0), 1);
    EXPECT_EQ(inj.GetReportedLeakState(3), 0);
    EXPECT_EQ(inj.GetReportedGasState(200), 0);
    EXPECT_EQ(inj.GetReportedLeakState(0), 0);
    EXPECT_EQ(inj.GetReportedGasState(1), 0);
}

// The tab and the newline each become a space.
TEST(InjectorTest, NameIsStoredWithoutControlBytes) {
    CInjector inj;
    inj.SetInjectorName("Front\tinlet\n");
    EXPECT_EQ(inj.GetInjectorName(), "Front inlet ");
}

// With two channels in slot 0, kinds 0 and 1 both come from slot 0. With one channel, kind 1 moves
// to slot 1's channel 0. Kind 2 is never served by slot 0 and comes only from slot 2's regulator.
TEST(InjectorTest, GasKindsThroughTheInPort) {
    InjectorRig rig;
    CRegulator other;
    rig.port.SetRegulator(1, &other);
    EXPECT_EQ(rig.injector.GetGasChannel(0), &rig.Carrier());
    EXPECT_EQ(rig.injector.GetGasChannel(1), &rig.Second());

    // One channel in slot 0: kind 1 is slot 1's.
    rig.regulator.SetChannelCount(1);
    EXPECT_EQ(rig.injector.GetGasChannel(1), &other.GetGasChannel(0));

    // A three-channel regulator in slot 0 does not serve kind 2.
    rig.regulator.SetChannelCount(3);
    platform::sim::CaptureConsole console;
    EXPECT_EQ(rig.injector.GetGasChannel(2), nullptr);
    EXPECT_TRUE(console.Contains("ERROR: CInjector::GetGasChannel 2\n"));
    console.Clear();
    // HasGasChannel answers the same question without printing the error, which the emptied
    // console confirms.
    EXPECT_FALSE(rig.injector.HasGasChannel(2));
    EXPECT_FALSE(rig.injector.HasGasChannel(3));
    EXPECT_EQ(console.Text(), "");
    CRegulator third;
    rig.port.SetRegulator(2, &third);
    EXPECT_EQ(rig.injector.GetGasChannel(2), &third.GetGasChannel(0));
}

// Without an in-port the getters give neutral answers and the setters and CopyMethod change
// nothing readable. GetGasChannel returns nullptr and prints the error.
TEST(InjectorTest, WithoutInPortNeutralAnswers) {
    platform::sim::CaptureConsole console;
    CInjector inj;
    EXPECT_TRUE(inj.IsReady());
    EXPECT_TRUE(inj.IsCarrierGasPresent());
    EXPECT_FALSE(inj.HasProgram());
    EXPECT_FALSE(inj.IsLeakDetected());
    EXPECT_EQ(inj.GetGasType(), 0);
    EXPECT_EQ(inj.GetGasTypeForReg(0), 0);
    EXPECT_EQ(inj.GetDivision(0), 0.0f);
    EXPECT_EQ(inj.GetLeaklessControl(), 0u);
    EXPECT_EQ(inj.GetInPortRegulator(0), nullptr);
    EXPECT_FALSE(inj.HasInPortRegulator(0));
    inj.SetGasType(3);
    inj.SetDivision(0, 2.0f);
    inj.CopyMethod(1, 0);
    EXPECT_EQ(inj.GetGasChannel(0), nullptr);
    EXPECT_TRUE(console.Contains("ERROR: CInjector::GetGasChannel 0\n"));
}

// The regulator link, leak settings, old-board flag and division all land on the linked in-port.
TEST(InjectorTest, InPortRegulatorAndSettingsGoThroughTheInPort) {
    CInPort port;
    CInjector inj;
    inj.SetInPort(&port);
    CRegulator r;
    inj.SetInPortRegulator(1, &r);
    EXPECT_EQ(port.GetRegulator(1), &r);
    EXPECT_TRUE(inj.HasInPortRegulator(1));
    inj.ClearInPortRegulator(1);
    EXPECT_FALSE(port.HasRegulator(1));
    inj.SetLeaklessControl(1);
    inj.SetLeaklessValue(2.0f);
    inj.SetUseOldGasBoard(1);
    inj.SetDivision(3, 50.0f);
    EXPECT_EQ(port.GetLeaklessControl(), 1u);
    EXPECT_EQ(port.GetLeaklessValue(), 2.0f);
    EXPECT_EQ(port.GetUseOldGasBoard(), 1);
    EXPECT_EQ(port.GetDivision(3), 50.0f);
}

// With a flow-group carrier, column type 5 reads back as 1 and sets subtype 1, and column type 0
// resets the subtype to 0.
TEST(InjectorTest, ColumnTypeForcesCapillaryModes) {
    InjectorRig rig;
    rig.Carrier().SetKind(1);  // a flow-group carrier has modes
    rig.injector.SetColumnType(5);
    EXPECT_EQ(rig.injector.GetSubType(), 1);
    EXPECT_EQ(rig.injector.GetColumnType(), 1);
    rig.injector.SetColumnType(0);
    EXPECT_EQ(rig.injector.GetSubType(), 0);
}

// With helium economy on, the column gas type is 2 when the slot's carrier mode is flow (2) or
// speed (1), and the carrier's own 3 when it is pressure (0). With economy off it is 3 again, as
// are both plain gas-type getters.
TEST(InjectorTest, ColumnGasTypeWithHeliumEconomy) {
    InjectorRig rig;
    rig.Carrier().SetKind(1);
    rig.Carrier().SetGasType(3);
    rig.injector.SetHeliumEconomy(1);
    rig.Carrier().SetMode(0, 2);  // flow
    EXPECT_EQ(rig.injector.GetColumnGasType(0, 0), 2);
    rig.Carrier().SetMode(0, 0);  // pressure
    EXPECT_EQ(rig.injector.GetColumnGasType(0, 0), 3);
    rig.Carrier().SetMode(1, 1);  // speed
    EXPECT_EQ(rig.injector.GetColumnGasType(0, 1), 2);
    rig.injector.SetHeliumEconomy(0);
    EXPECT_EQ(rig.injector.GetColumnGasType(0, 1), 3);
    EXPECT_EQ(rig.injector.GetGasType(), 3);
    EXPECT_EQ(rig.injector.GetGasTypeForReg(7), 3);
}

// The carrier's reading against the second channel's set point, the column flow and the threshold.
TEST(InjectorTest, LeakIsAReadingAboveWhatShouldFlow) {
    const struct {
        float reading;
        bool leak;
    } cases[] = {
        {17.0f, false},  // 10 + 5 + 2 exactly: no leak
        {17.5f, true},
        {16.0f, false},
    };
    // A leak is a carrier reading strictly above 10 + 5 + 2 = 17, so 17 is no leak and 17.5 is
    // one.
    for (const auto& c : cases) {
        InjectorRig rig;
        rig.Second().SetDesired(10.0f);
        rig.Carrier().SetColumnValues(0.0f, 5.0f);
        rig.port.SetLeaklessValue(2.0f);
        rig.Carrier().SetFirstReading(c.reading);
        EXPECT_EQ(rig.injector.IsLeakDetected(), c.leak) << c.reading;
    }
}

// With only one channel there is no second set point, and even a reading of 100 is not a leak.
TEST(InjectorTest, NoLeakWithoutBothChannels) {
    InjectorRig rig;
    rig.regulator.SetChannelCount(1);
    rig.Carrier().SetFirstReading(100.0f);
    EXPECT_FALSE(rig.injector.IsLeakDetected());
}

// The default reading counts as no carrier gas, and a reading of 1.0 counts as present.
TEST(InjectorTest, CarrierPresentFromOneUnitUp) {
    InjectorRig rig;
    EXPECT_FALSE(rig.injector.IsCarrierGasPresent());
    rig.Carrier().SetFirstReading(1.0f);
    EXPECT_TRUE(rig.injector.IsCarrierGasPresent());
}

// Channel 1's set point of 10 puts it out of band, so IsReady fails while channel 0 is still
// ready.
TEST(InjectorTest, ReadinessStopsAtTheFirstChannelOutOfBand) {
    InjectorRig rig;
    EXPECT_TRUE(rig.injector.IsReady());
    rig.Second().SetDesired(10.0f);
    EXPECT_TRUE(rig.injector.IsGasChannelReady(0));
    EXPECT_FALSE(rig.injector.IsGasChannelReady(1));
    EXPECT_FALSE(rig.injector.IsReady());
}

// A program exists when a channel has prelaunch and at least 2 points in slot 0, or when the
// in-port's heater, through the vaporizer, has prelaunch and 2 isotherms. Prelaunch alone is not
// enough.
TEST(InjectorTest, ProgramFromAGasChannelOrTheInPortsHeater) {
    InjectorRig rig;
    EXPECT_FALSE(rig.injector.HasProgram());
    rig.Second().SetPrelaunch(0, 1);
    rig.Second().SetProgramPointCount(0, 2);
    EXPECT_TRUE(rig.injector.HasProgram());
    rig.Second().SetPrelaunch(0, 0);
    EXPECT_FALSE(rig.injector.HasProgram());

    CThermostat heater;
    CVaporizer vaporizer;
    vaporizer.SetThermostat(&heater);
    rig.port.SetVaporizer(&vaporizer);
    heater.SetPrelaunch(0, 1);
    EXPECT_FALSE(rig.injector.HasProgram());
    heater.SetIsoThermsCount(0, 2);
    EXPECT_TRUE(rig.injector.HasProgram());
}

// CopyMethod(0, 2) copies slot 2 into slot 0 for both channels and for every in-port slot value
// set here.
TEST(InjectorTest, CopyMethodCopiesChannelsAndInPortSlotValues) {
    InjectorRig rig;
    rig.Carrier().SetKind(1);
    rig.Carrier().SetProgramPointCount(2, 3);
    rig.Carrier().SetMode(2, 2);
    rig.Carrier().SetPrelaunch(2, 1);
    rig.Second().SetProgramPointCount(2, 2);
    rig.port.SetDivision(2, 25.5f);
    rig.port.SetGasSaver(2, 1);
    rig.port.SetSplitMode(2, 2);
    rig.port.SetSeptumPurge(2, 3.0f);
    rig.port.SetSampleVolume(2, 1.5f);
    rig.port.SetSolventType(2, 4);
    rig.injector.CopyMethod(0, 2);
    EXPECT_EQ(rig.Carrier().GetProgramPointCount(0), 3);
    EXPECT_EQ(rig.Carrier().GetMode(0), 2);
    EXPECT_EQ(rig.Carrier().GetPrelaunch(0), 1);
    EXPECT_EQ(rig.Second().GetProgramPointCount(0), 2);
    EXPECT_EQ(rig.port.GetDivision(0), 25.5f);
    EXPECT_EQ(rig.port.GetGasSaver(0), 1);
    EXPECT_EQ(rig.port.GetSplitMode(0), 2);
    EXPECT_EQ(rig.port.GetSeptumPurge(0), 3.0f);
    EXPECT_EQ(rig.port.GetSampleVolume(0), 1.5f);
    EXPECT_EQ(rig.port.GetSolventType(0), 4);
}
