/*
 * Tests of CRegulator, an element holding three gas channels of which only a count is in use. The
 * cases check how the board and the position on the board give the comp and physical numbers, and
 * how mode calls (analysis, cooling, blowing, burning, slow change, pulse) set each channel's
 * desired value. An out-of-range channel index logs one error line and reads channel 0, while
 * writes through it change nothing. Per-channel loops stop at the count in use, while the mode
 * calls shown here reach all three channels.
 */
#include "regulation/Regulator.h"

#include <gtest/gtest.h>

#include "platform/sim/CaptureConsole.h"

// The physical number puts the board in the high byte: board 1, number 2 gives 1 × 256 + 2 = 258.
TEST(Regulator, Numbering) {
    struct Case {
        uint8_t board;
        uint8_t number;
        uint16_t comp;
        uint16_t physical;
    };
    const Case cases[] = {
        {0, 2, 3, 2},
        {1, 0, 7, 256},
        {1, 2, 9, 258},
    };
    for (const Case& c : cases) {
        CRegulator r;
        r.SetBoardNumber(c.board);
        r.SetNumberOnBoard(c.number);
        // Reading through a CElement reference checks the number the base interface reports, not
        // only the one CRegulator shows.
        CElement& element = r;
        EXPECT_EQ(element.GetCompNumber(), c.comp);
        EXPECT_EQ(r.GetPhysicalNumberWithBoard(), c.physical);
    }
}

// The count in use is 1, yet SetAnalysisMode copies point (0, 0) of every programme into all three
// desired values (10, 11, 12). ClearModes zeroes all three, even channel 2 in fixed mode.
TEST(Regulator, FreshRegulatorHasOneChannelInUseButModesReachAllThree) {
    CRegulator r;
    EXPECT_EQ(r.GetChannelCount(), 1);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(r.GetGasChannel(c).GetType(), TYPE_GC);
        r.GetGasChannel(c).FindProgramPoint(0, 0)->SetValue(10.0f + c);
    }
    r.SetAnalysisMode();
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(r.GetDesiredValue(c), 10.0f + c);
    }
    r.GetGasChannel(2).SetFixedMode(2);
    r.ClearModes();
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(r.GetDesiredValue(c), 0.0f);
    }
}

// SetChannelCount refuses 4 and keeps the old count of 1; 3 is accepted.
TEST(Regulator, ChannelCount) {
    CRegulator r;
    r.SetChannelCount(4);
    EXPECT_EQ(r.GetChannelCount(), 1);
    r.SetChannelCount(3);
    EXPECT_EQ(r.GetChannelCount(), 3);
}

// Index 3 is one past the three channels, so GetGasChannel hands back channel 0 and prints one
// error line. GetCoolingGas(3) therefore reads channel 0's 2.0.
TEST(Regulator, GasChannelIndexOutOfRangeReadsChannelZeroAndWritesNothing) {
    platform::sim::CaptureConsole console;
    CRegulator r;
    r.SetCoolingGas(0, 2.0f);
    EXPECT_EQ(&r.GetGasChannel(3), &r.GetGasChannel(0));
    EXPECT_EQ(console.Text(), "ERROR: CBasePress::GetGasChannel\n");
    EXPECT_EQ(r.GetCoolingGas(3), 2.0f);

    console.Clear();
    // Each of the three setters with index 3 adds one error line (three in all) and leaves channel
    // 0 as it was.
    r.SetCoolingGas(3, 7.0f);
    r.SetMode(0, 3, 1);
    r.SetChannelKind(3, 1);
    EXPECT_EQ(r.GetGasChannel(0).GetCoolingGas(), 2.0f);
    EXPECT_EQ(r.GetGasChannel(0).GetKind(), 0);
    EXPECT_EQ(console.Lines().size(), 3u);
    // FindGasChannel gives null for index 3 instead of falling back to channel 0.
    EXPECT_EQ(r.FindGasChannel(3), nullptr);

    // Reading codes for index 3 reach no channel: channel 0's reading counts stay 0.
    r.SetFirstReadingCode(3, 62914, 0, 1.0f, 0);
    r.SetSecondReadingCode(3, 13107, 0, 1.0f, 0);
    EXPECT_EQ(r.GetGasChannel(0).GetFirstReadingCount(), 0u);
    EXPECT_EQ(r.GetGasChannel(0).GetSecondReadingCount(), 0u);
}

