/*
 * Drives CThermostat through its public calls and checks the results. Raw board codes become
 * milliohms and then a Pt100 temperature, and readings and traces land in bounded per-connection
 * queues popped oldest first. Readiness is judged against a band around the set point that depends
 * on subtype and state, and method slots are copied, reset and checked against MaxTemp. CodeFor
 * and ReadAt build readings that land exactly on sensor-table points, so tests can name a
 * temperature instead of a code. SetSteps and Holding build programmes in slot 0.
 */
#include "regulation/Thermostat.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/NumberConversion.h"
#include "base/Pt100.h"

namespace {

// The raw code the power board reports for a sensor resistance, found the way the board's scale maps codes.
uint32_t CodeFor(uint32_t milliohms) {
    const double scale = CThermostat::kCodeToMilliohms;
    const uint32_t guess = static_cast<uint32_t>(milliohms / scale);
    // The division can land a code or two off, because the board multiplies a float-rounded code
    // and truncates. The nearby codes are tried through that same path until one truncates to
    // exactly the wanted milliohms; if none does, the test fails and 0 is returned.
    for (uint32_t code = guess - 2; code <= guess + 2; ++code) {
        if (static_cast<uint32_t>(static_cast<double>(static_cast<float>(code)) * scale) == milliohms) {
            return code;
        }
    }
    ADD_FAILURE() << "no code for " << milliohms;
    return 0;
}

// A reading of exactly `degrees`, a point of the sensor table (a multiple of 10 from -200 to 600).
void ReadAt(CThermostat& t, int degrees) {
    // The index is the offset from the first point over the step; with the table starting at -200
    // in steps of 10, 100 degrees gives index 30.
    t.AddReading(CodeFor(kPt100Milliohms[(degrees - kPt100FirstDegrees) / kPt100StepDegrees]));
    ASSERT_EQ(t.GetTemperature(), static_cast<float>(degrees));
}

void SetSteps(CThermostat& t, const std::vector<float>& values) {
    // Slot 0 is resized first so that FindIsoTherm finds every index written below.
    t.SetIsoThermsCount(0, static_cast<uint16_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        t.FindIsoTherm(0, static_cast<uint16_t>(i))->SetValue(values[i]);
    }
}

}  // namespace

TEST(ThermostatTest, NewThermostat) {
    CThermostat t;
    EXPECT_EQ(t.GetType(), TYPE_THERM);
    EXPECT_EQ(t.GetTemperature(), 0.0f);
    // A fresh thermostat starts with 70 for both heater power and power limit, heating marked ok,
    // and a comp number of 1.
    EXPECT_EQ(t.GetHeaterPower(), 70);
    EXPECT_EQ(t.GetPowerLimit(), 70);
    EXPECT_EQ(t.IsHeatingOk(), 1);
    EXPECT_EQ(t.PopHistory(0), 0.0f);
    EXPECT_EQ(t.GetCompNumber(), 1);
    EXPECT_EQ(t.GetReadingsCount(), 0u);
    EXPECT_EQ(t.GetFormulaTemp(), "");
    for (uint8_t i = 0; i < CThermostat::kCoolTableSize; ++i) {
        // OR-ing the five entries gives zero only if each is zero, so every cool table starts
        // cleared.
        EXPECT_EQ(t.GetCoolTableValue(i) | t.GetCoolTableDiff(i) | t.GetCoolTableKoef(i) | t.GetCoolTableCool(i) |
                      t.GetCoolTableWeight(i),
                  0);
    }
}

TEST(ThermostatTest, DefaultMaxTempByHeaterNumber) {
    const float expected[] = {250, 250, 250, 350, 350, 350, 150, 150, 150, 150, 400, 350, 150, 350, 150, 150};
    for (uint8_t n = 0; n < 16; ++n) {
        SCOPED_TRACE(static_cast<int>(n));
        CThermostat t;
        // SetHeaterNumber sets MaxTemp from the number, and the comp number is always the heater
        // number plus one.
        t.SetHeaterNumber(n);
        EXPECT_EQ(t.GetMaxTemp(), expected[n]);
        EXPECT_EQ(t.GetHeaterNumber(), n);
        EXPECT_EQ(t.GetCompNumber(), n + 1);
    }
    for (uint8_t n : {20, 255}) {
        CThermostat t;
        t.SetMaxTemp(300.0f);
        // Numbers outside the table fall back to 150, replacing the 300 set just before.
        t.SetHeaterNumber(n);
        EXPECT_EQ(t.GetMaxTemp(), 150.0f);
    }
    CThermostat t;
    t.SetHeaterNumber(255);
    // 255 gives 256, so the comp number does not wrap at a byte.
    EXPECT_EQ(t.GetCompNumber(), 256);
    // A later setting replaces the default.
    t.SetMaxTemp(149.99f);
    // MaxTemp keeps tenths truncated, so 149.99 becomes 149.9 rather than rounding to 150.
    EXPECT_EQ(t.GetMaxTemp(), 149.9f);
}

