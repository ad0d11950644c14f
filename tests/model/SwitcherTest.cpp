/*
 * Checks CSwitcher, which keeps six switching programmes, numbered 0 to 5, of Switching steps,
 * plus a prelaunch flag per slot, a current and a hardware position, and a counter. A cursor walks
 * the enabled steps of programme 0 in index order, taking only steps whose enabled byte is exactly
 * 1. Bad programme or step indices get a default step on reads, null from FindSwitching, and are
 * ignored when adding, removing, resizing or copying into. Step counts are 16 bits, so a programme
 * holds at most 65535 steps.
 */
#include "model/Switcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {
// Programme 0 with the given enabled bytes; step i fires at i seconds.
void SetEnabled(CSwitcher& s, const std::vector<uint8_t>& enabled) {
    s.SetSwitchingsCount(0, static_cast<uint16_t>(enabled.size()));
    for (size_t i = 0; i < enabled.size(); ++i) {
        Switching* step = s.FindSwitching(0, static_cast<uint16_t>(i));
        // A failed ASSERT here returns from this helper only, and the calling test goes on.
        ASSERT_NE(step, nullptr);
        step->SetEnabled(enabled[i]);
        step->GetTime().Set(static_cast<uint32_t>(i * 100));
    }
}
}  // namespace

TEST(SwitcherTest, FreshSwitcher) {
    CSwitcher s;
    for (uint8_t n = 0; n < 6; ++n) {
        // Each programme starts with one step, and that first step is disabled, unlike steps
        // appended later.
        EXPECT_EQ(s.GetSwitchingsCount(n), 1);
        EXPECT_EQ(s.GetSwitching(n, 0).IsEnabled(), 0);
    }
    EXPECT_EQ(s.GetSwitchingsCount(6), 0);
    EXPECT_EQ(s.GetEnabledSwitchingsCount(), 0);
    EXPECT_EQ(s.GetHWPosition(), 200);
    EXPECT_EQ(s.GetCurrentPosition(), 0);
    EXPECT_EQ(s.GetStartPosition(), 0);
    EXPECT_EQ(s.GetCounter(), 0u);
    // With no enabled step the restarted cursor rests on index 0 and still reports a next step.
    s.RestartSwitchings();
    EXPECT_EQ(s.GetCurrentIndex(), 0);
    EXPECT_TRUE(s.HasNextSwitching());
}

TEST(SwitcherTest, CursorVisitsEnabledStepsInIndexOrder) {
    CSwitcher s;
    SetEnabled(s, {0, 1, 0, 1});
    s.RestartSwitchings();
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    EXPECT_EQ(s.GetCurrentSwitching().Get(), 100u);
    s.NextSwitching();
    EXPECT_EQ(s.GetCurrentIndex(), 3);
    EXPECT_TRUE(s.HasNextSwitching());
    s.NextSwitching();
    // Stepping past the last enabled step leaves the cursor on it and ends the walk.
    EXPECT_FALSE(s.HasNextSwitching());
    EXPECT_EQ(s.GetCurrentIndex(), 3);
    s.RestartSwitchings();
    EXPECT_TRUE(s.HasNextSwitching());
    EXPECT_EQ(s.GetCurrentIndex(), 1);
}

TEST(SwitcherTest, EnabledByteOtherThanOneCountsAsDisabled) {
    CSwitcher s;
    SetEnabled(s, {2, 1, 2});
    EXPECT_EQ(s.GetEnabledSwitchingsCount(), 1);
    s.RestartSwitchings();
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    s.NextSwitching();
    EXPECT_FALSE(s.HasNextSwitching());
}

TEST(SwitcherTest, ResizingKeepsLeadingStepsAndAppendsEnabledDefaults) {
    CSwitcher s;
    s.SetSwitchingsCount(2, 0);
    // Asking for 0 steps still leaves one.
    EXPECT_EQ(s.GetSwitchingsCount(2), 1);
    s.SetSwitchingsCount(2, 4);
    ASSERT_EQ(s.GetSwitchingsCount(2), 4);
    EXPECT_EQ(s.GetSwitching(2, 0).IsEnabled(), 0);
    for (uint16_t i = 1; i < 4; ++i) {
        EXPECT_EQ(s.GetSwitching(2, i).IsEnabled(), 1);
    }
    // Programme 6 does not exist, so resizing it is ignored.
    s.SetSwitchingsCount(6, 3);
    EXPECT_EQ(s.GetSwitchingsCount(6), 0);

    s.SetSwitchingsCount(1, 5);
    for (uint16_t i = 0; i < 5; ++i) {
        s.FindSwitching(1, i)->SetPosition(static_cast<uint8_t>(10 + i));
    }
    s.SetSwitchingsCount(1, 2);
    ASSERT_EQ(s.GetSwitchingsCount(1), 2);
    EXPECT_EQ(s.GetSwitching(1, 0).GetPosition(), 10);
    EXPECT_EQ(s.GetSwitching(1, 1).GetPosition(), 11);
}

TEST(SwitcherTest, OutOfRangeStepIsNeverAnotherProgrammesLiveStep) {
    CSwitcher s;
    s.FindSwitching(0, 0)->SetPosition(5);
    uint16_t count1 = s.GetSwitchingsCount(1);
    // Reads answer a default step, not programme 0's first step.
    EXPECT_EQ(s.GetSwitching(1, count1).GetPosition(), 0);
    EXPECT_EQ(s.GetSwitching(9, 0).GetPosition(), 0);
    // Writes find nothing, so programme 0 cannot be changed through a bad index.
    EXPECT_EQ(s.FindSwitching(1, count1), nullptr);
    EXPECT_EQ(s.FindSwitching(6, 0), nullptr);
    EXPECT_EQ(s.GetSwitching(0, 0).GetPosition(), 5);
}

