/*
 * Exercises CBaseTemp, which keeps a programme of temperature steps for each method slot and a
 * cursor over the working programme in slot 0. It also keeps mutually exclusive analysis, cooling
 * and blowing modes, hold-end, ready and heating-inhibit flags, a ramp state, and settings stored
 * as whole tenths. The tests pin that every slot keeps at least one step, and that reads outside a
 * slot or step fall back to step 0 while writes there do nothing. They also pin the order in which
 * GetDesiredTemp weighs modes and flags. SetSteps sizes a slot's programme before writing through
 * FindIsoTherm, which finds only steps within the count.
 */
#include "regulation/BaseTemp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {

// This is the console line GetDesiredTemp prints when hold end is set on a one-step programme.
constexpr const char* kHoldEndLine = "CBaseTemp::GetDesiredTemp GetIsoThermsCount(0) <= 1";

// The working programme with the given step values.
void SetSteps(CBaseTemp& b, const std::vector<float>& values, uint8_t slot = 0) {
    // The count goes first, since FindIsoTherm answers null for an index at or past it. An ASSERT
    // inside this void helper ends only the helper, not the calling test.
    b.SetIsoThermsCount(slot, static_cast<uint16_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        IsoTherm* step = b.FindIsoTherm(slot, static_cast<uint16_t>(i));
        ASSERT_NE(step, nullptr);
        step->SetValue(values[i]);
    }
}

}  // namespace

TEST(BaseTempTest, NewProgrammePartHasNoSetPointAndOneZeroStepPerSlot) {
    CBaseTemp b;
    EXPECT_EQ(b.GetDesiredTemp(0), 0.0f);
    EXPECT_EQ(b.GetDesiredTemp(1), 0.0f);
    // Slots 0 to kMethodSlotCount - 1 each start with one zero step and no prelaunch.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        ASSERT_EQ(b.GetIsoThermsCount(slot), 1);
        EXPECT_EQ(b.GetIsoTherm(slot, 0).GetValue(), 0.0f);
        EXPECT_EQ(b.GetIsoTherm(slot, 0).GetRate(), 0.0f);
        EXPECT_EQ(b.GetIsoTherm(slot, 0).GetTime().Get(), 0u);
        EXPECT_EQ(b.GetPrelaunch(slot), 0);
    }
    EXPECT_EQ(b.GetMaxTemp(), 150.0f);
    EXPECT_EQ(b.GetMinDestTemp(), 4.0f);
    EXPECT_EQ(b.GetBlowingTemp(), 0.0f);
    EXPECT_EQ(b.GetLimitTemp(), 40.0f);
    EXPECT_EQ(b.GetMinTemp(), -40.0f);
    EXPECT_EQ(b.GetCritTemp(), -70.0f);
    EXPECT_EQ(b.GetCryoTimeout().Get(), 120000u);
    EXPECT_EQ(b.GetCryoTimefault().Get(), 90000u);
    // A new object is holding, with ramp direction -1, the same direction SetRampDone leaves.
    EXPECT_EQ(b.GetRampDirection(), -1);
    EXPECT_TRUE(b.IsHolding());
    EXPECT_TRUE(b.IsLastIso());
}

// Each case sets a state on a programme 50 / 200 / 80 with IsoIndex 1 and MaxTemp 150, and tells what both forms
// of GetDesiredTemp answer.
struct DesiredCase {
    const char* name;
    std::function<void(CBaseTemp&)> setUp;
    float forDisplay;
    float forControl;
};