TEST(ThermostatTest, PowerLimitNeverAboveHeaterPowerWhenSet) {
    CThermostat t;
    // A limit above the heater power is clamped to it when set: 100 against 70 gives 70, and later
    // 60 against 50 gives 50. Lowering the heater power alone leaves the existing limit of 70
    // above the new 50.
    t.SetPowerLimit(100);
    EXPECT_EQ(t.GetPowerLimit(), 70);
    t.SetHeaterPower(50);
    EXPECT_EQ(t.GetPowerLimit(), 70);
    t.SetPowerLimit(60);
    EXPECT_EQ(t.GetPowerLimit(), 50);
    t.SetHeaterPower(2000);
    t.SetPowerLimit(2000);
    EXPECT_EQ(t.GetPowerLimit(), 2000);
}

TEST(ThermostatTest, CodeToTemperatureChain) {
    CThermostat t;
    // 104858 x 0.953674216 = 100000.38 mOhm: 0 degrees.
    t.AddReading(104858);
    EXPECT_EQ(t.GetTemperature(), 0.0f);
    EXPECT_EQ(t.GetTemperatureMilli(), 0);
    // One code lower truncates to 99999 mOhm, just below 0 degrees.
    t.AddReading(104857);
    EXPECT_EQ(t.GetTemperature(), SensorCodeToTemperature(99999));
    EXPECT_LT(t.GetTemperature(), 0.0f);
    EXPECT_EQ(t.GetTemperatureMilli(), model::TruncToInt32(SensorCodeToTemperature(99999) * 1000.0f));
    // -0.002 degrees times 1000 truncates to -2.
    EXPECT_EQ(t.GetTemperatureMilli(), -2);

    // Past the end of the table, and the largest code: the end of the sensor's range.
    const uint32_t end = kPt100Milliohms[kPt100Points - 1];
    // Codes beyond the last table point, up to the largest 32-bit code, clamp to 600 rather than
    // extrapolating or wrapping.
    t.AddReading(CodeFor(end) + 1);
    EXPECT_EQ(t.GetTemperature(), 600.0f);
    EXPECT_EQ(t.GetTemperatureMilli(), 600000);
    t.AddReading(0xFFFFFFFFu);
    EXPECT_EQ(t.GetTemperature(), 600.0f);
    // Every AddReading counts, clamped or not.
    EXPECT_EQ(t.GetReadingsCount(), 4u);

    ReadAt(t, 100);
    ReadAt(t, -200);
}

TEST(ThermostatTest, SixtyFiveReadingsLeaveSixtyFourQueued) {
    CThermostat t;
    std::vector<float> read;
    for (int i = 0; i < 65; ++i) {
        // Codes 100 apart give distinct temperatures, so each popped value can be matched to its
        // reading.
        t.AddReading(104858 + static_cast<uint32_t>(i) * 100);
        read.push_back(t.GetTemperature());
    }
    EXPECT_EQ(t.GetReadingsCount(), 65u);
    EXPECT_EQ(t.GetTemperature(), read[64]);
    for (uint8_t c = 0; c < kComputerCount; ++c) {
        EXPECT_EQ(t.GetHistoryCount(c), 64u);
    }
    // Each connection queue holds 64, and the 65th reading was dropped rather than the oldest, so
    // the pops return readings 0 through 63 in order.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(t.PopHistory(1), read[i]);
    }
    EXPECT_EQ(t.GetHistoryCount(1), 0u);
    // An empty queue pops 0.
    EXPECT_EQ(t.PopHistory(1), 0.0f);
    // The other connections keep theirs, and connection 1 takes new readings again.
    EXPECT_EQ(t.GetHistoryCount(0), 64u);
    t.AddReading(104858);
    // Connection 2 is still full, so it drops this reading, and index 3 lies past the connections
    // and reports 0.
    EXPECT_EQ(t.GetHistoryCount(1), 1u);
    EXPECT_EQ(t.GetHistoryCount(2), 64u);
    EXPECT_EQ(t.GetHistoryCount(3), 0u);
    EXPECT_EQ(t.PopHistory(3), 0.0f);
}

