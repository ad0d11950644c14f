/*
 * Checks the method records of the programme accessories, reached both through their own classes
 * and through the CElement and CExtDev bases. It covers how a step count is held to a minimum
 * while keeping the leading steps, and that a slot copy stands apart from its source. It also
 * checks what a reset clears and what a slot above 5 returns and prints. Last, it checks how each
 * kind's per-connection reading queues fill, pop, cap and react to a new PC connection. Tests that
 * check console lines open a CaptureConsole before building the device.
 */
#include <gtest/gtest.h>

#include "accessories/BON.h"
#include "accessories/DesorberPB.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// Marks step n of a programme so a test can tell the steps apart after a resize.
template <typename Program>
void NumberProgramSteps(Program& program) {
    // Step n gets n + 1, so a zero read back later can only come from a step added fresh by a
    // later resize.
    for (uint16_t n = 0; n < program.GetStepCount(); ++n) {
        program.GetStep(n).SetValue(static_cast<float>(n + 1));
    }
}

TEST(ProgramAccessoryStepCount, KeepsTheMinimumAndTheFirstSteps) {
    struct Case {
        uint16_t from, to, expected;
    };
    // Worked case {3, 5, 5}: steps 0 to 2 keep 1, 2 and 3, and the two added steps read 0. Case
    // {6, 4, 4} keeps 1 to 4. Asking for fewer than three steps leaves three.
    for (const Case c : {Case{3, 0, 3}, Case{3, 1, 3}, Case{3, 2, 3}, Case{6, 4, 4}, Case{3, 5, 5}}) {
        PyrolysisMethodRecord record;
        record.SetStepCount(c.from);
        NumberProgramSteps(record);
        record.SetStepCount(c.to);
        ASSERT_EQ(record.GetStepCount(), c.expected) << c.from << " -> " << c.to;
        for (uint16_t n = 0; n < c.expected; ++n) {
            EXPECT_FLOAT_EQ(record.GetStep(n).GetValue(), n < c.from ? n + 1.0f : 0.0f) << n;
        }
    }
    // The BON programme keeps two steps at least.
    for (const Case c : {Case{5, 1, 2}, Case{6, 4, 4}, Case{2, 3, 3}, Case{2, 0, 2}}) {
        BonMethodRecord record;
        record.SetStepCount(c.from);
        NumberProgramSteps(record);
        record.SetStepCount(c.to);
        ASSERT_EQ(record.GetStepCount(), c.expected) << c.from << " -> " << c.to;
        for (uint16_t n = 0; n < c.expected; ++n) {
            EXPECT_FLOAT_EQ(record.GetStep(n).GetValue(), n < c.from ? n + 1.0f : 0.0f) << n;
        }
    }
}

TEST(Pyrolysis, ResetCopyAndSlotsOutOfRange) {
    platform::sim::CaptureConsole console;
    CPyrolysis dev;
    CExtDev* base = &dev;
    // Every slot of a new device starts at three steps, the pyrolyser's minimum.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(dev.GetMethod(slot)->GetStepCount(), 3);
    }
    PyrolysisMethodRecord* work = dev.GetMethod(METHOD_SLOT_WORK);
    work->SetStepCount(7);
    work->GetStep(6).SetValue(250.0f);
    dev.GetMethod(METHOD_SLOT_COMP1)->SetStepCount(5);

    // The copy is independent of its source.
    CElement* element = &dev;
    // The copy goes through the CElement base. The source is then changed to 100, and the copy
    // must still hold 250.
    element->CopyMethod(METHOD_SLOT_NEW, METHOD_SLOT_WORK);
    work->GetStep(6).SetValue(100.0f);
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_NEW)->GetStepCount(), 7);
    EXPECT_FLOAT_EQ(dev.GetMethod(METHOD_SLOT_NEW)->GetStep(6).GetValue(), 250.0f);

    // The reset goes through the CExtDev base and touches only the named slot: WORK falls back to
    // three zeroed steps while COMP1 keeps its 5.
    base->ResetMethod(METHOD_SLOT_WORK);
    EXPECT_EQ(work->GetStepCount(), 3);
    EXPECT_FLOAT_EQ(work->GetStep(2).GetValue(), 0.0f);
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_COMP1)->GetStepCount(), 5);

    // Slot 6 is beyond the slots. A reset or a set of it leaves WORK untouched and prints nothing.
    // A get of it prints the error line and answers the WORK record.
    base->ResetMethod(6);
    base->SetMethod(6, dev.GetMethod(METHOD_SLOT_NEW));
    EXPECT_EQ(work->GetStepCount(), 3);
    EXPECT_FALSE(console.Contains("ERROR: CPyrolysis::GetMethod"));
    EXPECT_EQ(base->GetMethod(6), work);
    EXPECT_TRUE(console.Contains("ERROR: CPyrolysis::GetMethod\n"));
}