TEST(BaseTempTest, DesiredTempOrderOfPrecedence) {
    // Read from the cases: heating inhibit makes the display form 0. Hold end answers the last
    // step, uncapped, over cooling and over no mode. Analysis answers the current step, capped at
    // MaxTemp for the control form only. Blowing answers BlowingTemp when it is non-zero and
    // otherwise step 0, uncapped. Cooling and no mode answer 0.
    const DesiredCase cases[] = {
        {"no mode", [](CBaseTemp&) {}, 0.0f, 0.0f},
        {"analysis: current step, capped for control only", [](CBaseTemp& b) { b.SetAnalysisMode(); }, 200.0f,
         150.0f},
        {"analysis below the cap",
         [](CBaseTemp& b) {
             b.SetAnalysisMode();
             b.SetIsoIndex(2);
         },
         80.0f, 80.0f},
        {"heating inhibit zeroes the display form only",
         [](CBaseTemp& b) {
             b.SetAnalysisMode();
             b.SetHeatingInhibit();
         },
         0.0f, 150.0f},
        {"heating inhibit over hold end",
         [](CBaseTemp& b) {
             b.SetCoolingMode();
             b.SetHoldEnd(1);
             b.SetHeatingInhibit();
         },
         0.0f, 80.0f},
        {"hold end wins over cooling, uncapped",
         [](CBaseTemp& b) {
             b.SetCoolingMode();
             b.SetHoldEnd(1);
             b.SetMaxTemp(60.0f);
         },
         80.0f, 80.0f},
        {"hold end wins over no mode",
         [](CBaseTemp& b) { b.SetHoldEnd(1); },
         80.0f, 80.0f},
        {"cooling", [](CBaseTemp& b) { b.SetCoolingMode(); }, 0.0f, 0.0f},
        {"blowing with no blowing temperature: step 0, whatever the index",
         [](CBaseTemp& b) { b.SetBlowingMode(); }, 50.0f, 50.0f},
        {"blowing temperature, uncapped",
         [](CBaseTemp& b) {
             b.SetBlowingMode();
             b.SetBlowingTemp(180.0f);
         },
         180.0f, 180.0f},
        {"blowing mode after analysis mode",
         [](CBaseTemp& b) {
             b.SetAnalysisMode();
             b.SetBlowingMode();
         },
         50.0f, 50.0f},
        {"analysis mode cleared by ClearModes",
         [](CBaseTemp& b) {
             b.SetAnalysisMode();
             b.ClearModes();
         },
         0.0f, 0.0f},
        {"index past a shortened programme reads step 0",
         [](CBaseTemp& b) {
             b.SetAnalysisMode();
             b.SetIsoIndex(7);
         },
         50.0f, 50.0f},
    };
    for (const DesiredCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseTemp b;
        SetSteps(b, {50.0f, 200.0f, 80.0f});
        // Index 1 points at the 200 step, above the MaxTemp of 150, so the cap shows in the
        // analysis cases.
        b.SetIsoIndex(1);
        c.setUp(b);
        EXPECT_EQ(b.GetDesiredTemp(0), c.forDisplay);
        EXPECT_EQ(b.GetDesiredTemp(1), c.forControl);
    }
}

TEST(BaseTempTest, HoldEndOfOneStepProgrammeAnswersZeroAndSaysSo) {
    // CaptureConsole records the lines printed while it lives, here to count the hold-end message.
    platform::sim::CaptureConsole console;
    CBaseTemp b;
    b.FindIsoTherm(0, 0)->SetValue(70.0f);
    b.SetAnalysisMode();
    // With a single step, hold end answers 0 and prints kHoldEndLine. Dropping hold end returns to
    // the analysis step, 70, with no new line.
    b.SetHoldEnd(1);
    EXPECT_EQ(b.GetDesiredTemp(0), 0.0f);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{kHoldEndLine});
    b.SetHoldEnd(0);
    EXPECT_EQ(b.GetDesiredTemp(0), 70.0f);
    EXPECT_EQ(console.Lines().size(), 1u);
}

TEST(BaseTempTest, ModeSettersAreExclusiveAndClearHoldEndAndReady) {
    const std::function<void(CBaseTemp&)> setters[] = {
        [](CBaseTemp& b) { b.ClearModes(); },
        [](CBaseTemp& b) { b.SetAnalysisMode(); },
        [](CBaseTemp& b) { b.SetCoolingMode(); },
        [](CBaseTemp& b) { b.SetBlowingMode(); },
    };
    const uint8_t expected[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each setter is applied after each of the four starting states, with hold end and ready set
    // in between. Whatever came before, only the setter's own flag is left, and ClearModes leaves
    // none.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        for (const auto& before : setters) {
            CBaseTemp b;
            before(b);
            b.SetHoldEnd(1);
            b.SetReady(1);
            setters[i](b);
            EXPECT_EQ(b.GetAnalysisMode(), expected[i][0]);
            EXPECT_EQ(b.GetCoolingMode(), expected[i][1]);
            EXPECT_EQ(b.GetBlowingMode(), expected[i][2]);
            EXPECT_EQ(b.GetHoldEnd(), 0);
            EXPECT_EQ(b.GetReady(), 0);
        }
    }
}