TEST(ThermostatTest, TracesPerConnectionAndValue) {
    CThermostat t;
    for (int i = 0; i < 65; ++i) {
        const float f = static_cast<float>(i);
        // Value k of trace i is i plus k tenths, so a popped number shows which trace and which
        // value it came from.
        t.AddTrace({f, f + 0.1f, f + 0.2f, f + 0.3f, f + 0.4f, f + 0.5f, f + 0.6f});
    }
    EXPECT_EQ(t.GetTraceTotal(), 65u);
    for (uint8_t c = 0; c < kComputerCount; ++c) {
        for (uint8_t k = 0; k < CThermostat::kTraceValues; ++k) {
            EXPECT_EQ(t.GetTraceCount(c, k), 64u);
        }
    }
    EXPECT_EQ(t.PopTrace(2, 6), 0.6f);
    // Queues run oldest first and each value has its own: two pops from value 6 of connection 2
    // leave it at 62 while value 5 stays at 64.
    EXPECT_EQ(t.PopTrace(2, 6), 1.6f);
    EXPECT_EQ(t.GetTraceCount(2, 6), 62u);
    EXPECT_EQ(t.GetTraceCount(2, 5), 64u);

    // Outside the connections or the seven values: nothing.
    EXPECT_EQ(t.GetTraceCount(3, 0), 0u);
    EXPECT_EQ(t.GetTraceCount(0, 7), 0u);
    EXPECT_EQ(t.PopTrace(3, 0), 0.0f);
    EXPECT_EQ(t.PopTrace(0, 7), 0.0f);

    // No readings were taken before, so each history goes from 0 to 1 here.
    t.AddReading(104858);
    // Clearing empties the history and all seven trace queues of one connection. An index past the
    // connections is ignored, and the trace total still counts every trace added.
    t.ClearConnection(1);
    t.ClearConnection(3);
    EXPECT_EQ(t.GetHistoryCount(1), 0u);
    for (uint8_t k = 0; k < CThermostat::kTraceValues; ++k) {
        EXPECT_EQ(t.GetTraceCount(1, k), 0u);
        EXPECT_EQ(t.GetTraceCount(0, k), 64u);
    }
    EXPECT_EQ(t.GetHistoryCount(0), 1u);
    EXPECT_EQ(t.GetHistoryCount(2), 1u);
    EXPECT_EQ(t.GetTraceTotal(), 65u);
}

TEST(ThermostatTest, NewDataCountWraps) {
    CThermostat t;
    for (int i = 0; i < 257; ++i) {
        // 257 increments leave 1, so the counter wraps at 256.
        t.IncNewDataCount();
    }
    EXPECT_EQ(t.GetNewDataCount(), 1);
    t.ClearNewDataCount();
    EXPECT_EQ(t.GetNewDataCount(), 0);
}

// Each case: subtype, measured temperature (a sensor table point), how the set point is made, extra state,
// and whether the thermostat is ready.
struct ReadyCase {
    const char* name;
    uint16_t subType;
    int measured;
    // Runs after the reading is taken, to make the set point and set any flags.
    std::function<void(CThermostat&)> setUp;
    bool ready;
};

// Analysis mode holding one step of the given value.
std::function<void(CThermostat&)> Holding(float value, std::function<void(CThermostat&)> more = {}) {
    // The extra set-up runs last, so it can replace the step value or the mode set here.
    return [value, more](CThermostat& t) {
        t.FindIsoTherm(0, 0)->SetValue(value);
        t.SetAnalysisMode();
        if (more) {
            more(t);
        }
    };
}