TEST(BON, ResetLimitsAndMeasuredValues) {
    CBON dev;
    BonMethodRecord* record = dev.GetMethod(METHOD_SLOT_COMP2);
    EXPECT_EQ(record->GetStepCount(), 2);
    record->SetStepCount(4);
    record->GetStep(0).SetRate(5.0f);
    static_cast<CExtDev&>(dev).ResetMethod(METHOD_SLOT_COMP2);
    EXPECT_EQ(record->GetStepCount(), 2);
    EXPECT_FLOAT_EQ(record->GetStep(0).GetRate(), 0.0f);
    // Slot 9 falls back to the WORK record too.
    EXPECT_EQ(dev.GetMethod(9), dev.GetMethod(METHOD_SLOT_WORK));

    for (uint8_t i = 0; i < CBON::kLimitCount; ++i) {
        dev.SetLimit(i, 10 + i);
    }
    // Index 6 does not take the 99; it still reads 10.
    dev.SetLimit(6, 99);
    EXPECT_EQ(dev.GetLimit(5), 15);
    EXPECT_EQ(dev.GetLimit(6), 10);  // the Peltier limit

    // Raw values are tenths: 253 reads as 25.3. Index 6 is not stored, so it reads 0.
    dev.AddMeasuredValue(5, 253);
    dev.AddMeasuredValue(6, 999);
    EXPECT_FLOAT_EQ(dev.GetMeasuredTemp(5), 25.3f);
    EXPECT_FLOAT_EQ(dev.GetMeasuredTemp(6), 0.0f);
    // Queues are kept per connection and channel. Popping connection 2 empties its channel-5
    // queue, and a pop of an empty queue answers 0.
    EXPECT_EQ(dev.GetComputerDataCount(2, 5), 1u);
    EXPECT_FLOAT_EQ(dev.PopComputerData(2, 5), 25.3f);
    EXPECT_FLOAT_EQ(dev.PopComputerData(2, 5), 0.0f);
    // A new PC connection does not empty the BON's queues.
    static_cast<CExtDev&>(dev).ClearComputerData(0);
    EXPECT_EQ(dev.GetComputerDataCount(0, 5), 1u);
}

TEST(PyrolysisPB, ThreeProgrammesAndProgrammeIndexOutOfRange) {
    CPyrolysisPB dev;
    PyrolysisPBMethodRecord* record = dev.GetMethod(METHOD_SLOT_COMP3);
    // The record holds three programmes. Index 3 is outside them: it reports 0 steps, its
    // SetStepCount has no effect, and a step read through it reaches programme A (index 0).
    record->SetStepCount(1, 5);
    record->SetStepCount(3, 8);
    record->GetStep(0, 2).SetValue(42.0f);
    EXPECT_EQ(record->GetStepCount(0), 3);
    EXPECT_EQ(record->GetStepCount(1), 5);
    EXPECT_EQ(record->GetStepCount(2), 3);
    EXPECT_EQ(record->GetStepCount(3), 0);
    EXPECT_FLOAT_EQ(record->GetStep(3, 2).GetValue(), 42.0f);  // programme A

    static_cast<CElement&>(dev).CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP3);
    // Shrinking the source after the copy leaves WORK's programme 1 at 5 steps.
    record->SetStepCount(1, 3);
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_WORK)->GetStepCount(1), 5);
    // The slot reset keeps the base's behaviour: nothing.
    static_cast<CExtDev&>(dev).ResetMethod(METHOD_SLOT_WORK);
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_WORK)->GetStepCount(1), 5);
    EXPECT_EQ(dev.GetMethod(6), dev.GetMethod(METHOD_SLOT_WORK));
}

TEST(PyrolysisPB, ReadingQueueOfEachConnectionStopsAtItsCapacity) {
    CPyrolysisPB dev;
    // One reading is popped from connection 1 straight after the first add, so connection 1 has
    // one more free place than connection 0.
    for (uint32_t i = 0; i < 1030; ++i) {
        dev.AddReading(i);
        if (i == 0) {
            EXPECT_FLOAT_EQ(dev.PopReading(1), 0.0f);
        }
    }
    // Connection 0 keeps readings 0 to 1023 and drops the rest. Connection 1 holds 1 to 1024.
    // Connection index 3 answers 0.
    EXPECT_EQ(dev.GetReadingCount(0), 1024u);
    EXPECT_EQ(dev.GetReadingCount(1), 1024u);  // it made room for the later readings
    EXPECT_EQ(dev.GetReadingCount(3), 0u);
    // Readings come out as tenths, so the integer 1 pops as 0.1.
    EXPECT_FLOAT_EQ(dev.PopReading(0), 0.0f);
    EXPECT_FLOAT_EQ(dev.PopReading(0), 0.1f);
    EXPECT_FLOAT_EQ(dev.PopReading(1), 0.1f);
    static_cast<CExtDev&>(dev).ClearComputerData(0);
    // Two pops leave 1022; the clear for connection 0 removes nothing.
    EXPECT_EQ(dev.GetReadingCount(0), 1022u);
}

