/*
 * Tests of CSingleTherm, a thermal zone that links to a CThermostat and to regulators by index.
 * The zone is ready only when its own power flag, the thermostat and gas channel 0 of regulator 0
 * are all ready. CopyMethod, called through CElement, copies both the heater method and the gas
 * method. GetTimeToTemperature walks the thermostat's working programme, which SetProgram fills,
 * adding hold and ramp times until the target is reached.
 */
#include "regulation/SingleTherm.h"

#include <gtest/gtest.h>

#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// One programme row: a target value, how long it is held, and the rate in degrees per minute of
// the ramp that leads on to the next row.
struct Step {
    float value;
    uint32_t holdSeconds;
    float rate;
};

// The working programme of the thermostat, one step per row.
void SetProgram(CThermostat& t, std::initializer_list<Step> steps) {
    // The count must be set first, since FindIsoTherm only returns rows that exist; ASSERT_NE ends
    // the helper if a row is missing.
    t.SetIsoThermsCount(0, static_cast<uint16_t>(steps.size()));
    uint16_t i = 0;
    for (const Step& s : steps) {
        IsoTherm* iso = t.FindIsoTherm(0, i++);
        ASSERT_NE(iso, nullptr);
        iso->SetValue(s.value);
        // The hold is stored as seconds × 100, so 120 s becomes 12000.
        iso->GetTime().Set(s.holdSeconds * 100);
        iso->SetRate(s.rate);
    }
}

}  // namespace

// A fresh zone, with neither a thermostat nor a regulator attached, counts as ready. Its power
// flag and the sent power flag of all three connections start at 1.
TEST(SingleThermTest, FreshZone) {
    CSingleTherm z;
    EXPECT_EQ(z.GetThermNumber(), 0);
    EXPECT_EQ(z.GetPowerFlag(), 1);
    EXPECT_EQ(z.GetTempLessDet(), 0);
    EXPECT_EQ(z.GetTempLessVap(), 0);
    EXPECT_EQ(z.GetPrelaunch(), 0);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(z.GetSentPowerFlag(c), 1);
        EXPECT_EQ(z.GetSentHeliumEconomy(c), 0);
    }
    EXPECT_TRUE(z.IsReady());
}

// Subtype 1 gives comp number 1 while the therm number is still 0; with subtype 2 the comp number
// is the therm number itself (0, then 3).
TEST(SingleThermTest, OnlyTheColumnCountsFromOne) {
    CSingleTherm z;
    z.SetSubType(1);
    EXPECT_EQ(z.GetCompNumber(), 1);
    z.SetSubType(2);
    EXPECT_EQ(z.GetCompNumber(), 0);
    z.SetThermNumber(3);
    EXPECT_EQ(z.GetCompNumber(), 3);
}

// Connection index 3 is past the three: the setters drop it and the getters read 0, even though
// the default power flag is 1. Index 2 is written without touching index 1.
TEST(SingleThermTest, SentBytesOutOfRangeAreRefused) {
    CSingleTherm z;
    z.SetSentPowerFlag(3, 0);
    z.SetSentHeliumEconomy(3, 1);
    EXPECT_EQ(z.GetSentPowerFlag(3), 0);
    EXPECT_EQ(z.GetSentHeliumEconomy(3), 0);
    z.SetSentPowerFlag(2, 0);
    EXPECT_EQ(z.GetSentPowerFlag(2), 0);
    EXPECT_EQ(z.GetSentPowerFlag(1), 1);
}

TEST(SingleThermTest, NotReadyWhileTheFanIsOff) {
    CThermostat t;
    ASSERT_TRUE(t.IsReady());
    CSingleTherm z;
    z.SetThermostat(&t);
    EXPECT_TRUE(z.IsReady());
    z.ClearPowerFlag();
    EXPECT_EQ(z.GetPowerFlag(), 0);
    EXPECT_FALSE(z.IsReady());
    z.SetPowerFlag();
    EXPECT_TRUE(z.IsReady());
}

// Setting a desired value of 10 on channel 0 makes the gas channel not ready, and with it the
// whole zone.
TEST(SingleThermTest, ReadinessAlsoNeedsTheGasChannelOfIndexZero) {
    CRegulator r;
    CSingleTherm z;
    z.SetRegulator(0, &r);
    r.GetGasChannel(0).SetGasType(2);
    EXPECT_EQ(z.GetGasTypeForReg(0), 2);
    EXPECT_TRUE(z.IsGasChannelReady());
    r.GetGasChannel(0).SetDesired(10.0f);
    EXPECT_FALSE(z.IsGasChannelReady());
    EXPECT_FALSE(z.IsReady());
}

// CopyMethod(0, 4) through the base interface copies method 4 into method 0 of both the thermostat
// and gas channel 0.
TEST(SingleThermTest, CopyMethodCopiesHeaterAndGas) {
    CThermostat t;
    CRegulator r;
    CSingleTherm z;
    z.SetThermostat(&t);
    z.SetRegulator(0, &r);
    t.SetPrelaunch(4, 1);
    r.GetGasChannel(0).SetPrelaunch(4, 1);
    CElement& asElement = z;
    asElement.CopyMethod(0, 4);
    EXPECT_EQ(t.GetPrelaunch(0), 1);
    EXPECT_EQ(r.GetGasChannel(0).GetPrelaunch(0), 1);
}

// 50 degrees for 2 min, then 10 degrees/min to 150 held 5 min.
TEST(SingleThermTest, TimeToTemperature) {
    // Results are in seconds. Target 100 gives 120 s of hold plus (100 − 50) / 10 = 5 min of ramp,
    // 420 in all. Reaching 150 itself still counts its 300 s hold, so the result is 1020. The
    // first argument, 9999, comes back when the programme ends in an endless hold short of the
    // target.
    const struct {
        float lastHold;   // seconds
        float firstRate;  // degrees per minute
        float target;
        uint32_t expected;
    } cases[] = {
        {300, 10.0f, 100.0f, 420},
        {300, 10.0f, 200.0f, 1020},
        {0, 10.0f, 200.0f, 9999},  // ends on an endless hold below the target: the fallback
        {300, 10.0f, 40.0f, 0},    // already above at the start
        {300, 0.05f, 100.0f, 120}, // a rate below a tenth counts as none
        {300, 10.0f, 150.0f, 1020},
    };
    for (const auto& c : cases) {
        CThermostat t;
        SetProgram(t, {{50.0f, 120, c.firstRate}, {150.0f, static_cast<uint32_t>(c.lastHold), 0.0f}});
        CSingleTherm z;
        z.SetThermostat(&t);
        EXPECT_EQ(z.GetTimeToTemperature(9999, c.target), c.expected) << c.target << " " << c.lastHold;
    }
}

// A falling ramp takes time too: it is added, not subtracted.
TEST(SingleThermTest, FallingRampAddsItsTime) {
    // The target of 200 is never reached, yet the result is the whole length (840), not the
    // fallback 1, because the last hold is finite.
    CThermostat t;
    // 150 for 1 min, down at 20/min to 50 held 2 min, up at 10/min to 100 held 1 min.
    SetProgram(t, {{150.0f, 60, 20.0f}, {50.0f, 120, 10.0f}, {100.0f, 60, 0.0f}});
    CSingleTherm z;
    z.SetThermostat(&t);
    // 60 + (120 + 300) + (60 + 300)
    EXPECT_EQ(z.GetTimeToTemperature(1, 200.0f), 840u);
}