TEST(ThermostatTest, ReadinessBands) {
    // Column subtype 0 is ready within 0.5 either side, inclusive, widening to 1.0 below -5.
    // Subtype 4 allows 10, and other subtypes allow 1.0 at any temperature. Ignore permit or the
    // ready override pass without a set point. Once ramping has been set, and after the ramp is
    // done, the comparison is with the regulation set point in thousandths, so 100300 is 100.3,
    // within 0.5 of 100. A step above MaxTemp or a latched cryo error blocks readiness unless
    // overridden, and cool state 3 blocks the column alone.
    const ReadyCase cases[] = {
        {"column, exactly 0.5 below", 0, 100, Holding(100.5f), true},
        {"column, exactly 0.5 above", 0, 100, Holding(99.5f), true},
        {"column, 0.6 below", 0, 100, Holding(100.6f), false},
        {"column, 0.6 above", 0, 100, Holding(99.4f), false},
        {"column below -5: 1.0 below", 0, -10, Holding(-9.0f), true},
        {"column below -5: 1.1 below", 0, -10, Holding(-8.9f), false},
        {"column below -5: 1.0 above", 0, -10, Holding(-11.0f), true},
        {"subtype 4: 9 below", 4, 100, Holding(109.0f), true},
        {"subtype 4: 10 above", 4, 100, Holding(90.0f), true},
        {"subtype 4: 11 below", 4, 100, Holding(111.0f), false},
        {"other subtype: 1.0 below", 2, 100, Holding(101.0f), true},
        {"other subtype: 1.5 below", 2, 100, Holding(101.5f), false},
        {"other subtype below -5 keeps 1.0", 2, -10, Holding(-8.9f), false},
        {"ignore permit drops the temperature test", 0, 100, Holding(140.0f, [](CThermostat& t) {
             t.SetIgnorePermit(1);
         }),
         true},
        {"no mode: set point 0", 0, 20, [](CThermostat&) {}, false},
        {"no mode with the ready override", 0, 20, [](CThermostat& t) { t.SetReadyOverride(1); }, true},
        {"no mode with ignore permit", 0, 20, [](CThermostat& t) { t.SetIgnorePermit(1); }, true},
        {"ramping: the regulation set point, not the target",
         0, 100, Holding(140.0f, [](CThermostat& t) {
             t.SetProgramming(CBaseTemp::kRamping);
             t.SetRegulationSetPoint(100300);
         }),
         true},
        {"ramping away from the regulation set point",
         0, 100, Holding(100.0f, [](CThermostat& t) {
             t.SetProgramming(CBaseTemp::kRamping);
             t.SetRegulationSetPoint(90000);
         }),
         false},
        {"ramp finished: still the regulation set point",
         0, 100, Holding(100.0f, [](CThermostat& t) {
             t.SetRampDone();
             t.SetRegulationSetPoint(140000);
         }),
         false},
        {"a step above MaxTemp", 2, 100, Holding(100.0f, [](CThermostat& t) {
             t.AddIsoTherm(0, t.GetIsoTherm(0, 0));
             t.FindIsoTherm(0, 1)->SetValue(151.0f);
         }),
         false},
        {"a step above MaxTemp with the override", 2, 100, Holding(100.0f, [](CThermostat& t) {
             t.SetMaxTemp(99.0f);
             t.SetReadyOverride(1);
         }),
         true},
        {"latched cryo error", 0, 100, Holding(100.0f, [](CThermostat& t) { t.SetCryoError(1); }), false},
        {"latched cryo error with the override", 0, 100, Holding(100.0f, [](CThermostat& t) {
             t.SetCryoError(1);
             t.SetReadyOverride(1);
         }),
         true},
        {"column in a cooling phase", 0, 100, Holding(100.0f, [](CThermostat& t) { t.SetCoolState(3); }), false},
        {"other subtype in a cooling phase", 2, 100, Holding(100.0f, [](CThermostat& t) { t.SetCoolState(3); }),
         true},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CThermostat t;
        t.SetSubType(c.subType);
        // Each case starts from the given subtype and MaxTemp 150, with the reading taken before
        // setUp changes the programme or flags.
        t.SetMaxTemp(150.0f);
        ReadAt(t, c.measured);
        c.setUp(t);
        EXPECT_EQ(t.IsReady(), c.ready);
    }
}