TEST(BaseTempTest, StepCountKeepsAtLeastOneStepAndTheFirstSteps) {
    CBaseTemp b;
    // A count of 0 is raised to 1, so a slot never loses its starting step.
    b.SetIsoThermsCount(0, 0);
    EXPECT_EQ(b.GetIsoThermsCount(0), 1);

    SetSteps(b, {10.0f, 20.0f, 30.0f, 40.0f, 50.0f});
    b.FindIsoTherm(0, 1)->SetRate(7.5f);
    b.FindIsoTherm(0, 1)->GetTime().Set(1200);
    // Shrinking keeps the first steps with their rate and time. GetLastIso then reads the new last
    // step.
    b.SetIsoThermsCount(0, 2);
    ASSERT_EQ(b.GetIsoThermsCount(0), 2);
    EXPECT_EQ(b.GetIsoTherm(0, 0).GetValue(), 10.0f);
    EXPECT_EQ(b.GetIsoTherm(0, 1).GetValue(), 20.0f);
    EXPECT_EQ(b.GetIsoTherm(0, 1).GetRate(), 7.5f);
    EXPECT_EQ(b.GetIsoTherm(0, 1).GetTime().Get(), 1200u);
    EXPECT_EQ(b.GetLastIso(0).GetValue(), 20.0f);

    // Growing appends zero steps.
    b.SetIsoThermsCount(0, 4);
    // Index 3 held 40 before the shrink yet reads 0 now, so dropped steps do not come back on
    // growing.
    EXPECT_EQ(b.GetIsoTherm(0, 3).GetValue(), 0.0f);
    EXPECT_EQ(b.GetIsoTherm(0, 3).GetTime().Get(), 0u);
}

TEST(BaseTempTest, OutOfRangeSlotsAndStepsReadDefaultsAndWriteNothing) {
    CBaseTemp b;
    SetSteps(b, {25.0f, 60.0f});
    SetSteps(b, {33.0f, 44.0f}, 2);

    // Readers: step 0 of the slot past its end; step 0 of slot 0 for a slot above 5.
    EXPECT_EQ(b.GetIsoTherm(2, 9).GetValue(), 33.0f);
    EXPECT_EQ(b.GetIsoTherm(6, 1).GetValue(), 25.0f);
    EXPECT_EQ(b.GetLastIso(6).GetValue(), 25.0f);
    // GetProgram past the slots answers slot 0's programme, but GetIsoThermsCount and GetPrelaunch
    // answer 0 there.
    EXPECT_EQ(b.GetProgram(200).size(), 2u);
    EXPECT_EQ(b.GetIsoThermsCount(6), 0);
    EXPECT_EQ(b.GetPrelaunch(6), 0);

    // Writers: nothing is reachable, least of all programme 0.
    EXPECT_EQ(b.FindIsoTherm(6, 0), nullptr);
    // FindIsoTherm has no fallback: an index at the count finds null, even though readers answer
    // step 0 there.
    EXPECT_EQ(b.FindIsoTherm(0, 2), nullptr);
    EXPECT_EQ(b.FindIsoTherm(2, 2), nullptr);
    // Every writer given slot 6 is ignored rather than redirected to slot 0, which the readers
    // fall back to. The loop below checks that each slot's count and prelaunch are untouched.
    b.SetIsoThermsCount(6, 5);
    b.AddIsoTherm(6, IsoTherm{});
    b.SetProgram(6, TempProgram(3));
    b.SetPrelaunch(6, 1);
    b.ResetProgram(6);
    b.SetSentCryoError(3, 1);
    EXPECT_EQ(b.GetSentCryoError(3), 0);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(b.GetPrelaunch(slot), 0);
        EXPECT_EQ(b.GetIsoThermsCount(slot), slot == 0 || slot == 2 ? 2 : 1);
    }
    EXPECT_EQ(b.GetIsoTherm(0, 0).GetValue(), 25.0f);

    // An empty list would leave a slot without its starting step.
    b.SetProgram(0, TempProgram{});
    EXPECT_EQ(b.GetIsoThermsCount(0), 2);
}

