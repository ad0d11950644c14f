// The thermal desorber's parameter table: method values, the hex method block and the stage set points.
#include <gtest/gtest.h>

#include <string>

#include "accessories/TDesorber.h"
#include "params/ExtDevParamsRig.h"
#include "params/ParamAccess.h"

namespace {

// The block rows, then the four stage set-point rows.
constexpr uint32_t kMethodBlock = 1019;
constexpr uint32_t kMethodBlockPlain = 1020;
constexpr uint32_t kTubeSetPoint = 1102;
constexpr uint32_t kTrapSetPoint = 1103;
constexpr uint32_t kFlowSetPoint = 1104;
constexpr uint32_t kPressureSetPoint = 1105;

// Before each test, the fixture adds a thermal desorber as an external device with number 3.
class TDesorberParamsTest : public ExtDevParamsRig {
protected:
    void SetUp() override {
        ExtDevParamsRig::SetUp();
        desorber = AddDevice<CTDesorber>(EXT_DEV_TDS, 3);
    }
    CTDesorber* desorber = nullptr;
    // The method record of the given slot, by reference.
    TDesorberMethodRecord& Slot(uint8_t slot) { return *desorber->GetMethod(slot); }
};

// Out-of-range bytes become 0, except heating speed, which is clamped to 3; every write sets the
// method-changed mark, refused values included.
TEST_F(TDesorberParamsTest, ByteRowsKeepValuesBelowTheirBound) {
    struct Case {
        uint32_t param;
        uint8_t byte;
        const char* stored;
    };
    const Case cases[] = {
        {1074, 2, "2"}, {1074, 4, "0"}, {1074, 255, "0"},  // "GasType~"
        {1075, 3, "3"}, {1075, 4, "0"},                    // "BlowingGas~"
        {1076, 1, "1"}, {1076, 2, "0"},                    // "WaitingDesorbtion~"
        {1077, 1, "1"}, {1077, 7, "0"},                    // "WaitingReady~"
        {1079, 1, "1"}, {1079, 2, "0"},                    // "Buzzer~"
        {1080, 1, "1"}, {1080, 2, "0"},                    // "ConfigSaving~"
        {1089, 3, "3"}, {1089, 4, "3"}, {1089, 0, "0"},    // "HeatingSpeed~"
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the mark comes from this write alone.
        desorber->ClearMethodChanged();
        Set(*desorber, c.param, ParamValue::Byte(c.byte));
        EXPECT_EQ(Get(*desorber, c.param), c.stored) << c.param << " " << int(c.byte);
        EXPECT_TRUE(desorber->IsMethodChanged()) << c.param;
    }
}

// Leakless is stored times ten in one byte: 5 becomes 50; 30 becomes 300, whose low byte is 44,
// which reads back as 44 / 10 = 4.
TEST_F(TDesorberParamsTest, ScaledWholeUnits) {
    Set(*desorber, 1078, "5");  // "Leakless~"
    EXPECT_EQ(Slot(0).GetLeakless(), 50);
    EXPECT_EQ(Get(*desorber, 1078), "5");
    Set(*desorber, 1078, "30");
    EXPECT_EQ(Slot(0).GetLeakless(), 44);
    EXPECT_EQ(Get(*desorber, 1078), "4");
    Set(*desorber, 1078, "2147483647");  // the product is taken in 64 bits before its low byte
    EXPECT_EQ(Slot(0).GetLeakless(), static_cast<uint8_t>(2147483647LL * 10));

    // Pressure is also stored times ten: 150 becomes 1500.
    Set(*desorber, 1083, "150");  // "PressureGN~"
    EXPECT_EQ(Slot(0).GetPressureGN(), 1500);
    EXPECT_EQ(Get(*desorber, 1083), "150");
    // The pressure set point reads the same value with one decimal.
    EXPECT_EQ(Get(*desorber, kPressureSetPoint), "150.0");
}

// Temperatures are stored in tenths and cut off: 150.27 keeps 1502, whose whole part is 150.
TEST_F(TDesorberParamsTest, TenthsAndTimes) {
    Set(*desorber, 1044, "150.27");  // "TapTemp~"
    EXPECT_EQ(Slot(0).TapTemp().Raw(), 1502);
    EXPECT_EQ(Slot(0).TapTemp().GetWhole(), 150);
    EXPECT_EQ(Get(*desorber, 1044), "150.2");
    Set(*desorber, 1082, "-12.5");  // "TrapTempLow~" is signed
    EXPECT_EQ(Slot(0).TrapTempLow().Raw(), -125);
    EXPECT_EQ(Get(*desorber, 1082), "-12.5");
    // 70000 - 65536 = 4464.
    Set(*desorber, 1088, "7000");  // "TrapTempHigh~": the low 16 bits of 70000 tenths
    EXPECT_EQ(Slot(0).TrapTempHigh().Raw(), 70000 & 0xFFFF);
    Set(*desorber, 1081, "-3");  // an unsigned field takes no negative temperature
    EXPECT_EQ(Slot(0).TubeTempPreparing().Raw(), 0);

    // A time written to the CURR slot is stored in hundredths: 45.5 becomes 4550.
    Set(*desorber, 1094, "45.5", METHOD_SLOT_CURR);  // "TDSWaitingTime~"
    EXPECT_EQ(Slot(METHOD_SLOT_CURR).GetWaitingTime().Get(), 4550u);
    EXPECT_EQ(Get(*desorber, 1094, METHOD_SLOT_CURR), "45.5");
    Set(*desorber, 1070, "258");  // "MethodNumber~"
    // 258 keeps its low byte: 258 - 256 = 2.
    EXPECT_EQ(Get(*desorber, 1070), "2");
}

// The 40-byte block of one method: every field a value of its own.
const char* const kTdsBlock =
    "0000"          // 0-1 not used
    "07" "03"       // MethodNumber, AnalysisCount
    "96" "C8"       // TapTemp 150, TransLineTemp 200
    "02" "01"       // GasType, BlowingGas
    "01" "00"       // WaitingDesorbtion, WaitingReady
    "05" "01" "01"  // Leakless, Buzzer, ConfigSaving
    "2C01"          // TubeTempPreparing 300
    "EC"            // TrapTempLow -20
    "DC05"          // PressureGN 1500
    "3C00"          // StabTime 60 s
    "5E01"          // TubeTempDesorbtion 350
    "28"            // FlowDesorbtion 40
    "B400"          // DesorbtionTime 180 s
    "4001"          // TrapTempHigh 320
    "02"            // HeatingSpeed
    "1E00"          // HeatingTime 30 s
    "9001"          // TubeTempCleaning 400
    "32"            // CleaningFlow 50
    "A08601"        // CleaningTime 100000 s
    "100E00"        // WaitingTime 3600 s
    "FF";           // beyond the block: ignored

TEST_F(TDesorberParamsTest, MethodBlockFillsEveryFieldOfTheAddressedSlot) {
    // 80 hex digits, so 40 bytes; the next test tries shorter and odd lengths.
    ASSERT_EQ(std::string(kTdsBlock).size(), 80u);
    // Written to the COMP2 slot only; slot 0 stays empty.
    Set(*desorber, kMethodBlock, kTdsBlock, METHOD_SLOT_COMP2);
    TDesorberMethodRecord& m = Slot(METHOD_SLOT_COMP2);
    EXPECT_EQ(m.GetMethodNumber(), 7);
    EXPECT_EQ(m.GetAnalysisCount(), 3);
    EXPECT_EQ(m.TapTemp().Raw(), 1500);
    EXPECT_EQ(m.TransLineTemp().Raw(), 2000);
    EXPECT_EQ(m.GetGasType(), 2);
    EXPECT_EQ(m.GetBlowingGas(), 1);
    EXPECT_EQ(m.GetWaitingDesorbtion(), 1);
    EXPECT_EQ(m.GetWaitingReady(), 0);
    EXPECT_EQ(m.GetLeakless(), 5);
    EXPECT_EQ(m.GetBuzzer(), 1);
    EXPECT_EQ(m.GetConfigSaving(), 1);
    EXPECT_EQ(m.TubeTempPreparing().Raw(), 3000);
    EXPECT_EQ(m.TrapTempLow().Raw(), -200);
    EXPECT_EQ(m.GetPressureGN(), 1500);
    // Times are stored in hundredths (60 s becomes 6000); temperatures in tenths (150 becomes
    // 1500).
    EXPECT_EQ(m.GetStabTime().Get(), 6000u);
    EXPECT_EQ(m.TubeTempDesorbtion().Raw(), 3500);
    EXPECT_EQ(m.GetFlowDesorbtion(), 40);
    EXPECT_EQ(m.GetDesorbtionTime().Get(), 18000u);
    EXPECT_EQ(m.TrapTempHigh().Raw(), 3200);
    EXPECT_EQ(m.GetHeatingSpeed(), 2);
    EXPECT_EQ(m.GetHeatingTime().Get(), 3000u);
    EXPECT_EQ(m.TubeTempCleaning().Raw(), 4000);
    EXPECT_EQ(m.GetCleaningFlow(), 50);
    EXPECT_EQ(m.GetCleaningTime().Get(), 10000000u);
    EXPECT_EQ(m.GetWaitingTime().Get(), 360000u);
    EXPECT_EQ(Slot(0).GetMethodNumber(), 0);  // only the addressed slot
    // Written this way to a desorber that is not automatic, the full block sets no mark and queues
    // nothing to send.
    EXPECT_FALSE(desorber->IsMethodChanged());
    EXPECT_EQ(desorber->GetDataToSendCount(), 0u);
}

// 76 digits (38 bytes) and 79 digits (odd) both leave slot 0 untouched, yet the write still sets
// the method-changed mark.
TEST_F(TDesorberParamsTest, ShortOrOddBlockChangesNothingButStillMarks) {
    const std::string block(kTdsBlock);
    for (const std::string& text : {block.substr(0, 76), block.substr(0, 79)}) {
        desorber->ClearMethodChanged();
        Set(*desorber, kMethodBlock, text.c_str());
        EXPECT_EQ(Slot(0).GetMethodNumber(), 0) << text.size();
        EXPECT_TRUE(desorber->IsMethodChanged()) << text.size();
    }
    // "C" carries no mark.
    desorber->ClearMethodChanged();
    // Row 1020 with the full block fills slot 0 the same way.
    Set(*desorber, kMethodBlockPlain, block.c_str());
    EXPECT_EQ(Slot(0).GetMethodNumber(), 7);
    EXPECT_FALSE(desorber->IsMethodChanged());
}

// In automatic mode the block is queued as one outgoing record and is not stored in slot 0.
TEST_F(TDesorberParamsTest, AutomaticDesorberIsSentTheBlockAsData) {
    desorber->SetAuto();
    // Cleared first, so the final check sees only this write's output.
    console.Clear();
    Set(*desorber, kMethodBlock, kTdsBlock);
    ASSERT_EQ(desorber->GetDataToSendCount(), 1u);
    PeripheralCadr record{};
    desorber->PeekDataToSend(record);
    // 41 = one leading byte (4) plus the 40 block bytes, so Data[3] holds block byte 2, the method
    // number 07.
    EXPECT_EQ(record.Length, 41);
    EXPECT_EQ(record.Data[0], 4);
    EXPECT_EQ(record.Data[3], 0x07);
    EXPECT_EQ(Slot(0).GetMethodNumber(), 0);
    EXPECT_TRUE(desorber->IsMethodChanged());
    EXPECT_EQ(console.Text(), "");  // no line for the desorber
}

// Each stage picks its own method fields: stages 2 and 3 use the preparing tube temperature and
// the low trap temperature; stage 4 the desorption tube temperature and flow; stage 5 the high
// trap temperature; stage 6 the cleaning values; stages 0 and 1 read zeros.
TEST_F(TDesorberParamsTest, SetPointsFollowTheReportedStageFromTheWorkingValues) {
    Set(*desorber, kMethodBlock, kTdsBlock);  // slot 0
    struct Case {
        uint8_t stage;
        const char* tube;
        const char* trap;
        const char* flow;
    };
    const Case cases[] = {
        {0, "0", "0", "0"},          {1, "0", "0", "0"},
        {2, "300.0", "-20.0", "0"},  {3, "300.0", "-20.0", "0"},
        {4, "350.0", "-20.0", "40"}, {5, "0", "320.0", "0"},
        {6, "400.0", "0", "50"},     {7, "stale", "stale", "stale"},  // beyond the stages: left alone
    };
    for (const Case& c : cases) {
        desorber->SetStage(c.stage);
        for (const auto& [param, text] : {std::pair{kTubeSetPoint, c.tube}, std::pair{kTrapSetPoint, c.trap},
                                          std::pair{kFlowSetPoint, c.flow}}) {
            // The text is preset so a stage beyond 6 shows that the output was left untouched.
            std::string out = "stale";
            // Asked for a PC's copy, answered from the working values.
            GetElementParametr(panel, chrom, METHOD_SLOT_COMP3, desorber->GetUniqueNumber(), param, 0, out, 0,
                                     METHOD_SLOT_COMP3);
            EXPECT_EQ(out, text) << int(c.stage) << " " << param;
        }
    }
    desorber->SetStage(1);
    // Row 201 reports the current stage.
    EXPECT_EQ(Get(*desorber, 201), "1");
}

// Row 1095 reads "1" as soon as any state flag is set.
TEST_F(TDesorberParamsTest, PmtShowsWhetherAnyStateFlagIsSet) {
    EXPECT_EQ(Get(*desorber, 1095), "0");
    desorber->SetStateFlags(0x0020);
    EXPECT_EQ(Get(*desorber, 1095), "1");
}

}  // namespace
