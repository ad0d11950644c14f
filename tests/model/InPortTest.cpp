/*
 * Tests CInPort, which keeps per-slot sample settings for slots 0 to 5 in scaled integers, links
 * regulators, a tap and a vaporizer, and picks its heater from those links. It also checks that
 * CVaporizer shows its number as set and passes readiness and method copy to its thermostat.
 * Out-of-range slots and negative entries are refused or stored as 0.
 */
#include "model/InPort.h"

#include <gtest/gtest.h>

#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Thermostat.h"

TEST(InPortTest, FreshInPortKeepsSlotTwoIndependent) {
    CInPort p;
    EXPECT_EQ(p.GetInPortType(), 0);
    // Slot 2 is independent on a fresh in-port, while slot 1 is not.
    EXPECT_TRUE(p.IsIndependentSlot(2));
    EXPECT_FALSE(p.IsIndependentSlot(1));
    p.SetEqualNumber(4);
    EXPECT_EQ(p.GetCompNumber(), 5);
    EXPECT_EQ(p.GetGasTypeForReg(0), 0);
}

// Division is kept in whole thousandths, truncated, so 0.0004 is 0.4 thousandths and stores 0. A
// negative ratio stores 0.
TEST(InPortTest, DivisionIsStoredInThousandths) {
    const struct {
        float entered;
        float readBack;
    } cases[] = {
        {1.5f, 1.5f},
        {0.0004f, 0.0f},
        {0.0005f, 0.0f},  // 0.55 thousandths, truncated
        {20.123f, 20.123f},
        {-3.0f, 0.0f},  // a negative ratio has no meaning: 0
    };
    for (const auto& c : cases) {
        CInPort p;
        p.SetDivision(1, c.entered);
        EXPECT_FLOAT_EQ(p.GetDivision(1), c.readBack) << c.entered;
    }
    CInPort p;
    p.SetDivision(0, 1.5f);
    // The stored 1500 thousandths read back exactly as 1.5, so exact float equality holds. Slot 6
    // is refused and does not touch slot 0.
    EXPECT_EQ(p.GetDivision(0) * 1000.0f, 1500.0f);
    p.SetDivision(6, 2.0f);
    EXPECT_EQ(p.GetDivision(6), 0.0f);
    EXPECT_EQ(p.GetDivision(0), 1.5f);
}

// Each setter ignores slot 6, its getter reads 0, and slots 0 to 5 stay at their defaults.
TEST(InPortTest, SlotAboveFiveIsRefusedAndReadsZero) {
    CInPort p;
    p.SetGasSaver(6, 1);
    p.SetSplitMode(6, 1);
    p.SetSeptumPurge(6, 3.0f);
    p.SetSampleVolume(6, 1.0f);
    p.SetSolventType(6, 2);
    EXPECT_EQ(p.GetGasSaver(6), 0);
    EXPECT_EQ(p.GetSplitMode(6), 0);
    EXPECT_EQ(p.GetSeptumPurge(6), 0.0f);
    EXPECT_EQ(p.GetSampleVolume(6), 0.0f);
    EXPECT_EQ(p.GetSolventType(6), 0);
    for (uint8_t s = 0; s < 6; ++s) {
        EXPECT_EQ(p.GetGasSaver(s), 0);
        EXPECT_EQ(p.GetSeptumPurge(s), 0.0f);
    }
}

// ResetMethod clears only division, gas saver and split mode of the given slot. The septum purge,
// sample volume and solvent stay, and slot 3 is untouched.
TEST(InPortTest, ResetKeepsTheSampleSettings) {
    CInPort p;
    p.SetDivision(2, 10.0f);
    p.SetGasSaver(2, 1);
    p.SetSplitMode(2, 1);
    p.SetSeptumPurge(2, 3.5f);
    p.SetSampleVolume(2, 1.25f);
    p.SetSolventType(2, 4);
    p.SetDivision(3, 5.0f);
    p.ResetMethod(2);
    EXPECT_EQ(p.GetDivision(2), 0.0f);
    EXPECT_EQ(p.GetGasSaver(2), 0);
    EXPECT_EQ(p.GetSplitMode(2), 0);
    EXPECT_EQ(p.GetSeptumPurge(2), 3.5f);
    EXPECT_EQ(p.GetSampleVolume(2), 1.25f);
    EXPECT_EQ(p.GetSolventType(2), 4);
    EXPECT_EQ(p.GetDivision(3), 5.0f);
}