TEST(BaseTempTest, SteppingThroughTheWorkingProgramme) {
    CBaseTemp b;
    SetSteps(b, {40.0f, 100.0f, 150.0f});
    // At index 0 there is no previous step.
    EXPECT_EQ(b.GetPrevIso(), nullptr);
    ASSERT_NE(b.GetNextIso(), nullptr);
    EXPECT_EQ(b.GetNextIso()->GetValue(), 100.0f);
    EXPECT_FALSE(b.IsLastIso());

    EXPECT_TRUE(b.NextIso());
    EXPECT_TRUE(b.NextIso());
    EXPECT_EQ(b.GetIsoIndex(), 2);
    EXPECT_TRUE(b.IsLastIso());
    EXPECT_EQ(b.GetCurrentIso().GetValue(), 150.0f);
    EXPECT_EQ(b.GetNextIso(), nullptr);
    ASSERT_NE(b.GetPrevIso(), nullptr);
    EXPECT_EQ(b.GetPrevIso()->GetValue(), 100.0f);

    // At the last step NextIso answers false and leaves the index where it is.
    EXPECT_FALSE(b.NextIso());
    EXPECT_EQ(b.GetIsoIndex(), 2);

    // Shortened under the cursor: the current step reads as step 0, with nothing before it.
    b.SetIsoThermsCount(0, 2);
    EXPECT_EQ(b.GetCurrentIso().GetValue(), 40.0f);
    EXPECT_EQ(b.GetPrevIso(), nullptr);
    EXPECT_EQ(b.GetNextIso(), nullptr);
    EXPECT_TRUE(b.IsLastIso());
    EXPECT_FALSE(b.NextIso());
}

TEST(BaseTempTest, RampStates) {
    CBaseTemp b;
    // Entering ramping sets neither direction. SetRampUp and SetRampDown replace each other, and
    // SetRampDone clears the direction back to -1.
    b.SetProgramming(CBaseTemp::kRamping);
    EXPECT_FALSE(b.IsRampingUp());
    EXPECT_FALSE(b.IsRampingDown());
    b.SetRampUp();
    EXPECT_TRUE(b.IsRampingUp());
    b.SetRampDown();
    EXPECT_TRUE(b.IsRampingDown());
    EXPECT_FALSE(b.IsHolding());
    b.SetRampDone();
    EXPECT_TRUE(b.IsRampDone());
    EXPECT_FALSE(b.IsRampingDown());
    EXPECT_EQ(b.GetRampDirection(), -1);
}

TEST(BaseTempTest, ResetProgramOfOneSlotAndOfTheWorkingSlot) {
    CBaseTemp b;
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        SetSteps(b, {30.0f, 90.0f}, slot);
        b.SetPrelaunch(slot, 1);
    }
    b.SetAnalysisMode();
    b.SetHoldEnd(1);
    b.SetReady(1);
    b.SetHeatingInhibit();
    b.SetIsoIndex(1);
    b.SetStartTime(500);
    b.SetProgramming(CBaseTemp::kRamping);
    b.SetRampUp();
    b.SetProgramEnd();

    // Resetting a slot other than 0 clears only its steps and prelaunch; the cursor, ramp and
    // modes stay.
    b.ResetProgram(3);
    EXPECT_EQ(b.GetIsoThermsCount(3), 1);
    EXPECT_EQ(b.GetIsoTherm(3, 0).GetValue(), 0.0f);
    EXPECT_EQ(b.GetPrelaunch(3), 0);
    EXPECT_EQ(b.GetIsoThermsCount(0), 2);
    EXPECT_EQ(b.GetPrelaunch(0), 1);
    EXPECT_EQ(b.GetIsoIndex(), 1);
    EXPECT_TRUE(b.IsRampingUp());
    EXPECT_EQ(b.GetAnalysisMode(), 1);

    // Resetting slot 0 also resets the working state: index, start time, ramp back to holding,
    // modes, hold end, ready, heating inhibit and programme end.
    b.ResetProgram(0);
    EXPECT_EQ(b.GetIsoThermsCount(0), 1);
    EXPECT_EQ(b.GetPrelaunch(0), 0);
    EXPECT_EQ(b.GetIsoIndex(), 0);
    EXPECT_EQ(b.GetStartTime(), 0u);
    EXPECT_TRUE(b.IsHolding());
    EXPECT_EQ(b.GetRampDirection(), -1);
    EXPECT_EQ(b.GetAnalysisMode(), 0);
    EXPECT_EQ(b.GetHoldEnd(), 0);
    EXPECT_EQ(b.GetReady(), 0);
    EXPECT_EQ(b.GetHeatingInhibit(), 0);
    EXPECT_EQ(b.IsProgramEnd(), 0);
    for (uint8_t slot : {1, 2, 4, 5}) {
        EXPECT_EQ(b.GetIsoThermsCount(slot), 2);
        EXPECT_EQ(b.GetPrelaunch(slot), 1);
    }
}

