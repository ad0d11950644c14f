/*
 * Tests the set-point and bookkeeping side of CGasChannel. It covers how the desired value is
 * chosen from mode flags and stage values, how stage values are stored, and how programme slots
 * hold and step through their points. It also covers the readiness band, modes per group, and the
 * bounded per-connection histories. The fixture fills slot 0 and every stage value with distinct
 * numbers, so the value returned names the rule that produced it. Each rule is checked through the
 * public setters and getters only.
 */
#include "regulation/GasChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {

IsoBar Point(float value, uint32_t time = 0) {
    // Builds a programme point from a value and a time, with time 0 by default.
    IsoBar p;
    p.SetValue(value);
    p.GetTime().Set(time);
    return p;
}

// Slot 0 runs 10, 20, 30; every stage value is distinct, so each rule of the set point shows by its value.
class GasChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Index 1 points at 20, so programme mode alone yields 20 and hold end yields the last
        // point, 30.
        g.SetProgram(0, IsoBarProgram{Point(10.0f), Point(20.0f), Point(30.0f)});
        g.SetIsoIndex(1);
        g.SetCoolingGas(1.0f);
        g.SetBlowingGas(2.0f);
        g.SetPulseGas(3.0f);
        g.SetCurrBurningGas(4.0f);
        g.SetSlowChangeGas(5.0f);
        g.SetTrackingValue(6.0f);
        g.SetDesired(7.0f);
        g.FreezeSetPoint();
    }

    CGasChannel g;
};

}  // namespace

TEST(GasChannelFresh, AsksForZeroWithOnePointPerSlot) {
    CGasChannel g;
    EXPECT_EQ(g.GetDesiredValue(), 0.0f);
    // A fresh channel has one point in each slot, cooling and burning values of 1.5, adjust 1 and
    // a desired value of 0, and it counts as ready.
    for (uint8_t s = 0; s < kMethodSlotCount; ++s) {
        EXPECT_EQ(g.GetProgramPointCount(s), 1);
    }
    EXPECT_FLOAT_EQ(g.GetCoolingGas(), 1.5f);
    EXPECT_FLOAT_EQ(g.GetBurningGas(), 1.5f);
    EXPECT_EQ(g.GetAdjust(), 1.0f);
    EXPECT_TRUE(g.IsReady());
}

TEST_F(GasChannelTest, DesiredValueFollowsTheFlagsInOrder) {
    // Every flag set; clearing them one by one from the strongest shows each rule in its place.
    g.SetFixedMode(1);
    g.SetTrackingMode(1);
    g.SetHoldEnd(1);
    g.SetBoostMode(1);
    g.SetOffMode(1);
    g.SetCoolingMode(1);
    g.SetBlowingMode(1);
    g.SetPulseMode(1);
    g.SetSlowChangeMode(1);
    g.SetBurningMode(1);
    g.SetProgramMode(1);

    struct Step {
        float expected;
        std::function<void()> clearNext;
    };
    std::vector<Step> steps = {
        {7.0f, [&] { g.SetFixedMode(2); }},
        {100.0f, [&] { g.SetFixedMode(0); }},
        {6.0f, [&] { g.SetTrackingMode(0); }},
        {30.0f, [&] { g.SetHoldEnd(0); }},
        {40.0f, [&] { g.SetBoostMode(0); }},
        {0.0f, [&] { g.SetOffMode(0); }},
        {1.0f, [&] { g.SetCoolingMode(0); }},
        {2.0f, [&] { g.SetBlowingMode(0); }},
        {3.0f, [&] { g.SetPulseMode(0); }},
        {4.0f, [&] { g.SetBurningMode(0); }},
        {5.0f, [&] { g.SetSlowChangeMode(0); }},
        {20.0f, [&] { g.SetProgramMode(0); }},
        {0.0f, [] {}},
    };
    // Each step checks the value before clearing the next flag, so the last entry has nothing to
    // clear.
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_FLOAT_EQ(g.GetDesiredValue(), steps[i].expected) << "step " << i;
        steps[i].clearNext();
    }
}

