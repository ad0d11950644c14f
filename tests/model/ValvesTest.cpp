/*
 * Checks the valve elements: CClapan and CTap, which both act as a CSwitcher and hold regulators,
 * and CMultiPosValve's naming and text handling. The tests cover the number each valve shows and
 * whether its kind has a prelaunch. They also cover readiness from its gas channels, resetting and
 * copying a method slot, and how clearing a regulator slot spreads.
 */
#include <gtest/gtest.h>

#include "model/Clapan.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

// A channel whose regulation asks for 10.0 while nothing flows is out of its band.
void MakeNotReady(CGasChannel& channel) { channel.SetDesired(10.0f); }

// Programme `slot` with three enabled steps at 1, 2 and 3 s, moving to positions 1, 0, 1.
void FillProgram(CSwitcher& s, uint8_t slot) {
    s.SetSwitchingsCount(slot, 3);
    for (uint16_t i = 0; i < 3; ++i) {
        Switching* step = s.FindSwitching(slot, i);
        ASSERT_NE(step, nullptr);
        step->SetEnabled(1);
        step->SetPosition(static_cast<uint8_t>((i + 1) % 2));
        step->GetTime().Set((i + 1) * 100u);
    }
}

}  // namespace

TEST(ClapanTest, NumberAndGasType) {
    CClapan v;
    v.SetPhysicalNumber(5);
    // The number shown is one more than the physical number, so 5 gives 6.
    EXPECT_EQ(v.GetCompNumber(), 6);
    CRegulator r;
    r.GetGasChannel(0).SetGasType(3);
    v.SetRegulator(0, &r);
    // A clapan reports gas type 0 here even though its regulator's channel 0 has type 3, unlike a
    // tap.
    EXPECT_EQ(v.GetGasTypeForReg(0), 0);
    EXPECT_TRUE(v.HasPrelaunch());
}

TEST(ClapanTest, ReadinessFollowsTheChannelOfIndexZero) {
    CClapan v;
    // Without a regulator there is no gas channel to wait for, so the clapan is ready.
    EXPECT_TRUE(v.IsReady());
    CRegulator r;
    v.SetRegulator(0, &r);
    EXPECT_TRUE(v.IsReady());
    MakeNotReady(r.GetGasChannel(0));
    EXPECT_FALSE(v.IsGasChannelReady());
    EXPECT_FALSE(v.IsReady());
}

TEST(ClapanTest, ResetOfTheWorkingSlotCutsRewindsAndSetsPrelaunch) {
    CClapan v;
    FillProgram(v, 0);
    v.RestartSwitchings();
    v.NextSwitching();
    v.NextSwitching();
    v.SetCurrentPosition(1);
    v.SetHWPosition(1);
    // Resetting the slot the cursor runs on cuts it to its first step, rewinds the cursor, zeroes
    // both positions and stores the given prelaunch, here 1.
    v.ResetMethod(0, 1);
    EXPECT_EQ(v.GetSwitchingsCount(0), 1);
    EXPECT_EQ(v.GetCurrentIndex(), 0);
    EXPECT_TRUE(v.HasNextSwitching());
    EXPECT_EQ(v.GetCurrentPosition(), 0);
    EXPECT_EQ(v.GetHWPosition(), 0);
    EXPECT_EQ(v.GetPrelaunch(0), 1);
    // The first step keeps what it was.
    EXPECT_EQ(v.GetSwitching(0, 0).GetTime().Get(), 100u);
    EXPECT_EQ(v.GetSwitching(0, 0).GetPosition(), 1);
    EXPECT_EQ(v.GetSwitching(0, 0).IsEnabled(), 1);
}

