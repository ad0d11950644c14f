#include <gtest/gtest.h>

#include "model/ChannelTestSupport.h"

using namespace channel_test;

namespace {

class ChannelScenarioTest : public ChannelTest {};

}  // namespace

// One channel through a whole method, driven the way the runtime cycle drives it, on the stepped clock.
TEST_F(ChannelScenarioTest, MethodAnalysisAndEnd) {
    CThermostat& oven = Thermostat(SingleTherm());
    oven.SetProgram(0, Programme({{50.0f, 10}, {100.0f, 0}}));
    CInjector& injector = Injector();
    injector.GetInPortRegulator(0)->SetChannelCount(1);
    CGasChannel& carrier = injector.GetInPortRegulator(0)->GetGasChannel(0);
    carrier.SetProgram(0, GasProgramme({{100.0f, 6, 0.0f}, {140.0f, 0, 0.0f}}));
    CTap& injection = Tap();
    injection.SetProgram(0, Switchings({{500, 1}, {1500, 0}}));
    CClapan& purge = Clapan();
    purge.SetProgram(0, Switchings({{800, 1}}));
    channel.GetMethod(0).GetAnalysisTime().Set(2000);

    channel.RunMethod(Now(), 0);
    ASSERT_EQ(channel.GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(oven.GetDesiredTemp(0), 50.0f);
    channel.GoToWaitStart();
    channel.GoToReady();
    ASSERT_EQ(channel.StartAnalysis(Now()), 1);

    struct Expect {
        uint32_t second;
        uint8_t tap;
        uint8_t clapan;
        uint16_t ovenStep;
        uint16_t carrierStep;
    };
    const Expect timeline[] = {
        {0, 0, 0, 0, 0},  {4, 0, 0, 0, 0},  {5, 1, 0, 0, 0},  {6, 1, 0, 0, 1},
        {8, 1, 1, 0, 1},  {10, 1, 1, 1, 1}, {15, 0, 1, 1, 1}, {19, 0, 1, 1, 1},
    };
    uint32_t start = Now();
    for (const Expect& e : timeline) {
        AdvanceSeconds(start + e.second - Now());
        if (e.second == 15) {
            oven.SetRampDone();  // the power module's cycle reports the oven at 100.0
        }
        channel.ProcessPrograms(Now());
        EXPECT_EQ(injection.GetCurrentPosition(), e.tap) << e.second << " s";
        EXPECT_EQ(purge.GetCurrentPosition(), e.clapan) << e.second << " s";
        EXPECT_EQ(oven.GetIsoIndex(), e.ovenStep) << e.second << " s";
        EXPECT_EQ(carrier.GetIsoIndex(), e.carrierStep) << e.second << " s";
    }
    EXPECT_EQ(carrier.GetDesiredValue(), 140.0f);
    EXPECT_EQ(channel.AreProgramsFinished(), 0);  // the last steps end only once the run goes past its time

    // The analysis time is over: the runtime cycle moves to sub-stage 1 and the programmes end.
    AdvanceSeconds(1);
    channel.SetSubStage(1);
    channel.MarkAnalysisStart();
    channel.ProcessPrograms(Now());
    EXPECT_EQ(channel.GetDisplayStage(), STAGE_BLOWING);
    EXPECT_TRUE(oven.IsProgramEnd()) << "oven";
    EXPECT_TRUE(carrier.IsProgramEnd()) << "carrier";
    EXPECT_FALSE(injection.HasNextSwitching()) << "tap";
    EXPECT_FALSE(purge.HasNextSwitching()) << "clapan";
    EXPECT_EQ(channel.AreProgramsFinished(), 1);

    EXPECT_EQ(channel.StopAnalysis(Now()), 1);
    EXPECT_EQ(channel.GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(injection.GetCurrentPosition(), 0);
    EXPECT_TRUE(injection.HasNextSwitching());
    EXPECT_EQ(oven.GetIsoIndex(), 0);
    EXPECT_EQ(carrier.GetIsoIndex(), 0);

    // With a purge time the same end goes to blowing instead.
    channel.GoToReady();
    channel.StartAnalysis(Now());
    channel.GetMethod(0).GetBlowingTime().Set(6000);
    EXPECT_EQ(channel.StopAnalysis(Now()), 1);
    EXPECT_EQ(channel.GetStage(), STAGE_BLOWING);
    EXPECT_EQ(oven.GetBlowingMode(), 1);
}
