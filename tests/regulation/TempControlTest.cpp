/*
 * Unit tests of CTempControl. Step fills a channel record the way the power module does and runs
 * one CalcReaction. The results land in places (targets, output, integral, door position,
 * differential mark) and, for cryo, in the cryo record; Tick moves the once-a-second counters on.
 * The cases cover the start gain tables, gains kept per controller, limits and band, the plan
 * (ramp line, hand-over, parabola, hold), clamps, the heating check, rate limiting, the door
 * pause, the cooling states and the cryo valve.
 */
#include "regulation/TempControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sim/CaptureConsole.h"
#include "regulation/TempControlProbe.h"

namespace {

using Probe = TempControlProbe;

class TempControlTest : public ::testing::Test {
protected:
    // Fills channel ch's record the way the power module does and runs one control step.
    uint8_t Step(uint8_t ch, int16_t setPoint, int32_t measured, uint16_t rate, uint8_t coolState = 0,
                 uint8_t heatingMode = 0, uint16_t heaterPower = 0) {
        HeaterChannelRecord& r = *control.GetChannelRecord(ch);
        r.setPoint = setPoint;
        r.rate = rate;
        r.measured = measured;
        r.startValue = measured;
        r.enabled = 1;
        return control.CalcReaction(ch, r, places, cryo, coolState, heatingMode, heaterPower, 1);
    }