TEST(ThermostatTest, ProgramWithinMaxTemp) {
    CThermostat t;
    // A new thermostat's programme passes, as does a highest step of exactly 150, while 150.1
    // fails, so the default bound is 150 and inclusive.
    EXPECT_TRUE(t.IsProgramWithinMaxTemp());
    SetSteps(t, {50.0f, 150.0f});
    EXPECT_TRUE(t.IsProgramWithinMaxTemp());
    t.FindIsoTherm(0, 1)->SetValue(150.1f);
    EXPECT_FALSE(t.IsProgramWithinMaxTemp());
    // Only the working programme counts.
    SetSteps(t, {50.0f});
    // A step of 400 in slot 4 is ignored, because only slot 0 is checked.
    t.SetIsoThermsCount(4, 1);
    t.FindIsoTherm(4, 0)->SetValue(400.0f);
    EXPECT_TRUE(t.IsProgramWithinMaxTemp());
}

TEST(ThermostatTest, MarksPerConnection) {
    CThermostat t;
    // Index 3 lies past the connections, so the write is ignored and the read gives 0.
    t.SetSentState(2, 1);
    t.SetSentState(3, 1);
    EXPECT_EQ(t.GetSentState(2), 1);
    EXPECT_EQ(t.GetSentState(0), 0);
    EXPECT_EQ(t.GetSentState(3), 0);
    t.SetHeatingFault();
    EXPECT_EQ(t.IsHeatingOk(), 0);
    t.SetHeatingOk();
    EXPECT_EQ(t.IsHeatingOk(), 1);
}

TEST(ThermostatTest, CoolTablesOfOneHundredEntries) {
    CThermostat t;
    t.SetCoolTableValue(0, -5);
    t.SetCoolTableDiff(42, 7);
    t.SetCoolTableKoef(99, 11);
    t.SetCoolTableCool(99, 13);
    t.SetCoolTableWeight(50, 17);
    // Each table has 100 entries; writes at 100 or 255 are ignored and reads there give 0. The
    // tables are separate, so a Diff at 42 leaves Cool at 42 at 0.
    t.SetCoolTableCool(100, 99);
    t.SetCoolTableValue(255, 99);
    EXPECT_EQ(t.GetCoolTableValue(0), -5);
    EXPECT_EQ(t.GetCoolTableDiff(42), 7);
    EXPECT_EQ(t.GetCoolTableKoef(99), 11);
    EXPECT_EQ(t.GetCoolTableCool(99), 13);
    EXPECT_EQ(t.GetCoolTableWeight(50), 17);
    EXPECT_EQ(t.GetCoolTableCool(100), 0);
    EXPECT_EQ(t.GetCoolTableValue(255), 0);
    EXPECT_EQ(t.GetCoolTableCool(42), 0);
}

TEST(ThermostatTest, CopyMethodCopiesStepsAndPrelaunchOnly) {
    CThermostat t;
    t.SetIsoThermsCount(1, 3);
    t.FindIsoTherm(1, 2)->SetValue(123.45f);
    t.SetPrelaunch(1, 1);
    t.SetAnalysisMode();
    // CopyMethod takes the destination first. Slot 0 gets slot 1's three steps and its prelaunch,
    // and the analysis mode set before stays on.
    t.CopyMethod(0, 1);
    EXPECT_EQ(t.GetIsoThermsCount(0), 3);
    EXPECT_EQ(t.GetIsoTherm(0, 2).GetValue(), t.GetIsoTherm(1, 2).GetValue());
    EXPECT_EQ(t.GetPrelaunch(0), 1);
    EXPECT_EQ(t.GetAnalysisMode(), 1);
    // An out-of-range destination takes nothing.
    t.CopyMethod(6, 1);
    EXPECT_EQ(t.GetIsoThermsCount(6), 0);
    EXPECT_EQ(t.GetIsoThermsCount(5), 1);
}