TEST(SwitcherTest, RotateTogglesTwoPositions) {
    CSwitcher s;
    s.Rotate();
    EXPECT_EQ(s.GetCurrentPosition(), 1);
    s.Rotate();
    EXPECT_EQ(s.GetCurrentPosition(), 0);
    s.SetCurrentPosition(3);
    s.Rotate();
    // Any position other than 0 rotates to 0, so 3 becomes 0.
    EXPECT_EQ(s.GetCurrentPosition(), 0);
}

TEST(SwitcherTest, PrelaunchSlotsOutOfRange) {
    CSwitcher s;
    s.SetPrelaunch(2, 1);
    s.SetPrelaunch(9, 1);
    EXPECT_EQ(s.GetPrelaunch(2), 1);
    EXPECT_EQ(s.GetPrelaunch(9), 0);
}

TEST(SwitcherTest, CopyMethodMakesAnIndependentCopy) {
    CSwitcher s;
    SetEnabled(s, {1, 1});
    s.SetPrelaunch(0, 1);
    s.CopyMethod(1, 0);
    ASSERT_EQ(s.GetSwitchingsCount(1), 2);
    EXPECT_EQ(s.GetPrelaunch(1), 1);
    s.FindSwitching(0, 0)->GetTime().Set(999);
    // Changing programme 0 after the copy leaves programme 1's steps and count as they were
    // copied.
    s.AddSwitching(0, Switching());
    EXPECT_EQ(s.GetSwitching(1, 0).GetTime().Get(), 0u);
    EXPECT_EQ(s.GetSwitchingsCount(1), 2);

    s.CopyMethod(7, 0);  // a destination out of range changes nothing
    s.CopyMethod(2, 8);  // a source out of range reads programme 0
    // By then programme 0 had three steps, two set plus one appended, and that is what programme 2
    // received.
    EXPECT_EQ(s.GetSwitchingsCount(2), 3);
}

TEST(SwitcherTest, AddAndRemoveIgnoreBadSlotsAndIndices) {
    CSwitcher s;
    s.AddSwitching(6, Switching());
    s.AddSwitching(3, Switching());
    EXPECT_EQ(s.GetSwitchingsCount(3), 2);
    s.RemoveSwitching(3, 5);
    s.RemoveSwitching(7, 0);
    EXPECT_EQ(s.GetSwitchingsCount(3), 2);
    // Removing step 0 leaves the appended step, which was enabled by default.
    s.RemoveSwitching(3, 0);
    EXPECT_EQ(s.GetSwitchingsCount(3), 1);
    EXPECT_EQ(s.GetSwitching(3, 0).IsEnabled(), 1);
}

TEST(SwitcherTest, CurrentStepOfEmptyProgrammeThrowsAndPrints) {
    platform::sim::CaptureConsole console;
    CSwitcher s;
    // An empty programme handed over whole is accepted, unlike one shortened through
    // SetSwitchingsCount, so the current step has nothing to read.
    s.SetProgram(0, SwitchingProgram{});
    EXPECT_THROW(s.GetCurrentSwitching(), const char*);
    EXPECT_THROW(s.GetCurrentSwitchingPosition(), const char*);
    EXPECT_TRUE(console.Contains("CSwitcher::GetCurrentSwitching() - Switchings = 0\n"));
}

TEST(SwitcherTest, CursorBeyondShortenedProgrammeReadsLastStep) {
    CSwitcher s;
    SetEnabled(s, {0, 0, 1});
    s.FindSwitching(0, 2)->SetPosition(4);
    s.RestartSwitchings();
    EXPECT_EQ(s.GetCurrentIndex(), 2);
    s.SetSwitchingsCount(0, 2);
    s.FindSwitching(0, 1)->SetPosition(9);
    // The cursor stays at 2 after the cut, and the position is read from the last remaining step.
    EXPECT_EQ(s.GetCurrentSwitchingPosition(), 9);
}

TEST(SwitcherTest, CounterWraps) {
    CSwitcher s;
    s.SetCounter(0xFFFFFFFFu);
    s.IncCounter();
    EXPECT_EQ(s.GetCounter(), 0u);
    s.AddCounter(2);
    EXPECT_EQ(s.GetCounter(), 2u);
}

// Step counts are 16 bits wide: the 65,536th step would read back as a count of 0.
TEST(SwitcherTest, AProgrammeRefusesThe65536thStep) {
    platform::sim::CaptureConsole console;
    CSwitcher s;
    // Starts from the one step a programme already has and adds steps until the count reaches
    // kMaxSwitchings, 65535.
    for (size_t i = s.GetSwitchingsCount(2); i < CSwitcher::kMaxSwitchings; ++i) {
        ASSERT_TRUE(s.AddSwitching(2, Switching()));
    }
    EXPECT_EQ(s.GetSwitchingsCount(2), 65535);
    EXPECT_EQ(console.Text(), "");
    EXPECT_FALSE(s.AddSwitching(2, Switching()));
    EXPECT_EQ(s.GetSwitchingsCount(2), 65535);
    EXPECT_EQ(console.Text(), "ERROR: CSwitcher::AddSwitching: programme 2 already holds 65535 steps\n");

    SwitchingProgram tooLong(65536);
    // SetProgram refuses a whole programme that is too long, so programme 1 keeps its single
    // default step.
    s.SetProgram(1, tooLong);
    EXPECT_EQ(s.GetSwitchingsCount(1), 1);
    EXPECT_TRUE(console.Contains("ERROR: CSwitcher::SetProgram: programme of 65536 steps refused\n"));
}