    int CountLines(const std::string& prefix) const {
        int count = 0;
        for (const std::string& line : console.Lines()) {
            // rfind with start position 0 only looks at the start of the line, so this is a
            // starts-with count.
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    platform::sim::CaptureConsole console;
    CTempControl control;
    ReactionPlaces places;
    CryoControlRecord cryo;
};

// Channel 0 has its own gains; channels 1, 3 and 5 share 25/30/40, and channels 2, 4 and 6 share
// 8/20/20.
TEST(TempControlTables, StartValues) {
    const Probe::Tables start = Probe::Gains(CTempControl{});
    EXPECT_EQ(start.kpro, (Probe::Table{2, 25, 8, 25, 8, 25, 8}));
    EXPECT_EQ(start.kint, (Probe::Table{50, 30, 20, 30, 20, 30, 20}));
    EXPECT_EQ(start.kdif, (Probe::Table{23, 40, 20, 40, 20, 40, 20}));
}

// A desired value of −1 marks a channel with no reaction yet; 130 steps make one minute.
TEST_F(TempControlTest, ConstructionAndReset) {
    EXPECT_EQ(Probe::Frequency(control), 130);
    for (uint8_t ch = 0; ch < CTempControl::kChannels; ++ch) {
        EXPECT_EQ(Probe::DesiredValue(control, ch), -1);
        HeaterChannelRecord& r = *control.GetChannelRecord(ch);
        EXPECT_EQ(r.maximum, 5500);
        EXPECT_EQ(r.minimum, -2000);
        EXPECT_EQ(r.band, 500);
        EXPECT_EQ(r.rate, 600);
        EXPECT_EQ(r.enabled, 0);
        r = HeaterChannelRecord{};
        r.setPoint = 1234;
    }
    // There are seven channels (0 to 6), so index 7 has no record.
    EXPECT_EQ(control.GetChannelRecord(7), nullptr);

    control.Reset();
    const HeaterChannelRecord& r = *control.GetChannelRecord(6);
    EXPECT_EQ(r.maximum, 5500);
    EXPECT_EQ(r.minimum, -2000);
    EXPECT_EQ(r.band, 500);
    EXPECT_EQ(r.rate, 600);
    EXPECT_EQ(r.enabled, 0);
    EXPECT_EQ(r.setPoint, 1234);  // Reset sets the limits only
}

TEST_F(TempControlTest, CoolingOutputReportBytes) {
    // The changed mark is set at construction, so the first cycle sends the initial off state.
    EXPECT_EQ(control.IsCoolingOutputChanged(), 1);
    EXPECT_EQ(control.GetCoolingOutput(), 0);
    EXPECT_EQ(control.IsCoolingOutputChanged(), 1);  // reading leaves the mark alone
    EXPECT_EQ(control.TakeCoolingOutput(), 0);
    EXPECT_EQ(control.IsCoolingOutputChanged(), 0);

    // Connection index 3 is refused and reads 0.
    control.SetSentCoolingOutput(0, 1);
    control.SetSentCoolingOutput(2, 1);
    control.SetSentCoolingOutput(3, 1);  // no fourth connection
    EXPECT_EQ(control.GetSentCoolingOutput(0), 1);
    EXPECT_EQ(control.GetSentCoolingOutput(1), 0);
    EXPECT_EQ(control.GetSentCoolingOutput(2), 1);
    EXPECT_EQ(control.GetSentCoolingOutput(3), 0);
}

// Kind 0, 1 and 2 select kpro, kint and kdif, and each accepted set prints one "name[ch] = value"
// line.
TEST_F(TempControlTest, Coefficients) {
    control.SetKoef(0, 3, 7);
    control.SetKoef(1, 4, 11);
    control.SetKoef(2, 6, -9);
    EXPECT_EQ(console.Text(), "kpro[3] = 7\nkint[4] = 11\nkdif[6] = -9\n");
    EXPECT_EQ(control.GetKoef(0, 3), 7);
    EXPECT_EQ(control.GetKoef(1, 4), 11);
    EXPECT_EQ(control.GetKoef(2, 6), -9);

    console.Clear();
    // Channel 7 and kind 3 are refused without a line.
    control.SetKoef(0, 7, 99);
    control.SetKoef(3, 1, 99);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(Probe::Gains(control).kpro, (Probe::Table{2, 25, 8, 7, 8, 25, 8}));
    EXPECT_EQ(Probe::Gains(control).kint, (Probe::Table{50, 30, 20, 30, 11, 30, 20}));
    // Out-of-range reads, whether the channel or the kind, return kpro[0], here the 5 just set.
    control.SetKoef(0, 0, 5);
    EXPECT_EQ(control.GetKoef(0, 7), 5);
    EXPECT_EQ(control.GetKoef(1, 7), 5);
    EXPECT_EQ(control.GetKoef(3, 2), 5);
}

// Each controller keeps its gains: another power module's controller, set from a PC or adapting its own in a
// control step, leaves this one's as they were, and the other way round.
TEST_F(TempControlTest, EveryControllerHasGainsOfItsOwn) {
    control.SetKoef(0, 3, 7);
    CTempControl other;
    EXPECT_EQ(Probe::Gains(other).kpro, (Probe::Table{2, 25, 8, 25, 8, 25, 8}));
    other.SetKoef(1, 3, 99);
    // Setting the other controller's kint[3] leaves this one's at its start value of 30.
    EXPECT_EQ(control.GetKoef(1, 3), 30);

    // A vaporizer heating fast and a column's new reaction adapt the gains of their own controller only.
    const Probe::Tables before = Probe::Gains(control);
    HeaterChannelRecord& vaporizer = *other.GetChannelRecord(1);
    vaporizer.setPoint = 2000;
    vaporizer.rate = 600;
    vaporizer.measured = 20000;
    vaporizer.startValue = 20000;
    vaporizer.enabled = 1;
    // A vaporizer in heating mode 0 with heater power 95 gets kpro 5, as the gain table below also
    // shows.
    other.CalcReaction(1, vaporizer, places, cryo, 0, 0, 95, 1);
    HeaterChannelRecord& column = *other.GetChannelRecord(0);
    column.setPoint = 999;
    column.rate = 600;
    column.measured = 50000;
    column.startValue = 50000;
    column.enabled = 1;
    // A column set to 999 in heating mode 1 gets kpro 10.
    other.CalcReaction(0, column, places, cryo, 0, 1, 0, 1);
    EXPECT_EQ(other.GetKoef(0, 1), 5);
    EXPECT_EQ(other.GetKoef(0, 0), 10);
    EXPECT_EQ(Probe::Gains(control).kpro, before.kpro);
    EXPECT_EQ(Probe::Gains(control).kint, before.kint);
    EXPECT_EQ(Probe::Gains(control).kdif, before.kdif);
}

TEST_F(TempControlTest, RowHeatingType) {
    control.SetRowHeatingType(3, 1);
    // Row index 7 is refused and reads 0.
    control.SetRowHeatingType(7, 1);
    EXPECT_EQ(control.GetRowHeatingType(3), 1);
    EXPECT_EQ(control.GetRowHeatingType(0), 0);
    EXPECT_EQ(control.GetRowHeatingType(7), 0);
}

TEST_F(TempControlTest, ChannelAboveSixIsIgnored) {
    HeaterChannelRecord r = *control.GetChannelRecord(2);
    r.setPoint = 1000;
    r.measured = 20000;
    r.enabled = 1;
    places.output = 99;
    // Channel 7 returns no flags, zeroes the output and prints nothing.
    EXPECT_EQ(control.CalcReaction(7, r, places, cryo, 0, 0, 0, 1), 0);
    EXPECT_EQ(places.output, 0);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(TempControlTest, DoorCoefficients) {
    EXPECT_FLOAT_EQ(control.GetDoorKoef(0), -1.0f);
    EXPECT_FLOAT_EQ(control.GetDoorKoef(1), -0.005f);
    EXPECT_FLOAT_EQ(control.GetDoorKoef(2), -0.005f);
    control.SetDoorKoef(0, 1.5f);
    control.SetDoorKoef(1, 2.5f);
    control.SetDoorKoef(9, 3.5f);  // any other selector is the differential one
    EXPECT_FLOAT_EQ(control.GetDoorKoef(0), 1.5f);
    EXPECT_FLOAT_EQ(control.GetDoorKoef(1), 2.5f);
    EXPECT_FLOAT_EQ(control.GetDoorKoef(2), 3.5f);
    EXPECT_FLOAT_EQ(control.GetDoorKoef(200), 3.5f);
}

// Opening the door sets a 19-second pause that holds while the door stays open and counts down
// once it shuts.
TEST_F(TempControlTest, Tick) {
    control.SetDoorOpen(1);
    control.Tick();
    EXPECT_EQ(Probe::DoorPause(control), 19);
    control.Tick();
    EXPECT_EQ(Probe::DoorPause(control), 19);  // held while the door is open
    control.SetDoorOpen(0);
    for (int i = 0; i < 25; ++i) {
        control.Tick();
    }
    EXPECT_EQ(Probe::DoorPause(control), 0);
    for (int i = 0; i < 300; ++i) {
        control.Tick();
    }
    // Reaction seconds stop at 180, while the column counter counts every tick: 2 + 25 + 300 =
    // 327.
    EXPECT_EQ(Probe::ReactionSeconds(control, 0), 180);
    EXPECT_EQ(Probe::ReactionSeconds(control, 6), 180);
    EXPECT_EQ(Probe::ColumnSeconds(control), 327);
    for (int i = 0; i < 65536 - 327; ++i) {
        control.Tick();
    }
    EXPECT_EQ(Probe::ColumnSeconds(control), 0);  // 16-bit counter wraps
}

TEST_F(TempControlTest, SetPointAboveMaximumIsLowered) {
    // The set point 6000 is above the maximum 5500, so the record itself is lowered; the desired
    // value is the set point × 100.
    Step(2, 6000, 540000, 600);
    EXPECT_EQ(control.GetChannelRecord(2)->setPoint, 5500);
    EXPECT_EQ(Probe::DesiredValue(control, 2), 550000);
    for (int i = 0; i < 300; ++i) {
        Step(2, 6000, 540000, 600);
    }
    EXPECT_EQ(places.linearTarget, 550000);
    EXPECT_EQ(places.parabolicTarget, 550000);
}

struct LimitCase {
    int16_t setPoint;
    int32_t measured;
    uint8_t flags;     // limit and band flags expected
    bool regulated;    // the step went on to regulate
};

// The limit checks come before regulation. 551000 still regulates while 551100 is over the
// maximum; −200000 regulates while −200100 is below the minimum. Band 500 around 100000 takes
// 100500 but not 100501. ±2·10⁹ are caught as out of limits.
TEST_F(TempControlTest, LimitsAndBand) {
    const LimitCase cases[] = {
        {5000, 551100, CTempControl::kFlagOverMaximum | CTempControl::kFlagOutsideBand, false},
        {5000, 551000, CTempControl::kFlagOutsideBand, true},
        {0, -200100, CTempControl::kFlagBelowMinimum | CTempControl::kFlagOutsideBand, false},
        {0, -200000, CTempControl::kFlagOutsideBand, true},
        {1000, 100500, 0, true},
        {1000, 100501, CTempControl::kFlagOutsideBand, true},
        {1000, 99499, CTempControl::kFlagOutsideBand, true},
        {1000, 2000000000, CTempControl::kFlagOverMaximum | CTempControl::kFlagOutsideBand, false},
        {1000, -2000000000, CTempControl::kFlagBelowMinimum | CTempControl::kFlagOutsideBand, false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.measured);
        CTempControl fresh;
        HeaterChannelRecord& r = *fresh.GetChannelRecord(2);
        r.setPoint = c.setPoint;
        r.rate = 600;
        r.measured = c.measured;
        r.startValue = c.measured;
        r.enabled = 1;
        places.output = 1234;
        const uint8_t flags = fresh.CalcReaction(2, r, places, cryo, 0, 0, 0, 1);
        EXPECT_EQ(flags, c.flags);
        if (!c.regulated) {
            EXPECT_EQ(places.output, 0);
            // Nothing else changes in a rejected step, not even the history.
            EXPECT_EQ(Probe::DesiredValue(fresh, 2), -1);
            EXPECT_EQ(Probe::NewestSample(fresh, 2), 0);
        } else {
            EXPECT_EQ(Probe::DesiredValue(fresh, 2), c.setPoint * 100);
            EXPECT_EQ(Probe::NewestSample(fresh, 2), c.measured);
        }
    }
}

// A disabled channel gets output 0 and its integral is cleared.
TEST_F(TempControlTest, DisabledChannelIsHeldOff) {
    Step(2, 1500, 50000, 100);
    HeaterChannelRecord& r = *control.GetChannelRecord(2);
    r.enabled = 0;
    places.output = 99;
    control.CalcReaction(2, r, places, cryo, 0, 0, 0, 1);
    EXPECT_EQ(places.output, 0);
    EXPECT_EQ(Probe::Integral(control, 2), 0);
}

// A new reaction starts only when the set point or the rate changes. An unchanged pair keeps the
// plan and timeCur counts on (1, then 2); a changed rate restarts timeCur at 1; a new set point
// takes the present measured value as StartTemp.
TEST_F(TempControlTest, OneReactionPerSetPointAndRate) {
    const std::string newReaction = "CTempControl New Reaction";
    Step(0, 1000, 50000, 600);
    EXPECT_TRUE(console.Contains("CTempControl New Reaction 0 dest 100000 speed 600 0 cool 0 0 Frequency 130\n"));
    EXPECT_EQ(CountLines("devTK timePred[Device] "), 1);
    Step(0, 1000, 50100, 600);
    EXPECT_EQ(CountLines(newReaction), 1);
    EXPECT_EQ(Probe::TimeCur(control, 0), 2);
    Step(0, 1000, 50200, 300);  // the rate alone
    EXPECT_EQ(CountLines(newReaction), 2);
    EXPECT_EQ(Probe::TimeCur(control, 0), 1);
    Step(0, 1100, 50300, 300);
    EXPECT_EQ(CountLines(newReaction), 3);
    EXPECT_EQ(Probe::StartTemp(control, 0), 50300);
}

TEST_F(TempControlTest, PlanOfDetectorHeater) {
    // Channel 2 from 50.0 to 150.0 at 10.0 degrees per minute, 130 steps per minute.
    Step(2, 1500, 50000, 100);
    EXPECT_EQ(Probe::TimeEnd(control, 2), 1300);  // 100000 * 130 / 10000
    EXPECT_EQ(Probe::TimeEnd2(control, 2), 1345);  // + 100 / 20 + 40
    // The parabola was fitted from Tpred = 140000, planned at step 1170.
    EXPECT_FLOAT_EQ(Probe::KD(control, 2), 10000.0f / (175.0f * 175.0f));
    EXPECT_EQ(Probe::Direction(control, 2), 1);
    // Hand-over: where the line from 50.0 at the rate meets that parabola.
    const int32_t handOver = Probe::TimePred(control, 2);
    // The ramp in thousandths per step: 100 tenths per minute is 10000 m° over 130 steps, about
    // 76.9.
    const double rv = 100 * 100.0 / 130;
    const double kd = Probe::KD(control, 2);
    // Line minus parabola: it changes sign between timePred and timePred + 1, which shows the
    // hand-over is the first step where the line reaches the parabola.
    auto gap = [&](double t) { return 50000 + rv * t - (150000 - kd * (t - 1345) * (t - 1345)); };
    EXPECT_GT(handOver, 1170);
    EXPECT_LT(handOver, 1300);
    EXPECT_LE(gap(handOver), 0.0);
    EXPECT_GE(gap(handOver + 1), 0.0);

    EXPECT_EQ(places.linearTarget, 50076);  // 50000 + 10000 * 1 / 130
    EXPECT_EQ(places.parabolicTarget, 50076);  // reported equal before the hand-over

    // Through the ramp, the hand-over and the parabola into the hold (the heater is held at its start).
    int differentialOnes = 0;
    while (Probe::TimeCur(control, 2) < 1345) {
        Step(2, 1500, 50000, 100);
        const int32_t t = Probe::TimeCur(control, 2);
        // The differential mark is set on exactly the three steps timePred − 1, timePred and
        // timePred + 1.
        if (t >= handOver - 1 && t <= handOver + 1) {
            differentialOnes += places.differential == 1 ? 1 : 0;
        }
        if (t == 1300) {
            EXPECT_EQ(places.linearTarget, 150000);
        }
        if (t == handOver + 5) {
            EXPECT_EQ(places.parabolicTarget, static_cast<int32_t>(150000 - kd * std::pow(t - 1345.0, 2)));
        }
    }
    EXPECT_EQ(differentialOnes, 3);
    Step(2, 1500, 50000, 100);
    EXPECT_EQ(Probe::TimeCur(control, 2), 1345);  // stops counting in the hold
    EXPECT_EQ(places.linearTarget, 150000);
    EXPECT_EQ(places.parabolicTarget, 150000);
}

// At 120 steps a minute, 100000 × 120 / 10000 gives 1200, and the end of the parabola comes 45
// steps later, as it does at 130.
TEST_F(TempControlTest, FrequencySetsTheStepCount) {
    control.SetFrequency(120);
    Step(2, 1500, 50000, 100);
    EXPECT_EQ(Probe::TimeEnd(control, 2), 1200);
    EXPECT_EQ(Probe::TimeEnd2(control, 2), 1245);
}

TEST_F(TempControlTest, HandOverWithoutMeetingKeepsPlannedStep) {
    // Ramp planned from a start value of 50.0 while the oven is already at 140.0: the line from the
    // present temperature never meets the parabola (negative square root).
    HeaterChannelRecord& r = *control.GetChannelRecord(2);
    // The plan starts from 50.0 while the present temperature is 140.0.
    r.setPoint = 1500;
    r.rate = 100;
    r.measured = 140000;
    r.startValue = 50000;
    r.enabled = 1;
    control.CalcReaction(2, r, places, cryo, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(Probe::KD(control, 2), 10000.0f / (175.0f * 175.0f));
    EXPECT_EQ(Probe::TimePred(control, 2), 1170);
    EXPECT_EQ(places.output, 0);
}

TEST_F(TempControlTest, HandOverWithFlatParabolaKeepsPlannedStep) {
    // Falling to exactly the present temperature: Tpred equals the set point, so kD is 0.
    Step(0, 1000, 100000, 600);
    EXPECT_EQ(Probe::KD(control, 0), 0.0f);
    EXPECT_EQ(Probe::TimePred(control, 0), 0);
    EXPECT_EQ(Probe::TimeEnd2(control, 0), 70);
    EXPECT_TRUE(console.Contains("devTK timePred[Device] 0 r "));
    EXPECT_TRUE(console.Contains("sqrt(r*r-4*kD[Device]*k) 0\n"));
    EXPECT_EQ(places.parabolicTarget, 100000);
}

TEST_F(TempControlTest, RateZeroKeepsThePreviousTimes) {
    // A rate of 0 on a fresh channel prints the rate line and a line of all-zero times.
    Step(2, 0, 20000, 0);
    EXPECT_EQ(console.Text(),
              "DesiredSpeed = 0 dev = 2\n"
              "timeEnd[Device] = 0 timePred[Device] = 0 timeEnd2[Device] = 0 timeCur[Device] = 0 dev = 2\n");
    console.Clear();
    Step(2, 1500, 50000, 100);
    // A rate of 0 after a plan keeps that plan's end times.
    Step(2, 1500, 50000, 0);
    EXPECT_TRUE(console.Contains("DesiredSpeed = 0 dev = 2\n"));
    EXPECT_EQ(Probe::TimeEnd(control, 2), 1300);
    EXPECT_EQ(Probe::TimeEnd2(control, 2), 1345);
    EXPECT_EQ(Probe::TimeCur(control, 2), 1);
}

// The reported integral is the accumulator / 256 (10483200 / 256 = 40950) and is clamped there;
// the output is clamped to 4095.
TEST_F(TempControlTest, IntegralAndOutputClamps) {
    // Far below the set point at an unlimited rate: the sum rises past 40950, the output stays 4095.
    bool clamped = false;
    for (int i = 0; i < 400 && !clamped; ++i) {
        Step(2, 4000, 50000, 10000);
        EXPECT_LE(places.integral, 40950);
        EXPECT_LE(places.output, 4095);
        clamped = places.integral == 40950;
    }
    ASSERT_TRUE(clamped);
    EXPECT_EQ(Probe::Integral(control, 2), 10483200);
    EXPECT_EQ(places.output, 4095);
    // The raw output is kept unclamped, so it can go past 40950.
    EXPECT_GT(Probe::RawOutput(control), 40950);
    Step(2, 4000, 50000, 10000);
    EXPECT_EQ(places.integral, 40950);
    EXPECT_EQ(Probe::Integral(control, 2), 10483200);

    // Far above the set point: the sum is negative, the output 0, and the accumulator never goes below 0.
    for (int i = 0; i < 50; ++i) {
        Step(2, 500, 150000, 10000);
    }
    EXPECT_LT(Probe::RawOutput(control), 0);
    EXPECT_EQ(places.output, 0);
    EXPECT_EQ(Probe::Integral(control, 2), 0);
    EXPECT_EQ(places.integral, 0);
}

TEST_F(TempControlTest, HugeGainsDoNotOverflow) {
    // Gains come from a PC; the largest ones times a large error must still give a clamped output.
    Step(2, 5000, 20000, 10000);
    // 32767 is the largest int16 gain; multiplied by a 300-degree error the output must still
    // clamp.
    control.SetKoef(0, 2, 32767);
    control.SetKoef(1, 2, 32767);
    control.SetKoef(2, 2, 32767);
    for (int i = 0; i < 5; ++i) {
        Step(2, 5000, 20000, 10000);
        EXPECT_EQ(places.output, 4095);
    }
    for (int i = 0; i < 5; ++i) {
        Step(2, -1900, 540000, 10000);
        EXPECT_EQ(places.output, 0);
    }
}

struct GainCase {
    uint8_t heatingMode;
    int16_t setPoint;
    uint16_t heaterPower;
    uint8_t cryoActive;
    int16_t kpro, kint, kdif;
};

// Vaporizer gains are picked when a reaction starts, from the heating mode, set point, heater
// power and whether cryo is active. For example mode 1 at set point 900 with power 225 gives
// 5/2/100, and with power 205 or 215 gives 3/4/6.
TEST_F(TempControlTest, VaporizerGainsAtNewReaction) {
    const GainCase cases[] = {
        {1, 900, 0, 0, 5, 4, 6},        {1, 900, 225, 0, 5, 2, 100},  {1, 900, 215, 0, 3, 4, 6},
        {1, 900, 205, 0, 3, 4, 6},      {1, 900, 195, 0, 5, 2, 100},  {1, 2000, 0, 0, 10, 8, 200},
        {1, 2000, 225, 0, 20, 8, 144},  {1, 2000, 215, 0, 6, 8, 100}, {1, 2000, 205, 0, 6, 8, 20},
        {1, 2000, 195, 0, 6, 8, 100},   {0, 2000, 95, 0, 5, 30, 20},  {2, 2000, 95, 0, 5, 30, 20},
        {0, 2000, 300, 0, 25, 30, 40},  {0, 1000, 0, 1, 6, 1, 50},    {1, 400, 225, 1, 2, 1, 6},
        {0, 3000, 0, 1, 6, 1, 50},      {0, 3500, 0, 1, 6, 1, 100},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.heatingMode) << " sp " << c.setPoint << " power "
                                        << c.heaterPower << " cryo " << int(c.cryoActive));
        CTempControl fresh;
        HeaterChannelRecord& r = *fresh.GetChannelRecord(3);
        r.setPoint = c.setPoint;
        r.rate = 600;
        r.measured = 20000;
        r.startValue = 20000;
        r.enabled = 1;
        CryoControlRecord cr;
        cr.active = c.cryoActive;
        cr.limitTemp = -100000;
        fresh.CalcReaction(3, r, places, cr, 0, c.heatingMode, c.heaterPower, 1);
        EXPECT_EQ(fresh.GetKoef(0, 3), c.kpro);
        EXPECT_EQ(fresh.GetKoef(1, 3), c.kint);
        EXPECT_EQ(fresh.GetKoef(2, 3), c.kdif);
        // The other vaporizers keep their gains until they start a reaction themselves.
        EXPECT_EQ(fresh.GetKoef(0, 1), 25);
    }
}

// Fast heating (mode 1) of a vaporizer starts with the integral already at its 40950 clamp.
TEST_F(TempControlTest, VaporizerFastHeatStartsWithFullIntegral) {
    Step(1, 3000, 50000, 2000, 0, 1, 0);
    EXPECT_EQ(places.integral, 40950);
    EXPECT_EQ(Probe::Integral(control, 1), 10483200);
}

TEST_F(TempControlTest, ColumnGains) {
    // In heating mode 1, a column set point of 999 gives kpro 10 and kdif 5, and 2000 gives kdif
    // 23.
    Step(0, 999, 50000, 600, 0, 1, 0);
    EXPECT_EQ(control.GetKoef(0, 0), 10);
    EXPECT_EQ(control.GetKoef(2, 0), 5);
    Step(0, 2000, 50000, 600, 0, 1, 0);
    EXPECT_EQ(control.GetKoef(2, 0), 23);

    // Heating mode 0: kpro 4 at the reaction, 2 once two minutes of steps passed the hand-over.
    Step(0, 600, 55000, 600);
    EXPECT_EQ(control.GetKoef(0, 0), 4);
    const int32_t end2 = Probe::TimeEnd2(control, 0);
    int steps = 1;
    while (control.GetKoef(0, 0) == 4 && steps < 2000) {
        Step(0, 600, 55000, 600);
        ++steps;
    }
    EXPECT_EQ(control.GetKoef(0, 0), 2);
    // kpro falls from 4 to 2 about 2 × 130 steps after timeEnd2.
    EXPECT_NEAR(steps, end2 + 2 * 130, 2);
}

struct HeatCheckCase {
    int32_t rise;  // m° gained in three minutes at full output
    bool failure;
};

// At full output, a rise of less than 6000 m° within 180 ticks sets the heating-failure flag; 6000
// is enough. The flag is only judged at second 180.
TEST_F(TempControlTest, HeatingCheck) {
    const HeatCheckCase cases[] = {{0, true}, {5999, true}, {6000, false}, {20000, false}};
    for (const HeatCheckCase& c : cases) {
        SCOPED_TRACE(c.rise);
        CTempControl fresh;
        HeaterChannelRecord& r = *fresh.GetChannelRecord(2);
        r.setPoint = 4000;
        r.rate = 10000;
        r.enabled = 1;
        uint8_t flags = 0;
        for (int second = 0; second <= 180; ++second) {
            if (second > 0) {
                fresh.Tick();
            }
            r.measured = second == 180 ? 50000 + c.rise : 50000;
            r.startValue = 50000;
            flags = fresh.CalcReaction(2, r, places, cryo, 0, 0, 0, 1);
            ASSERT_EQ(places.output, 4095);
            if (second < 180) {
                ASSERT_EQ(flags & CTempControl::kFlagHeatingFailure, 0);
            }
        }
        EXPECT_EQ((flags & CTempControl::kFlagHeatingFailure) != 0, c.failure);
        // Once judged, the counter goes back to 0 for the next check.
        EXPECT_EQ(Probe::ReactionSeconds(fresh, 2), 0);  // the check starts over
    }
}

// A control step at full output leaves reaction seconds alone; a step without output resets them
// to 0.
TEST_F(TempControlTest, HeatingCheckRestartsBelowFullOutput) {
    Step(2, 4000, 50000, 10000);
    control.Tick();
    control.Tick();
    EXPECT_EQ(Probe::ReactionSeconds(control, 2), 2);
    Step(2, 4000, 50000, 10000);
    EXPECT_EQ(Probe::ReactionSeconds(control, 2), 2);
    Step(2, 4000, 500000, 10000);  // far above: no output
    EXPECT_EQ(Probe::ReactionSeconds(control, 2), 0);
}

struct RateCase {
    uint8_t ch;
    int32_t measured;
    uint16_t expectedRate;
};

// Channels 1, 3 and 5 lower the rate from a table indexed by the measured temperature, clamped to
// the table's ends; channel 2 keeps 600. The rate is checked once the output reaches 4095.
TEST_F(TempControlTest, VaporizerRateLoweredToAchievable) {
    const RateCase cases[] = {
        {1, 250000, 160},  // index 23
        {1, 25000, 600},   // index 0
        {5, 5000, 600},    // below the table: its first value
        {3, 460000, 30},   // above the table: its last value
        {2, 250000, 600},  // not a vaporizer
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.measured);
        CTempControl fresh;
        HeaterChannelRecord& r = *fresh.GetChannelRecord(c.ch);
        r.setPoint = 5000;
        r.enabled = 1;
        r.measured = c.measured;
        r.startValue = c.measured;
        // The error grows by one ramp step a call; the rate is checked at the first call at full output.
        places = ReactionPlaces{};
        for (int i = 0; i < 10 && places.output != 4095; ++i) {
            r.rate = 600;
            fresh.CalcReaction(c.ch, r, places, cryo, 0, 0, 0, 1);
        }
        EXPECT_EQ(places.output, 4095);
        EXPECT_EQ(r.rate, c.expectedRate);
    }
}

// With the door open every channel gets output 0 and its integral cleared. The column's flap
// stands at 1300 and the falling mark reads 255 while above the set point, and the flap shuts
// below it.
TEST_F(TempControlTest, DoorOpenHoldsEveryChannelOff) {
    for (uint8_t ch = 0; ch < CTempControl::kChannels; ++ch) {
        Step(ch, 1000, 50000, 600);
        EXPECT_GT(places.output, 0);
    }
    control.SetDoorOpen(1);
    control.Tick();
    for (uint8_t ch = 0; ch < CTempControl::kChannels; ++ch) {
        places.output = 99;
        Step(ch, 1000, 50000, 600);
        EXPECT_EQ(places.output, 0);
        EXPECT_EQ(Probe::Integral(control, ch), 0);
    }
    // The column's door: open above the set point, closed below it.
    Step(0, 400, 50000, 600);
    EXPECT_EQ(places.doorPosition, 1300);
    EXPECT_EQ(Probe::Falling(control), 255);
    Step(0, 1000, 50000, 600);
    EXPECT_EQ(places.doorPosition, 0);

    // Closed again: regulation resumes with a fresh plan when the pause is over.
    control.SetDoorOpen(0);
    console.Clear();
    int resumedAfter = 0;
    for (int second = 1; second <= 30 && resumedAfter == 0; ++second) {
        control.Tick();
        Step(0, 1000, 50000, 600);
        resumedAfter = places.output > 0 ? second : 0;
    }
    // Regulation resumes at the 19th tick after closing, with a new reaction marked 1.
    EXPECT_EQ(resumedAfter, 19);
    EXPECT_TRUE(console.Contains("CTempControl New Reaction 1 dest 100000 speed 600 600"));
}

// The open door is acted on at the very next step, with no Tick in between.
TEST_F(TempControlTest, DoorOpenBetweenTicks) {
    Step(2, 1000, 50000, 600);
    control.SetDoorOpen(1);
    places.output = 99;
    Step(2, 1000, 50000, 600);
    EXPECT_EQ(places.output, 0);
}

// Channel 2's negative raw output, left over from earlier steps, must not reach the cryo valve
// while the door is open.
TEST_F(TempControlTest, DoorOpenLeavesNoOtherChannelsOutputOnTheCryoValve) {
    // Channel 2 far above its set point leaves a large negative raw output behind.
    for (int i = 0; i < 5; ++i) {
        Step(2, 1000, 150000, 600);
    }
    control.SetDoorOpen(1);
    cryo.active = 1;
    cryo.limitTemp = 30000;
    cryo.valveOutput = 77;
    Step(1, 1000, 20000, 600);
    EXPECT_EQ(places.output, 0);
    EXPECT_EQ(cryo.valveOutput, 0);
}

// Cool states 1 to 5 zero the column's output and integral; in state 2 the flap is fully open at
// 1300.
TEST_F(TempControlTest, ColumnCoolStates) {
    for (uint8_t coolState = 1; coolState <= 5; ++coolState) {
        SCOPED_TRACE(int(coolState));
        CTempControl fresh;
        HeaterChannelRecord& r = *fresh.GetChannelRecord(0);
        r.setPoint = 1000;
        r.rate = 600;
        r.measured = 50000;
        r.startValue = 50000;
        r.enabled = 1;
        fresh.CalcReaction(0, r, places, cryo, coolState, 0, 0, 1);
        EXPECT_EQ(places.output, 0);
        EXPECT_EQ(Probe::Integral(fresh, 0), 0);
        if (coolState == 2) {
            EXPECT_EQ(places.doorPosition, 1300);
        }
    }
    Step(0, 600, 50000, 600, 3);
    EXPECT_EQ(places.doorPosition, 170);  // 350 - 3 * 60
}

// Cool state 1 above the set point opens the flap, turns the cooling output on and sets the
// changed mark once. Another step with the same output leaves the mark cleared.
TEST_F(TempControlTest, CoolingOutputFollowsTheFallingColumn) {
    control.TakeCoolingOutput();
    Step(0, 400, 60000, 600, 1);
    EXPECT_EQ(places.doorPosition, 1300);
    EXPECT_EQ(places.output, 0);
    EXPECT_EQ(control.IsCoolingOutputChanged(), 1);
    EXPECT_EQ(control.TakeCoolingOutput(), 1);
    EXPECT_EQ(control.IsCoolingOutputChanged(), 0);
    Step(0, 400, 59000, 600, 1);
    EXPECT_EQ(control.IsCoolingOutputChanged(), 0);  // no change, no mark

    // Below the set point the column counts as rising again; cool state 5 switches the output off.
    Step(0, 400, 39000, 600, 2);
    Step(0, 400, 39000, 600, 5);
    EXPECT_EQ(Probe::CoolingOutput(control), 0);
    EXPECT_EQ(control.IsCoolingOutputChanged(), 1);
    EXPECT_LE(places.doorPosition, 300);

    // Leaving cool state 5 starts a new reaction.
    console.Clear();
    Step(0, 400, 39000, 600, 0);
    EXPECT_TRUE(console.Contains("CTempControl New Reaction 0 dest 40000 speed 600 600 cool 0 5"));
}

struct CryoCase {
    uint8_t ch;
    uint8_t coolant;
    int32_t raw;
    int32_t measured;
    int16_t valve;
};

// Only negative raw output opens the valve, and how far depends on the coolant type. With coolant
// 0, −150 gives 50 and −600 stops at 100, while −3 gives 2 and −2 gives 0. A measured value at
// limitTemp gives 0, as does channel 2. Channel 5 at −130000 gives −10.
TEST(TempControlCryo, ValveDrive) {
    const CryoCase cases[] = {
        {0, 0, -150, 20000, 50},    {0, 0, -600, 20000, 100},    {0, 0, -3, 20000, 2},
        {0, 0, -2, 20000, 0},       {0, 1, -20, 20000, 40},      {0, 1, -100, 20000, 85},
        {0, 1, -1, 20000, 2},       {0, 0, -150, 30000, 0},      {0, 0, 100, 20000, 0},
        {1, 0, -1000, 20000, 50},   {3, 0, -15, 20000, 2},       {5, 1, -10, -100000, 60},
        {5, 1, -30, -100000, 100},  {5, 1, -10, -130000, -10},   {2, 0, -1000, 20000, 0},
    };
    for (const CryoCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ch " << int(c.ch) << " raw " << c.raw);
        CryoControlRecord cryo;
        cryo.active = 1;
        cryo.coolantType = c.coolant;
        cryo.limitTemp = 30000;
        EXPECT_EQ(TempControlProbe::CryoValve(c.ch, c.raw, c.measured, cryo), c.valve);
    }
}

// An inactive cryo record is left untouched; an active one with a cold set point gets a valve
// value between 1 and 100.
TEST_F(TempControlTest, CryoValveWrittenOnlyWithCryo) {
    cryo.valveOutput = 77;
    Step(0, 200, 25000, 600);
    EXPECT_EQ(cryo.valveOutput, 77);

    CTempControl fresh;
    HeaterChannelRecord& r = *fresh.GetChannelRecord(0);
    r.setPoint = -500;
    r.rate = 600;
    r.enabled = 1;
    cryo.active = 1;
    cryo.limitTemp = 30000;
    for (int i = 0; i < 20; ++i) {
        r.measured = 25000;
        r.startValue = 25000;
        fresh.CalcReaction(0, r, places, cryo, 0, 0, 0, 1);
    }
    EXPECT_EQ(places.output, 0);
    EXPECT_GT(cryo.valveOutput, 0);
    EXPECT_LE(cryo.valveOutput, 100);
}

}  // namespace
