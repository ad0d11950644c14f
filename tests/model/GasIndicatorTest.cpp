/*
 * Tests CGasIndicator, which links a regulator per slot and takes its gas type and pressure
 * program from that regulator's channel 0. Readiness and method copy reach the regulator only for
 * subtype 1. Each test links a local CRegulator in slot 0 and then changes that regulator's
 * channel to see the answer follow.
 */
#include "model/GasIndicator.h"

#include <gtest/gtest.h>

#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

// The comp number is the virtual number plus 1, and the equal number is ignored: virtual 2 gives
// 3.
TEST(GasIndicatorTest, FreshIndicator) {
    CGasIndicator gi;
    EXPECT_EQ(gi.GetFactor(), 1.0f);
    EXPECT_EQ(gi.GetCompNumber(), 1);
    EXPECT_EQ(gi.GetGasTypeForReg(0), 0);
    EXPECT_TRUE(gi.IsReady());
    EXPECT_FALSE(gi.HasPressureProgram());
    gi.SetEqualNumber(6);
    gi.SetVirtualNumber(2);
    EXPECT_EQ(gi.GetCompNumber(), 3);
}

// Readiness by subtype and IgnoreOutOfRange with a channel out of its band.
TEST(GasIndicatorTest, OnlyAWatchingPressureRegulatorCanBeNotReady) {
    const struct {
        uint16_t subType;
        uint8_t ignore;
        bool ready;
    } cases[] = {
        {0, 0, true},
        {1, 0, false},
        {1, 1, true},
        {2, 0, true},
    };
    // A desired value of 10 puts channel 0 out of its band. Only subtype 1 without
    // IgnoreOutOfRange then reports not ready, and IsReady and IsGasChannelReady agree in every
    // case.
    for (const auto& c : cases) {
        CRegulator r;
        r.GetGasChannel(0).SetDesired(10.0f);
        CGasIndicator gi;
        gi.SetSubType(c.subType);
        gi.SetIgnoreOutOfRange(c.ignore);
        gi.SetRegulator(0, &r);
        EXPECT_EQ(gi.IsReady(), c.ready) << c.subType << "/" << int(c.ignore);
        EXPECT_EQ(gi.IsGasChannelReady(), c.ready) << c.subType << "/" << int(c.ignore);
    }
}

// CopyMethod(0, 4) copies slot 4 of the channel into slot 0, but only once the subtype is 1. With
// subtype 0 slot 0's prelaunch stays 0.
TEST(GasIndicatorTest, CopyMethodOnlyForAPressureRegulator) {
    CRegulator r;
    r.GetGasChannel(0).SetPrelaunch(4, 1);
    CGasIndicator gi;
    gi.SetRegulator(0, &r);
    gi.CopyMethod(0, 4);
    EXPECT_EQ(r.GetGasChannel(0).GetPrelaunch(0), 0);
    gi.SetSubType(1);
    gi.CopyMethod(0, 4);
    EXPECT_EQ(r.GetGasChannel(0).GetPrelaunch(0), 1);
}

// The gas type comes from channel 0 whatever slot is asked, so 9 gives 5. A pressure program needs
// prelaunch set and a point count above 1 in slot 0.
TEST(GasIndicatorTest, PressureProgramNeedsPrelaunchAndMoreThanOnePoint) {
    CRegulator r;
    r.GetGasChannel(0).SetGasType(5);
    CGasIndicator gi;
    gi.SetRegulator(0, &r);
    EXPECT_EQ(gi.GetGasTypeForReg(9), 5);
    CGasChannel& ch = r.GetGasChannel(0);
    ch.SetPrelaunch(0, 1);
    EXPECT_FALSE(gi.HasPressureProgram());
    ch.SetProgramPointCount(0, 2);
    EXPECT_TRUE(gi.HasPressureProgram());
    ch.SetPrelaunch(0, 0);
    EXPECT_FALSE(gi.HasPressureProgram());
}