// Types 0 to 2 are fed by a vaporizer and 4 by a tap; 3 and 5 are fed by neither.
TEST(InPortTest, TypeSaysWhatFeedsIt) {
    const struct {
        uint8_t type;
        bool vaporizer;
        bool tap;
    } cases[] = {{0, true, false}, {1, true, false}, {2, true, false}, {3, false, false}, {4, false, true}, {5, false, false}};
    for (const auto& c : cases) {
        CInPort p;
        p.SetInPortType(c.type);
        EXPECT_EQ(p.IsVaporizerType(), c.vaporizer) << int(c.type);
        EXPECT_EQ(p.IsTapType(), c.tap) << int(c.type);
    }
}

// GetThermostat uses a linked vaporizer's thermostat, even a null one, before the tap's, and gives
// nullptr when neither is linked.
TEST(InPortTest, ThermostatComesFromTheVaporizerFirst) {
    CThermostat tapHeater;
    CTap tap;
    tap.SetThermostat(&tapHeater);
    CVaporizer vaporizer;
    CInPort p;
    EXPECT_EQ(p.GetThermostat(), nullptr);
    p.SetTap(&tap);
    EXPECT_EQ(p.GetThermostat(), &tapHeater);
    // A linked vaporizer without a heater hides the tap's.
    p.SetVaporizer(&vaporizer);
    EXPECT_EQ(p.GetThermostat(), nullptr);
    CThermostat vapHeater;
    vaporizer.SetThermostat(&vapHeater);
    EXPECT_EQ(p.GetThermostat(), &vapHeater);
    p.ClearVaporizer();
    EXPECT_EQ(p.GetThermostat(), &tapHeater);
    p.ClearTap();
    EXPECT_EQ(p.GetThermostat(), nullptr);
}

// The threshold is kept in tenths, truncated: 2.57 becomes 2.5, and a negative value becomes 0.
TEST(InPortTest, LeakThresholdInTenths) {
    CInPort p;
    p.SetLeaklessValue(2.57f);
    EXPECT_FLOAT_EQ(p.GetLeaklessValue(), 2.5f);
    p.SetLeaklessValue(-1.0f);
    EXPECT_EQ(p.GetLeaklessValue(), 0.0f);
}

// Each control byte becomes a space, so "\r\n" turns into two spaces.
TEST(InPortTest, LabelIsStoredWithoutControlBytes) {
    CInPort p;
    p.SetLabel("Split\r\n[Inlet]");
    EXPECT_EQ(p.GetLabel(), "Split  [Inlet]");
}

// The comp number is the number set, 4, not the equal number plus 1. Without a thermostat the
// vaporizer is ready.
TEST(VaporizerTest, NumberIsShownAsItIs) {
    CVaporizer v;
    v.SetEqualNumber(9);
    v.SetNumber(4);
    EXPECT_EQ(v.GetCompNumber(), 4);
    EXPECT_TRUE(v.IsReady());
}

// A set point of 100 above a maximum of 50 makes the thermostat, and so the vaporizer, not ready.
// CopyMethod called through a CElement reference still reaches the thermostat and copies slot 1's
// prelaunch into slot 0.
TEST(VaporizerTest, ReadinessAndCopyGoToItsThermostat) {
    CThermostat t;
    t.SetMaxTemp(50.0f);
    t.FindIsoTherm(0, 0)->SetValue(100.0f);
    CVaporizer v;
    v.SetThermostat(&t);
    EXPECT_FALSE(v.IsReady());
    t.SetPrelaunch(1, 1);
    CElement& asElement = v;
    asElement.CopyMethod(0, 1);
    EXPECT_EQ(t.GetPrelaunch(0), 1);
}