TEST(Regulator, LoopsVisitOnlyTheChannelsInUse) {
    CRegulator r;
    r.SetChannelCount(2);
    IsoBar p;
    p.SetValue(5.0f);
    for (uint8_t c = 0; c < 3; ++c) {
        r.GetGasChannel(c).AddProgramPoint(3, p);
        r.GetGasChannel(c).SetFirstReading(1.0f);
    }
    // Programme 3, holding one added point, is copied into programme 0 of channels 0 and 1 only.
    // They end with 2 points, while channel 2 keeps its 1.
    r.CopyMethod(0, 3);
    EXPECT_EQ(r.GetProgramPointCount(0, 0), 2);
    EXPECT_EQ(r.GetProgramPointCount(0, 1), 2);
    EXPECT_EQ(r.GetProgramPointCount(0, 2), 1);

    // Clearing connection 0 empties channel 1's set-point data but not that of channel 2, which is
    // outside the count.
    r.ClearConnectionData(0);
    EXPECT_EQ(r.GetSetPointDataCount(0, 1), 0u);
    EXPECT_EQ(r.GetSetPointDataCount(0, 2), 1u);

    r.ResetProgram(0);
    EXPECT_EQ(r.GetProgramPointCount(0, 1), 1);
    EXPECT_EQ(r.GetProgramPointCount(0, 2), 1);
    EXPECT_EQ(r.GetGasChannel(2).GetProgramPoint(0, 0).GetValue(), 0.0f);

    // There are two unique numbers. AssignUniqueNumber sets the CElement one and passes it to the
    // channels in use (channel 1 gets 41, channel 2 stays 0). SetUniqueNumber changes only what
    // CRegulator::GetUniqueNumber returns.
    r.AssignUniqueNumber(41);
    r.SetUniqueNumber(0xABCD1234u);
    EXPECT_EQ(r.CElement::GetUniqueNumber(), 41u);
    EXPECT_EQ(r.GetUniqueNumber(), 0xABCD1234u);
    EXPECT_EQ(r.GetGasChannel(1).GetRegulatorNumber(), 41u);
    EXPECT_EQ(r.GetGasChannel(2).GetRegulatorNumber(), 0u);
}

// In cooling mode the off flag wins over the cooling gas (channel 0 gives 0), while the burning
// flag keeps channel 1's cooling gas of 2.0.
TEST(Regulator, CoolingKeepsOffAndBurningFlags) {
    CRegulator r;
    r.SetCoolingGas(0, 1.0f);
    r.SetCoolingGas(1, 2.0f);
    r.GetGasChannel(0).SetOffMode(1);
    r.GetGasChannel(1).SetBurningMode(1);
    r.GetGasChannel(2).SetHoldEnd(1);
    r.SetCoolingMode();
    EXPECT_EQ(r.GetDesiredValue(0), 0.0f);
    EXPECT_EQ(r.GetDesiredValue(1), 2.0f);
    EXPECT_EQ(r.GetDesiredValue(2), 1.5f);
    r.SetBlowingMode();
    r.ClearOffMode();
    EXPECT_EQ(r.GetDesiredValue(0), 0.0f);  // blowing gas 0: point 0 of the programme
}

// With argument 1, StartBurningMode takes the current burning gas (2.0); with 0 it takes the
// burning gas (3.0). StartSlowChange leaves burning mode and copies the current burning gas into
// the slow-change gas. During a pulse the desired value reads 0 even though the pulse gas is 4.0.
// After ResetCurrBurningGas, a start with argument 1 yields 3.0.
TEST(Regulator, BurningSlowChangeAndPulse) {
    CRegulator r;
    r.SetBurningGas(0, 3.0f);
    r.GetGasChannel(0).SetCurrBurningGas(2.0f);
    r.StartBurningMode(1);
    EXPECT_EQ(r.IsBurningMode(), 1);
    EXPECT_EQ(r.GetDesiredValue(0), 2.0f);
    r.StartBurningMode(0);
    EXPECT_EQ(r.GetDesiredValue(0), 3.0f);

    r.GetGasChannel(0).SetCurrBurningGas(2.5f);
    r.StartSlowChange();
    EXPECT_EQ(r.IsBurningMode(), 0);
    EXPECT_EQ(r.GetGasChannel(0).GetSlowChangeGas(), 2.5f);
    EXPECT_EQ(r.GetDesiredValue(0), 2.5f);

    r.GetGasChannel(0).SetPulseGas(4.0f);
    r.StartPulse();
    EXPECT_EQ(r.GetDesiredValue(0), 0.0f);
    r.StopPulse();
    r.StopSlowChange();
    r.ResetCurrBurningGas();
    r.StartBurningMode(1);
    EXPECT_EQ(r.GetDesiredValue(0), 3.0f);
    r.StopBurningMode();
    EXPECT_EQ(r.GetDesiredValue(0), 0.0f);
}

TEST(Regulator, ModesAndTexts) {
    CRegulator r;
    // Kind 1 marks channel 0 as a flow channel.
    r.SetChannelKind(0, 1);
    r.SetMode(2, 0, 9);
    EXPECT_EQ(r.GetMode(2, 0), 2);
    EXPECT_EQ(r.GetMode(2, 1), 3);
    EXPECT_EQ(r.IsFlowChannel(0), 1);
    r.SetText(0, "FR");
    // Text index 5 lands in the second text, index 0 in the first.
    r.SetText(5, "second");
    EXPECT_EQ(r.GetText0(), "FR");
    EXPECT_EQ(r.GetText1(), "second");
    r.SetFuncRegulator();
    EXPECT_EQ(r.IsFuncRegulator(), 1);
}
