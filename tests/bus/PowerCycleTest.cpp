/*
 * Drives CPowerModule's control routines, ControlHeaters, ignition, fans, cryo and valves, over a
 * PowerCycleRig whose simulated power board records every data frame and command. Tests set
 * thermostats and channel elements in the rig's model, call a routine or step the rig, and then
 * read back heater records parsed from the last data frame, counted commands, queued event codes
 * or the module's control state. Pure helpers such as ColumnFanLevel, CryoLevel and
 * NeedColumnCooling are checked by tables. Each case builds a fresh rig, so no controller state
 * carries over between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PowerCycleRig.h"
#include "base/NumberConversion.h"
#include "bus/HeaterControl.h"
#include "bus/HeaterPid.h"
#include "bus/PowerSwitching.h"
#include "bus/ZoneControl.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/Vaporizer.h"

using platform::sim::SimPowerBoard;

namespace {

using Bytes = std::vector<uint8_t>;

// A new reading of `degrees` for the thermostat, as the board's report brings it.
void Reading(CThermostat& t, double degrees) {
    // The new-data count is what makes ControlHeaters take this thermostat into the next frame;
    // without it nothing is written for it.
    t.AddReading(SimPowerBoard::SensorCode(degrees));
    t.IncNewDataCount();
}

// The heater records of the last data frame: channel -> output.
std::vector<std::pair<uint8_t, uint16_t>> HeaterRecords(const SimPowerBoard& board) {
    std::vector<std::pair<uint8_t, uint16_t>> records;
    const auto writes = board.DataWrites();
    if (writes.empty()) {
        return records;
    }
    const Bytes& w = writes.back();
    // Walks the frame record by record: each record starts with its length byte, so the next one
    // begins length plus 1 bytes on.
    for (size_t at = 0; at + 1 < w.size(); at += w[at] + 1u) {
        // A heater record is length 4, type 7, the channel, then the output as a big-endian 16-bit
        // value, so {4, 7, 1, 0, 0} is channel 1 at 0.
        if (w[at] == 4 && w[at + 1] == 7) {
            records.emplace_back(w[at + 2], static_cast<uint16_t>(w[at + 3] << 8 | w[at + 4]));
        }
    }
    return records;
}

int CountCommand(const SimPowerBoard& board, const Bytes& command) {
    const auto all = board.Commands();
    return static_cast<int>(std::count(all.begin(), all.end(), command));
}

// A single zone (kind 4) on heater channel 0, in channel 0 when `inChannel`.
CThermostat& SingleZone(PowerCycleRig& rig, bool inChannel) {
    // Heater channel 0 as a kind-4 zone with a 200 set point under a 300 maximum, tied to a
    // single-therm element of subtype 2.
    CThermostat& t = rig.Thermostat(0);
    t.SetSubType(4);
    t.SetMaxTemp(300.0f);
    PowerCycleRig::SetSetPoint(t, 200.0f);
    auto* single = new CSingleTherm();
    single->SetThermostat(&t);
    single->SetType(TYPE_ST);
    single->SetSubType(2);
    rig.chrom.AddSingleTherm(single);
    if (inChannel) {
        rig.Channel().AddElement(single);
    } else {
        rig.Channel().RemoveElement(single);
    }
    rig.Channel().SetStage(STAGE_PREPARATION);
    return t;
}

TEST(PowerCycleTest, TheFirstStepSendsTheFanOutputs) {
    PowerCycleRig rig;
    // Start-up switched all three on; the step leaves fan 0 on and fans 1 and 2 off.
    std::vector<Bytes> fans;
    for (const Bytes& c : rig.board->Commands()) {
        if (c[0] == 11) {
            fans.push_back(c);
        }
    }
    // Start-up sent all three fan bits set (7); the first cycle, run in the rig's constructor,
    // sent only bit 0 (1).
    EXPECT_EQ(fans, (std::vector<Bytes>{{11, 7, 7}, {11, 7, 1}}));
    rig.Step();
    // A second step leaves the count at 2, so an unchanged fan state is not sent again.
    EXPECT_EQ(rig.board->CountCommands(11), 2);
}

TEST(PowerCycleTest, PowerLimitIsAShareOfTheHeatersPower) {
    const struct {
        uint16_t limit;
        uint16_t power;
        uint16_t output;
    } cases[] = {{2000, 2000, 4095}, {1000, 2000, 2047}, {1000, 0, 0}, {0, 0, 4095}};
    for (const auto& c : cases) {
        PowerCycleRig rig;
        CThermostat& t = SingleZone(rig, true);
        // The limit is taken against the power set first; a power set later leaves it as it is.
        t.SetHeaterPower(std::max(c.power, c.limit));
        t.SetPowerLimit(c.limit);
        t.SetHeaterPower(c.power);
        Reading(t, 25.0);
        ControlHeaters(*rig.power);
        const auto records = HeaterRecords(*rig.board);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].second, c.output) << c.limit << "/" << c.power;
        EXPECT_EQ(t.GetHeaterOutput(), c.output);
    }
}

TEST(PowerCycleTest, OnlyNewTemperaturesAreWritten) {
    PowerCycleRig rig;
    CThermostat& zone = SingleZone(rig, true);
    zone.SetPowerLimit(0);
    const size_t before = rig.board->DataWrites().size();
    ControlHeaters(*rig.power);
    EXPECT_EQ(rig.board->DataWrites().size(), before);  // nothing new anywhere: no frame at all

    // Heater channel 1 of kind 11 gets a record with output 0, and writing the record resets its
    // new-data count.
    CThermostat& unknown = rig.Thermostat(1);  // of kind 11
    Reading(unknown, 100.0);
    ControlHeaters(*rig.power);
    EXPECT_EQ(HeaterRecords(*rig.board), (std::vector<std::pair<uint8_t, uint16_t>>{{1, 0}}));
    EXPECT_EQ(unknown.GetNewDataCount(), 0u);
}

// The history entry of a zone: the output, the differential, integral and proportional terms and the
// targets, as the routine that ran gave them. A twin board in the same state runs the routine for comparison.
TEST(PowerCycleTest, TheHistoryEntryHoldsWhatTheRoutineGave) {
    constexpr uint8_t kSinglePid = 4;  // routine A; heating type 0 takes its kind-6 gains
    constexpr uint8_t kSoftStart = 9;  // routine B
    for (uint8_t kind : {kSinglePid, kSoftStart}) {
        SCOPED_TRACE(static_cast<int>(kind));
        PowerCycleRig rig;
        CThermostat& t = SingleZone(rig, true);
        t.SetSubType(kind);
        t.SetPowerLimit(0);
        Reading(t, 195.0);
        t.ClearConnection(0);
        ControlHeaters(*rig.power);

        // A second module at address 6 with fresh controller state, as the rig's module had before
        // this first control, so the same inputs must give the same terms.
        CPowerModule twin(rig.bus, 6, rig.locks.busMutex, nullptr);
        // The same millidegree value the control routine works from: the temperature times 1000,
        // truncated.
        const int32_t measured = model::TruncToInt32(static_cast<double>(t.GetTemperature()) * 1000.0);
        PidTerms terms;
        uint8_t failure = 0;
        uint16_t output = 0;
        float target = 0.0f;
        if (kind == kSinglePid) {
            output = CalcPowerPid(twin, 0, 6, measured, 200000, terms, failure);
        } else {
            int32_t effective = 0;
            output = CalcPowerPidSoftStart(twin, 0, 2, measured, 200000, terms, effective,
                                           static_cast<int32_t>(rig.power->ClockTime()), failure);
            // Routine B reports its effective set point in millidegrees, and the trace holds it in
            // degrees; routine A has none, so its targets stay 0.
            target = static_cast<float>(effective / 1000.0);
        }
        // A zero proportional term would let an empty trace entry pass the comparison.
        ASSERT_NE(terms.proportional, 0);
        // Trace order: output, differential, integral, proportional, then the target three times.
        const std::array<float, CThermostat::kTraceValues> expected = {
            static_cast<float>(output), static_cast<float>(terms.differential), static_cast<float>(terms.integral),
            static_cast<float>(terms.proportional), target, target, target};
        ASSERT_EQ(t.GetTraceCount(0, 0), 1u);
        for (uint8_t k = 0; k < CThermostat::kTraceValues; ++k) {
            EXPECT_EQ(t.PopTrace(0, k), expected[k]) << static_cast<int>(k);
        }
    }
}

TEST(PowerCycleTest, ASingleZoneOutsideEveryChannelGetsNoPower) {
    PowerCycleRig rig;
    CThermostat& t = SingleZone(rig, false);
    t.SetPowerLimit(0);
    Reading(t, 25.0);
    ControlHeaters(*rig.power);
    // A zone in no channel still gets its record, but with output 0.
    EXPECT_EQ(HeaterRecords(*rig.board), (std::vector<std::pair<uint8_t, uint16_t>>{{0, 0}}));
}

// Heater channels past the map can carry the column's kind; only the oven's own heater moves the flap.
TEST(PowerCycleTest, AColumnKindWithoutTheOvenLeavesTheFlapAlone) {
    PowerCycleRig rig;
    CThermostat& stray = rig.Thermostat(1);
    stray.SetSubType(0);
    Reading(stray, 100.0);
    const uint32_t pushes = rig.chrom.GetDoor(0)->GetPushCount();
    ControlHeaters(*rig.power);
    // The stray heater's record is written with output 0, and the door's push count does not
    // change.
    EXPECT_EQ(rig.board->DataWrites().back(), (Bytes{4, 7, 1, 0, 0}));
    EXPECT_EQ(rig.chrom.GetDoor(0)->GetPushCount(), pushes);
}

TEST(PowerCycleTest, IgnitionOutputsRestAndAreCutAfterSevenSeconds) {
    PowerCycleRig rig({}, 10000);  // second 100
    CPowerModule& board = *rig.power;
    board.SetIgnitionState(0, 1);
    IgnitionOff(board, 0);
    EXPECT_EQ(board.GetIgnitionOffTime(0), 100u);
    // Four point nine seconds after switching off, IgnitionOn is refused; at 5.0 s it switches on
    // and sends {9, 1, 1} once.
    rig.time.AdvanceHundredths(490);
    IgnitionOn(board, 0);
    EXPECT_EQ(board.GetIgnitionState(0), 0u);
    rig.time.AdvanceHundredths(10);
    IgnitionOn(board, 0);
    EXPECT_EQ(board.GetIgnitionState(0), 1u);
    // The second byte is the channel's bit: 1 for channel 0 here, 2 for channel 1 below.
    EXPECT_EQ(CountCommand(*rig.board, {9, 1, 1}), 1);

    PowerCycleRig later({}, 20000);  // second 200
    later.chrom.SetBurning(1);  // an ignition in progress keeps the output on until its time is up
    IgnitionOn(*later.power, 1);
    EXPECT_EQ(later.power->GetIgnitionState(1), 1u);
    // While burning, ControlIgnition keeps channel 1 on at 7.9 s after ignition and switches it
    // off at 8.0 s. It sends {9, 2, 0} once and clears the burning flag.
    later.time.AdvanceHundredths(790);
    ControlIgnition(*later.power, later.chrom);
    EXPECT_EQ(later.power->GetIgnitionState(1), 1u);
    later.time.AdvanceHundredths(10);
    ControlIgnition(*later.power, later.chrom);
    EXPECT_EQ(later.power->GetIgnitionState(1), 0u);
    EXPECT_EQ(CountCommand(*later.board, {9, 2, 0}), 1);
    EXPECT_EQ(later.chrom.IsBurning(), 0u);
}

TEST(PowerCycleTest, FanLevelHoldsBetweenLevels) {
    const struct {
        float temperature;
        uint8_t level;
        uint8_t next;
    } cases[] = {{120.0f, 1, 1}, {120.0f, 0, 1}, {160.0f, 0, 2}, {210.0f, 2, 2}, {210.0f, 3, 3}, {99.0f, 2, 0}};
    for (const auto& c : cases) {
        CThermostat column;
        column.AddReading(SimPowerBoard::SensorCode(c.temperature));
        EXPECT_EQ(ColumnFanLevel(column, c.level), c.next) << c.temperature << " " << int{c.level};
    }
    CThermostat falling;
    falling.AddReading(SimPowerBoard::SensorCode(120.0));
    // A column ramping down gets level 3 whatever its temperature.
    falling.SetProgramming(CBaseTemp::kRamping);
    falling.SetRampDown();
    EXPECT_EQ(ColumnFanLevel(falling, 1), 3u);
}

TEST(PowerCycleTest, ACryoErrorWorksValveThreeOnEveryStep) {
    PowerCycleRig rig;
    CClapan* valve = rig.chrom.GetClapanByPhysNumber(3);
    ASSERT_NE(valve, nullptr);
    rig.Thermostat(0).SetCryoError(1);
    std::vector<uint8_t> positions;
    for (int i = 0; i < 4; ++i) {
        rig.Step();
        positions.push_back(valve->GetCurrentPosition());
    }
    // With the cryo error set, valve 3 flips its position on each of four steps. The board's valve
    // ends at 0 and {19, 0, 1} is sent once.
    EXPECT_EQ(positions, (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(rig.board->ValvePosition(3), 0u);
    EXPECT_EQ(CountCommand(*rig.board, {19, 0, 1}), 1);
}

TEST(PowerCycleTest, ANegativeCryoLevelClosesTheValve) {
    const struct {
        int32_t controller;
        int32_t limit;
        uint8_t level;
    } cases[] = {{-1, 255, 0}, {-30000, 100, 0}, {80, 100, 80}, {150, 100, 100}, {300, 500, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(CryoLevel(c.controller, c.limit), c.level) << c.controller;
    }
}

TEST(PowerCycleTest, ValvesAndTapsBeyondTheCommandMaskAreNotSent) {
    PowerCycleRig rig;
    auto* high = new CClapan();
    high->SetPhysicalNumber(9);
    high->SetUniqueNumber(900);
    rig.chrom.AddClapan(high);
    high->SetCurrentPosition(1);
    // Drains the events already queued, so only this step's are checked.
    rig.TakeCodes();
    rig.Step();
    // Valve 9 is never switched: its counter, queued events and module state all stay at zero.
    EXPECT_EQ(high->GetCounter(), 0u);
    EXPECT_TRUE(rig.TakeCodes().empty());
    EXPECT_EQ(rig.power->GetValveState(9), 0u);
}

TEST(PowerCycleTest, LoweringTheColumnStartsCooling) {
    PowerCycleRig rig;
    CThermostat& column = rig.PrepareColumn(250.0f);
    Reading(column, 250.0);
    ControlHeaters(*rig.power);
    // A reading at the set point needs no cooling.
    EXPECT_EQ(column.GetCoolState(), 0u);
    PowerCycleRig::SetSetPoint(column, 50.0f);
    Reading(column, 250.0);
    ControlHeaters(*rig.power);
    // Lowering the set point to 50 with the column at 250 starts cooling and sets a cooling time
    // between 40 and 100.
    EXPECT_EQ(column.GetCoolState(), 1u);
    EXPECT_GE(rig.power->GetControlState().columnCoolTime, 40u);
    EXPECT_LE(rig.power->GetControlState().columnCoolTime, 100u);

    // A running cool state ends once the reading of 60 is below the new set point of 80.
    column.SetCoolState(5);
    PowerCycleRig::SetSetPoint(column, 80.0f);
    Reading(column, 60.0);
    ControlHeaters(*rig.power);
    EXPECT_EQ(column.GetCoolState(), 0u);
}

TEST(PowerCycleTest, NeedColumnCoolingByTolerance) {
    const struct {
        float measured;
        float setPoint;
        bool need;
    } cases[] = {{316.0f, 301.0f, true}, {315.9f, 301.0f, false}, {310.0f, 300.0f, true}, {309.9f, 300.0f, false},
                 {54.0f, 51.0f, true}, {51.0f, 50.0f, true}, {50.9f, 50.0f, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(NeedColumnCooling(c.measured, c.setPoint), c.need) << c.measured << " " << c.setPoint;
    }
}

TEST(PowerCycleTest, ColumnRingWeighsTheNewestSamplesMost) {
    PowerCycleRig rig;
    for (const float t : {40.0f, 120.0f, 110.0f, 100.0f}) {
        PushColumnTemp(*rig.power, t);
    }
    // Newest first: 100 (weight 1), 110 (1 - 1/120), 120 (1 - 2/120), then 40 ends the walk.
    const float expected = 50.0f + 60.0f * (1 - 1 / 120.0f) + 70.0f * (1 - 2 / 120.0f);
    EXPECT_NEAR(rig.power->GetColumnTempKoef(50.0f), expected, 1e-3);
}

TEST(PowerCycleTest, AVaporizerCoolsThroughTheValveOfItsHeaterChannel) {
    for (const uint8_t heater : {3, 4}) {
        PowerCycleRig rig;
        CThermostat& t = rig.Thermostat(heater);
        t.SetSubType(2);
        t.SetCryo(1);
        t.SetCoolantType(1);
        t.SetCritTemp(-100.0f);
        PowerCycleRig::SetSetPoint(t, 0.0f);
        auto* vaporizer = new CVaporizer();
        vaporizer->SetThermostat(&t);
        rig.chrom.AddVaporizer(vaporizer);
        rig.Channel().AddElement(vaporizer);
        rig.Channel().SetStage(STAGE_PREPARATION);
        // A reading of 30 against a set point of 0 calls for cooling on this cryo vaporizer.
        Reading(t, 30.0);
        ControlHeaters(*rig.power);
        // Heater 3 cools through valve 1 and heater 4 through valve 2, each sent once at level
        // 100.
        const uint8_t valve = heater == 3 ? 1 : 2;
        EXPECT_EQ(CountCommand(*rig.board, {18, valve, 100}), 1) << int{heater};
    }
}

}  // namespace