TEST(DesorberPB, StepCountClearsTheTemperaturesSpeedAndModeButNotTheTimes) {
    CDesorberPB dev;
    DesorberPBMethodRecord* record = dev.GetMethod(METHOD_SLOT_COMP1);
    record->SetTransLineTemp(1500);
    record->SetHeatingTemp(2500);
    record->SetCoolingTemp(-300);
    record->SetSpeed(45);
    record->SetBakingTemp(3000);
    record->SetTDSMode(2);
    record->GetTransLineTime().Set(100);
    record->GetHeatingTime().Set(200);
    record->GetBakingTime().Set(300);

    static_cast<CElement&>(dev).CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP1);
    // Setting the step count, even to its current value, zeroes the temperatures, speed and TDS
    // mode but keeps the three times. The WORK copy made beforehand keeps every value.
    record->SetStepCount(record->GetStepCount());
    EXPECT_EQ(record->GetTransLineTemp(), 0);
    EXPECT_EQ(record->GetHeatingTemp(), 0);
    EXPECT_EQ(record->GetCoolingTemp(), 0);
    EXPECT_EQ(record->GetSpeed(), 0);
    EXPECT_EQ(record->GetBakingTemp(), 0);
    EXPECT_EQ(record->GetTDSMode(), 0);
    EXPECT_EQ(record->GetTransLineTime().Get(), 100u);
    EXPECT_EQ(record->GetHeatingTime().Get(), 200u);
    EXPECT_EQ(record->GetBakingTime().Get(), 300u);

    DesorberPBMethodRecord* work = dev.GetMethod(METHOD_SLOT_WORK);
    EXPECT_EQ(work->GetCoolingTemp(), -300);
    EXPECT_EQ(work->GetTDSMode(), 2);
}

TEST(DesorberPB, StatusWordModesAndReadingStreams) {
    platform::sim::CaptureConsole console;
    CDesorberPB dev;
    // 0x0001 reads as ready. 0x001E sets bits 1 to 4, is not ready, and leaves bit 5 clear.
    dev.SetMeasuredValue(CDesorberPB::kStatusWord, 0x0001);
    EXPECT_TRUE(dev.IsReady());
    dev.SetMeasuredValue(CDesorberPB::kStatusWord, 0x001E);
    EXPECT_FALSE(dev.IsReady());
    for (uint8_t bit = 1; bit <= 4; ++bit) {
        EXPECT_EQ(dev.GetStatusBit(bit), 1) << int(bit);
    }
    EXPECT_EQ(dev.GetStatusBit(5), 0);
    // Index 8 is not stored, so it reads back 0.
    dev.SetMeasuredValue(8, 7);
    EXPECT_EQ(dev.GetMeasuredValue(8), 0);

    for (uint16_t mode : {0, 1, 2, 3, 4, 5}) {
        dev.SetMeasuredValue(CDesorberPB::kModeValue, mode);
        EXPECT_EQ(dev.IsModeTwoToFour(), mode >= 2 && mode <= 4) << mode;
        EXPECT_EQ(dev.IsModeNotTwo(), mode != 2) << mode;
    }

    // Channel 4 takes no reading. Channel 3's reading is queued on each connection, here read on
    // connections 0 and 2.
    dev.PushReading(3, 11);
    dev.PushReading(4, 12);
    EXPECT_EQ(dev.GetReadingCount(0, 3), 1u);
    EXPECT_EQ(dev.GetReadingCount(0, 4), 0u);
    EXPECT_EQ(dev.PopReading(2, 3), 11u);
    EXPECT_EQ(dev.PopReading(2, 3), 0u);
    // A new PC connection empties the readings of every connection.
    static_cast<CExtDev&>(dev).ClearComputerData(1);
    EXPECT_EQ(dev.GetReadingCount(0, 3), 0u);

    EXPECT_EQ(dev.GetMethod(6), dev.GetMethod(METHOD_SLOT_WORK));
    EXPECT_TRUE(console.Contains("ERROR: CDesorberPB::GetMethod\n"));
}

}  // namespace