TEST(ClapanTest, ResetOfAnotherSlotLeavesTheRunningProgrammeAlone) {
    CClapan v;
    FillProgram(v, 0);
    FillProgram(v, 3);
    v.SetPrelaunch(3, 1);
    v.RestartSwitchings();
    v.NextSwitching();
    v.SetHWPosition(1);
    // Resetting slot 3 cuts only that programme and stores prelaunch 0; the cursor and hardware
    // position of programme 0 stay as they were.
    v.ResetMethod(3, 0);
    EXPECT_EQ(v.GetSwitchingsCount(3), 1);
    EXPECT_EQ(v.GetPrelaunch(3), 0);
    EXPECT_EQ(v.GetSwitchingsCount(0), 3);
    EXPECT_EQ(v.GetCurrentIndex(), 1);
    EXPECT_EQ(v.GetHWPosition(), 1);
    // Slot 6 is out of range, so nothing changes.
    v.ResetMethod(6, 1);
    EXPECT_EQ(v.GetSwitchingsCount(0), 3);
}

TEST(ClapanTest, CopyMethodCopiesProgrammeAndGasChannels) {
    CClapan v;
    CRegulator r;
    v.SetRegulator(0, &r);
    FillProgram(v, 2);
    v.SetPrelaunch(2, 1);
    r.GetGasChannel(0).SetPrelaunch(2, 1);
    // Copying slot 2 into 0 takes the steps, the prelaunch and the prelaunch of the regulator's
    // gas channel.
    v.CopyMethod(0, 2);
    EXPECT_EQ(v.GetSwitchingsCount(0), 3);
    EXPECT_EQ(v.GetPrelaunch(0), 1);
    EXPECT_EQ(r.GetGasChannel(0).GetPrelaunch(0), 1);
}

TEST(TapTest, FreshTap) {
    CTap t;
    EXPECT_EQ(t.GetVirtualType(), 0);
    EXPECT_EQ(t.GetBoardTime1().Get(), 3000u);
    EXPECT_EQ(t.GetBoardTime2().Get(), 1000u);
    EXPECT_EQ(t.GetBoardConfig(), 0);
    EXPECT_EQ(t.GetHeatingType(), 0);
    t.SetPhysicalNumber(2);
    EXPECT_EQ(t.GetCompNumber(), 3);
}

// The number shown and the prelaunch by kind of valve.
TEST(TapTest, KindDecidesNumberAndPrelaunch) {
    struct Case {
        uint8_t virtualType;
        uint16_t tapNumber;  // CTap with PhysicalNumber 2, VirtualNumber 4
        uint16_t mpvNumber;  // CMultiPosValve with PhysicalNumber 2, VirtualNumber 7, ValveIndex 2
        bool prelaunch;
        bool multiPos;
        bool vvt;
    };
    // Kind 0 shows the physical number plus one, 3, while other kinds show a tap's virtual number
    // plus one, 5. The multi-position valve shows 3 except for kind 101, which gives 8. Only kinds
    // 0 and 101 have a prelaunch.
    const Case cases[] = {
        {0, 3, 3, true, false, false},
        {1, 5, 3, false, false, false},
        {100, 5, 3, false, true, false},
        {101, 5, 8, true, true, true},
        {7, 5, 3, false, false, false},
    };
    for (const Case& c : cases) {
        CTap t;
        t.SetPhysicalNumber(2);
        t.SetVirtualNumber(4);
        t.SetVirtualType(c.virtualType);
        EXPECT_EQ(t.GetCompNumber(), c.tapNumber) << int(c.virtualType);
        EXPECT_EQ(t.HasPrelaunch(), c.prelaunch) << int(c.virtualType);
        EXPECT_EQ(t.IsMultiPosValve(), c.multiPos) << int(c.virtualType);
        EXPECT_EQ(t.IsMultiPosVVT(), c.vvt) << int(c.virtualType);

        CMultiPosValve m;
        m.SetPhysicalNumber(2);
        m.SetVirtualNumber(7);
        m.SetValveIndex(2);
        m.SetVirtualType(c.virtualType);
        CElement& asElement = m;
        // The number is asked through a CElement reference, as code holding any element would ask.
        EXPECT_EQ(asElement.GetCompNumber(), c.mpvNumber) << int(c.virtualType);
    }
}