TEST(ThermostatTest, CopyProgramsFromKeepsEveryStoredHundredth) {
    CThermostat column;
    column.SetSubType(0);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        column.SetIsoThermsCount(slot, 3);
        // Stored 53 and 3659 hundredths: through SetValue(GetValue()) 0.53 would come back as 52.
        column.FindIsoTherm(slot, 0)->SetValue(0.5301f);
        column.FindIsoTherm(slot, 1)->SetValue(36.591f);
        column.FindIsoTherm(slot, 1)->SetRate(12.34f);
        column.FindIsoTherm(slot, 1)->GetTime().Set(12345);
        column.FindIsoTherm(slot, 2)->SetValue(static_cast<float>(slot) * 10.0f);
        column.SetPrelaunch(slot, 1);
    }
    // SetValue keeps truncated hundredths and 0.53f lies just below 0.53, so feeding GetValue back
    // through SetValue loses a hundredth. The loop below checks that CopyProgramsFrom still yields
    // 53 and 3659.
    ASSERT_EQ(column.GetIsoTherm(0, 0).GetValue(), 0.53f);
    ASSERT_EQ(column.GetIsoTherm(0, 1).GetValue(), 36.59f);
    IsoTherm throughFloat;
    throughFloat.SetValue(column.GetIsoTherm(0, 0).GetValue());
    ASSERT_EQ(throughFloat.GetValue(), 0.52f);

    CThermostat vaporizer;
    vaporizer.SetIsoThermsCount(2, 5);
    vaporizer.SetPrelaunch(3, 7);
    vaporizer.SetMaxTemp(350.0f);
    // Every slot's step count is replaced, so slot 2's five steps become three, while the
    // prelaunch bytes and MaxTemp are left as they were.
    vaporizer.CopyProgramsFrom(column);

    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        SCOPED_TRACE(static_cast<int>(slot));
        ASSERT_EQ(vaporizer.GetIsoThermsCount(slot), 3);
        for (uint16_t i = 0; i < 3; ++i) {
            const IsoTherm& from = column.GetIsoTherm(slot, i);
            const IsoTherm& to = vaporizer.GetIsoTherm(slot, i);
            EXPECT_EQ(to.GetValue(), from.GetValue());
            EXPECT_EQ(to.GetRate(), from.GetRate());
            EXPECT_EQ(to.GetTime().Get(), from.GetTime().Get());
        }
        EXPECT_EQ(vaporizer.GetIsoTherm(slot, 0).GetValue(), 0.53f);
        EXPECT_EQ(vaporizer.GetIsoTherm(slot, 1).GetValue(), 36.59f);
        EXPECT_EQ(vaporizer.GetIsoTherm(slot, 1).GetTime().Get(), 12345u);
    }
    // The "Prelaunch~" bytes and the settings stay.
    EXPECT_EQ(vaporizer.GetPrelaunch(0), 0);
    EXPECT_EQ(vaporizer.GetPrelaunch(3), 7);
    EXPECT_EQ(vaporizer.GetMaxTemp(), 350.0f);
}

TEST(ThermostatTest, ResetProgramThroughTheThermostat) {
    CThermostat t;
    SetSteps(t, {40.0f, 90.0f});
    t.SetAnalysisMode();
    // Resetting slot 0 leaves it one step and turns analysis mode off.
    t.ResetProgram(0);
    EXPECT_EQ(t.GetIsoThermsCount(0), 1);
    EXPECT_EQ(t.GetAnalysisMode(), 0);
}

TEST(ThermostatTest, SettingsKeepWhatTheyAreGiven) {
    CThermostat t;
    t.SetFormulaTemp("T=R*k");
    t.SetBoardNumber(3);
    t.SetBoardUniqueNumber(0xDEADBEEF);
    t.SetHeatingType(2);
    t.SetTempControlMode(1);
    t.SetAlarmCondition(1);
    // 4000000000 is above the signed 32-bit range, so the not-ready time reads back only if kept
    // unsigned.
    t.SetNotReadyTime(4000000000u);
    t.SetRelayFlag(1);
    EXPECT_EQ(t.GetFormulaTemp(), "T=R*k");
    EXPECT_EQ(t.GetBoardNumber(), 3);
    EXPECT_EQ(t.GetBoardUniqueNumber(), 0xDEADBEEFu);
    EXPECT_EQ(t.GetHeatingType(), 2);
    EXPECT_EQ(t.GetTempControlMode(), 1);
    EXPECT_EQ(t.GetAlarmCondition(), 1);
    EXPECT_EQ(t.GetNotReadyTime(), 4000000000u);
    EXPECT_EQ(t.GetRelayFlag(), 1);
}