TEST_F(GasChannelTest, HoldEndAndBlowingFallBackToTheProgramme) {
    g.SetHoldEnd(1);
    EXPECT_EQ(g.GetDesiredValue(), 30.0f);
    g.SetProgramPointCount(0, 1);
    // With one point, the hold-end value falls back to that point, 10, since index 1 no longer
    // exists.
    EXPECT_EQ(g.GetDesiredValue(), 10.0f);
    g.SetHoldEnd(0);

    g.SetBlowingMode(1);
    g.SetBlowingGas(0.0f);
    // A blowing gas of 0 is not used: the programme value stands in, again the last point, 10.
    EXPECT_EQ(g.GetDesiredValue(), 10.0f);
    g.SetBlowingGas(2.5f);
    EXPECT_EQ(g.GetDesiredValue(), 2.5f);
}

TEST_F(GasChannelTest, SlowChangeClearsTheBurningFlag) {
    g.SetBurningMode(1);
    // Setting slow change clears the burning flag. In the fixture test burning was set after slow
    // change, so it stayed set and came first.
    g.SetSlowChangeMode(1);
    EXPECT_EQ(g.IsBurningMode(), 0);
    EXPECT_EQ(g.GetDesiredValue(), 5.0f);
}

TEST(GasChannelStageValues, StoredInWholeHundredths) {
    struct Case {
        float in;
        float out;
    };
    // Values are truncated to whole hundredths, 1.239 to 1.23, not rounded.
    const Case cases[] = {
        {1.239f, 1.23f},
        {0.29f, 0.29f},
        {2.5f, 2.5f},
        {0.0f, 0.0f},
        // A negative or NaN value is never stored as a huge unsigned set point.
        {-1.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        CGasChannel g;
        g.SetCoolingGas(c.in);
        EXPECT_FLOAT_EQ(g.GetCoolingGas(), c.out) << c.in;
    }
    CGasChannel g;
    // SetBurningGas also sets the current burning gas.
    g.SetBurningGas(3.456f);
    EXPECT_FLOAT_EQ(g.GetBurningGas(), 3.45f);
    EXPECT_FLOAT_EQ(g.GetCurrBurningGas(), 3.45f);
}

TEST(GasChannelProgramme, KeepsAtLeastOnePointAndRefusesBadIndices) {
    CGasChannel g;
    // A count of 0 is raised to 1.
    g.SetProgramPointCount(0, 0);
    EXPECT_EQ(g.GetProgramPointCount(0), 1);

    g.SetProgram(2, IsoBarProgram{Point(1), Point(2), Point(3), Point(4), Point(5)});
    g.SetProgramPointCount(2, 2);
    ASSERT_EQ(g.GetProgramPointCount(2), 2);
    EXPECT_EQ(g.GetProgramPoint(2, 0).GetValue(), 1.0f);
    EXPECT_EQ(g.GetProgramPoint(2, 1).GetValue(), 2.0f);
    // Growing the count past the stored points adds points of value 0.
    g.SetProgramPointCount(2, 4);
    EXPECT_EQ(g.GetProgramPoint(2, 3).GetValue(), 0.0f);

    // Removing never empties a programme; an empty list is stored as one point.
    g.RemoveProgramPoint(1, 0);
    EXPECT_EQ(g.GetProgramPointCount(1), 1);
    g.SetProgram(1, IsoBarProgram{});
    EXPECT_EQ(g.GetProgramPointCount(1), 1);

    // Out of range: writes refused, reads the default.
    g.AddProgramPoint(6, Point(9));
    // Slot 6 is out of range: the point and the count are dropped, and the count reads 0.
    g.SetProgramPointCount(6, 4);
    EXPECT_EQ(g.GetProgramPointCount(6), 0);
    EXPECT_EQ(g.FindProgramPoint(2, 4), nullptr);
    EXPECT_EQ(g.FindProgramPoint(6, 0), nullptr);
    EXPECT_EQ(g.GetProgramPoint(2, 9).GetValue(), 0.0f);
    g.FindProgramPoint(0, 0)->SetValue(8.0f);
    // An out-of-range slot reads slot 0's points by reference, so the value 8 written through
    // FindProgramPoint shows there.
    EXPECT_EQ(&g.GetProgramPoint(7, 0), &g.GetProgramPoint(0, 0));
    EXPECT_EQ(g.GetLastProgramPoint(7).GetValue(), 8.0f);
}

TEST(GasChannelProgramme, StepsThroughSlotZero) {
    CGasChannel g;
    g.SetProgram(0, IsoBarProgram{Point(1), Point(2)});
    EXPECT_EQ(g.GetPrevIso(), nullptr);
    EXPECT_FALSE(g.IsLastIso());
    // NextIso moves to the next point and returns true. At the last point it returns false and
    // leaves the index at 1.
    EXPECT_TRUE(g.NextIso());
    EXPECT_EQ(g.GetPrevIso()->GetValue(), 1.0f);
    EXPECT_EQ(g.GetCurrentIso().GetValue(), 2.0f);
    EXPECT_TRUE(g.IsLastIso());
    EXPECT_FALSE(g.NextIso());
    EXPECT_EQ(g.GetIsoIndex(), 1);

    // A programme shortened under the running index: the last point stands in.
    g.SetProgramPointCount(0, 1);
    EXPECT_EQ(g.GetCurrentIso().GetValue(), 1.0f);
    EXPECT_EQ(g.GetPrevIso(), nullptr);

    g.SetProgram(0, IsoBarProgram{Point(1), Point(2), Point(3)});
    g.SetProgramEnd();
    g.SetPrelaunch(0, 1);
    // ResetProgram leaves one zero point in the slot and clears both the end flag and the slot's
    // prelaunch value.
    g.ResetProgram(0);
    EXPECT_EQ(g.GetProgramPointCount(0), 1);
    EXPECT_FALSE(g.IsProgramEnd());
    EXPECT_EQ(g.GetProgramPoint(0, 0).GetValue(), 0.0f);
    EXPECT_EQ(g.GetPrelaunch(0), 0);
}

TEST(GasChannelReady, BandByKind) {
    for (uint8_t kind = 0; kind <= 10; ++kind) {
        bool flow = kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7 || kind == 9 || kind == 10;
        // Kinds 1, 2, 4, 5, 7, 9 and 10 form the flow group with a band of ±0.5. The others use
        // ±1.0, and both bounds are inclusive.
        float band = flow ? 0.5f : 1.0f;
        CGasChannel g;
        g.SetKind(kind);
        EXPECT_EQ(g.IsFlowChannel(), flow ? 1 : 0) << int(kind);
        g.SetDesired(10.0f);
        // The measured value is the second reading in the flow group, the first one otherwise.
        auto measure = [&](float v) {
            g.SetFirstReading(flow ? 0.0f : v);
            g.SetSecondReading(flow ? v : 0.0f);
            return g.IsReady();
        };
        EXPECT_TRUE(measure(10.0f - band)) << int(kind);
        EXPECT_TRUE(measure(10.0f + band)) << int(kind);
        EXPECT_FALSE(measure(10.0f - band - 0.01f)) << int(kind);
        EXPECT_FALSE(measure(10.0f + band + 0.01f)) << int(kind);
    }
}

TEST(GasChannelModes, ClampedAndReportedByGroup) {
    CGasChannel g;
    g.SetKind(1);
    // Mode 7 is kept as stored: the flow group reads it as 2, while kind 3 reads it as 3.
    g.SetMode(0, 7);
    EXPECT_EQ(g.GetMode(0), 2);
    EXPECT_EQ(g.GetCurrentMode(), 2);
    g.SetFixedMode(1);
    // In the flow group fixed mode makes the current mode 0. With kind 3 the same flag leaves it
    // at 3, and slot 6 reads 0.
    EXPECT_EQ(g.GetCurrentMode(), 0);
    EXPECT_EQ(g.GetMode(6), 0);
    g.SetKind(3);
    EXPECT_EQ(g.GetMode(0), 3);
    EXPECT_EQ(g.GetCurrentMode(), 3);
}

TEST(GasChannelModes, CopyMethodTakesProgrammeAndPrelaunchNotMode) {
    CGasChannel g;
    g.SetKind(1);
    g.SetProgram(3, IsoBarProgram{Point(5), Point(6)});
    g.SetPrelaunch(3, 1);
    g.SetMode(0, 1);
    g.SetMode(3, 2);
    // CopyMethod copies slot 3's programme and prelaunch into slot 0 but leaves slot 0's mode at
    // 1.
    g.CopyMethod(0, 3);
    ASSERT_EQ(g.GetProgramPointCount(0), 2);
    EXPECT_EQ(g.GetProgramPoint(0, 1).GetValue(), 6.0f);
    EXPECT_EQ(g.GetPrelaunch(0), 1);
    EXPECT_EQ(g.GetMode(0), 1);
}

TEST(GasChannelModes, DesiredChangeIsExact) {
    CGasChannel g;
    // Each call compares exactly with the stored desired value and stores the new one, so even the
    // smallest float step counts as a change.
    EXPECT_FALSE(g.IsDesiredChanged(0.0f));
    EXPECT_TRUE(g.IsDesiredChanged(1.0f));
    EXPECT_FALSE(g.IsDesiredChanged(1.0f));
    EXPECT_TRUE(g.IsDesiredChanged(std::nextafter(1.0f, 2.0f)));
}

TEST(GasChannelHistory, BoundedPerConnectionAndClearedByConnection) {
    CGasChannel g;
    // 130 passes overfill the 128-entry queues of each of the three connections, while the total
    // counters keep counting.
    for (int i = 0; i < 130; ++i) {
        g.SetFirstReading(static_cast<float>(i));
        g.SetSecondReading(static_cast<float>(i));
        g.SetColumnValues(static_cast<float>(i), static_cast<float>(2 * i));
        g.PushSetPointCode(static_cast<uint32_t>(i));
        g.SetDriveCode(1024);
    }
    EXPECT_EQ(g.GetFirstReadingCount(), 130u);
    EXPECT_EQ(g.GetSecondReadingCount(), 130u);
    EXPECT_EQ(g.GetSetPointCodeCount(), 130u);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(g.GetFirstReadingDataCount(c), 128u);
        for (uint8_t q = 0; q < 3; ++q) {
            EXPECT_EQ(g.GetColumnDataCount(c, q), 128u);
        }
        EXPECT_EQ(g.GetDriveDataCount(c), 128u);
        EXPECT_EQ(g.GetDataCount(c), 128u);
    }
    // The oldest values stay; the newest are the ones dropped.
    EXPECT_EQ(g.PopFirstReading(0), 0.0f);
    EXPECT_EQ(g.PopFirstReading(0), 1.0f);
    EXPECT_EQ(g.PopColumnFlow(0), 0.0f);
    EXPECT_EQ(g.PopColumnFlow(0), 2.0f);
    EXPECT_EQ(g.PopDrive(0), 50.0f);
    // The current values still follow the latest pass: 129 and 2 × 129 = 258.
    EXPECT_EQ(g.GetFirstReading(), 129.0f);
    EXPECT_EQ(g.GetColumnFlow(), 258.0f);

    // ClearConnectionData(1) empties that connection's reading, column, data and set-point queues
    // but not its drive queue. It leaves the other connections alone.
    g.ClearConnectionData(1);
    EXPECT_EQ(g.GetFirstReadingDataCount(1), 0u);
    EXPECT_EQ(g.GetColumnDataCount(1, 0), 0u);
    EXPECT_EQ(g.GetColumnDataCount(1, 2), 0u);
    EXPECT_EQ(g.GetDataCount(1), 0u);
    EXPECT_EQ(g.GetDriveDataCount(1), 128u);
    EXPECT_EQ(g.GetFirstReadingDataCount(2), 128u);
    EXPECT_EQ(g.PopSetPointCode(1), 0u);

    // Connections and queues out of range read 0.
    EXPECT_EQ(g.GetColumnDataCount(0, 3), 0u);
    EXPECT_EQ(g.GetFirstReadingDataCount(3), 0u);
    EXPECT_EQ(g.PopSecondReading(3), 0.0f);
}

TEST(GasChannelElement, GasTypeForRegPrintsItsLine) {
    platform::sim::CaptureConsole console;
    CGasChannel g;
    g.SetGasType(2);
    g.SetEqualNumber(4);
    EXPECT_EQ(g.GetGasTypeForReg(0), 2);
    // The call prints its name followed by eight empty lines, and equal number 4 gives comp number
    // 5.
    EXPECT_EQ(console.Text(), "CGasChannel::GetGasTypeForReg\n\n\n\n\n\n\n\n\n");
    EXPECT_EQ(g.GetCompNumber(), 5);
}