TEST(TapTest, ResetLeavesPrelaunchAloneWhereTheKindHasNone) {
    CTap t;
    t.SetVirtualType(1);
    FillProgram(t, 0);
    t.SetPrelaunch(0, 1);
    t.SetHWPosition(1);
    // Kind 1 has no prelaunch, so reset keeps the stored prelaunch while still cutting the
    // programme and zeroing the hardware position.
    t.ResetMethod(0);
    EXPECT_EQ(t.GetPrelaunch(0), 1);
    EXPECT_EQ(t.GetSwitchingsCount(0), 1);
    EXPECT_EQ(t.GetHWPosition(), 0);
    EXPECT_EQ(t.GetSwitching(0, 0).GetTime().Get(), 100u);

    t.SetVirtualType(0);
    t.ResetMethod(0);
    // Kind 0 has a prelaunch, so reset clears it.
    EXPECT_EQ(t.GetPrelaunch(0), 0);
}

TEST(TapTest, ClearingSlotZeroAlsoClearsSlotOne) {
    CRegulator r[3];
    CTap t;
    for (uint8_t s = 0; s < 3; ++s) {
        t.SetRegulator(s, &r[s]);
    }
    t.ClearRegulator(2);
    EXPECT_TRUE(t.HasRegulator(0));
    EXPECT_TRUE(t.HasRegulator(1));
    EXPECT_FALSE(t.HasRegulator(2));
    // Clearing slot 0 also empties slot 1, while clearing slot 2 touched only slot 2.
    t.ClearRegulator(0);
    EXPECT_FALSE(t.HasRegulator(0));
    EXPECT_FALSE(t.HasRegulator(1));
}

TEST(TapTest, ReadinessIgnoresGasIndexTwo) {
    CRegulator r;
    r.SetChannelCount(3);
    CTap t;
    t.SetRegulator(0, &r);
    MakeNotReady(r.GetGasChannel(2));
    EXPECT_FALSE(t.IsGasChannelReady(2));
    // A bad channel at gas index 2 leaves the tap ready, but a bad channel at index 1 does not.
    EXPECT_TRUE(t.IsReady());
    MakeNotReady(r.GetGasChannel(1));
    EXPECT_FALSE(t.IsReady());
}

TEST(TapTest, TapTypeIsOneForAnyNonzeroSubtype) {
    CTap t;
    EXPECT_EQ(t.GetTapType(), 0);
    t.SetSubType(2);
    EXPECT_EQ(t.GetTapType(), 1);
    t.SetSubType(1);
    EXPECT_EQ(t.GetTapType(), 1);
}

TEST(TapTest, GasTypeForRegIsTheChannelOfIndexZero) {
    CTap t;
    EXPECT_EQ(t.GetGasTypeForReg(1), 0);
    CRegulator r;
    r.GetGasChannel(0).SetGasType(3);
    t.SetRegulator(0, &r);
    // A tap reports the gas type of the channel at gas index 0, here when asked for index 1, and 0
    // without a regulator.
    EXPECT_EQ(t.GetGasTypeForReg(1), 3);
}

TEST(MultiPosValveTest, HasWTNeedsCapitalWTWithTheWAtIndexTwoOrLater) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"WTX1", false}, {"AWT", false}, {"XXWT", true}, {"ABCWT", true},
        {"ABWX", false}, {"xxwt", false}, {"", false},   {"XXTW", false},
    };
    // Only a capital W followed by T, at index 2 or later, counts: AWT has it at index 1, and
    // lower case never matches.
    for (const auto& c : cases) {
        CMultiPosValve m;
        m.SetValveName(c.name);
        EXPECT_EQ(m.HasWT(), c.expected) << c.name;
    }
}

TEST(MultiPosValveTest, TextsAreStoredWithoutControlBytes) {
    CMultiPosValve m;
    m.SetValveName("V1\r\nName=x");
    // Each control byte becomes one space, so CR LF turns into two spaces.
    EXPECT_EQ(m.GetValveName(), "V1  Name=x");
    m.SetVersion("1.2\t3");
    EXPECT_EQ(m.GetVersion(), "1.2 3");
    m.SetDate("2024\n");
    EXPECT_EQ(m.GetDate(), "2024 ");
    m.SetLastCommand("NP");
    EXPECT_EQ(m.GetLastCommand(), "NP");
    m.SetPosCountKnown();
    EXPECT_EQ(m.IsPosCountKnown(), 1);
}