// Pairs a setter with its getter, the value given and the value expected back.
struct TenthsCase {
    std::function<void(CBaseTemp&, float)> set;
    std::function<float(const CBaseTemp&)> get;
    float given;
    float answered;
};

TEST(BaseTempTest, SettingsStoredAsWholeTenthsTruncated) {
    const auto maxSet = [](CBaseTemp& b, float v) { b.SetMaxTemp(v); };
    const auto maxGet = [](const CBaseTemp& b) { return b.GetMaxTemp(); };
    const auto blowSet = [](CBaseTemp& b, float v) { b.SetBlowingTemp(v); };
    const auto blowGet = [](const CBaseTemp& b) { return b.GetBlowingTemp(); };
    const auto minSet = [](CBaseTemp& b, float v) { b.SetMinDestTemp(v); };
    const auto minGet = [](const CBaseTemp& b) { return b.GetMinDestTemp(); };
    const auto coolSet = [](CBaseTemp& b, float v) { b.SetCoolingSpeed(v); };
    const auto coolGet = [](const CBaseTemp& b) { return b.GetCoolingSpeed(); };
    const auto heatSet = [](CBaseTemp& b, float v) { b.SetHeatingSpeed(v); };
    const auto heatGet = [](const CBaseTemp& b) { return b.GetHeatingSpeed(); };
    // Values are stored as whole tenths cut toward zero. 149.99 gives 1499 tenths, read as 149.9;
    // -12.34 gives -123, read as -12.3 rather than -12.4; 4.09 gives 40; 0.07 gives 0.
    const TenthsCase cases[] = {
        {maxSet, maxGet, 149.99f, 1499 / 10.0f},
        {maxSet, maxGet, 450.0f, 450.0f},
        {blowSet, blowGet, -12.34f, -123 / 10.0f},
        {minSet, minGet, 4.09f, 40 / 10.0f},
        {coolSet, coolGet, 12.39f, 123 / 10.0f},
        {heatSet, heatGet, 0.07f, 0.0f},
        // An unsigned speed given a negative or huge value stays in its range.
        {coolSet, coolGet, -5.0f, 0.0f},
        {heatSet, heatGet, -1.0e30f, 0.0f},
        {heatSet, heatGet, 1.0e30f, 4294967295u / 10.0f},
        {maxSet, maxGet, 1.0e30f, 2147483647 / 10.0f},
    };
    // Out-of-range values clamp to the limits of the stored integer: the speeds to 0 and
    // 4294967295 tenths, MaxTemp to 2147483647 tenths.
    for (const TenthsCase& c : cases) {
        SCOPED_TRACE(c.given);
        CBaseTemp b;
        c.set(b, c.given);
        EXPECT_EQ(c.get(b), c.answered);
    }
}

TEST(BaseTempTest, RegulationSetPointInThousandths) {
    CBaseTemp b;
    // The set point is kept in thousandths: 123456 reads as 123.456 and -40500 as -40.5.
    b.SetRegulationSetPoint(123456);
    EXPECT_EQ(b.GetRegulationSetPoint(), 123.456f);
    b.SetRegulationSetPoint(-40500);
    EXPECT_EQ(b.GetRegulationSetPoint(), -40.5f);
}

TEST(BaseTempTest, CryogenicSettingsAndState) {
    CBaseTemp b;
    b.GetCryoTimeout().Set(6000);
    b.GetCryoTimefault().Set(3000);
    EXPECT_EQ(b.GetCryoTimeout().Get(), 6000u);
    EXPECT_EQ(b.GetCryoTimefault().Get(), 3000u);
    // The cryo delay wraps: decrementing 0 gives 255.
    b.SetCryoDelay(0);
    b.DecCryoDelay();
    EXPECT_EQ(b.GetCryoDelay(), 255);
    // LimitTemp keeps -12.25 exactly, so unlike the settings above it is not cut to tenths.
    b.SetLimitTemp(-12.25f);
    EXPECT_EQ(b.GetLimitTemp(), -12.25f);
    for (uint8_t c = 0; c < kComputerCount; ++c) {
        // Each computer index holds its own value.
        b.SetSentCryoError(c, c);
    }
    EXPECT_EQ(b.GetSentCryoError(0), 0);
    EXPECT_EQ(b.GetSentCryoError(2), 2);
}
