// The detector parameters only some kinds have: flame settings, the filament bridge, sources and amplifier
// ranges, and the PID's lamp programme.
#include <gtest/gtest.h>

#include <string>

#include "base/TextUtils.h"
#include "control/PanelRig.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/Ezd.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"

// A namespace of its own: the unity build compiles this file with the other parameter tests.
namespace detector_subtype_params_test {
namespace {

// Adds detectors of chosen kinds to the rig's chromatograph and drives the parameter table through
// SetElementParametr and GetElementParametr. Each test then checks both the stored detector fields
// and the text the getter returns. AddDetector gives every detector a distinct unique number, and
// Set and Get use that number to find it. Both helpers default to the unit source and the working
// slot; the PC cases pass source 1 with the first computed slot. Some tests also search the rig
// console for the re-run line or the error lines the setter and getter print.
constexpr ParamSource kPcSource = 1;
constexpr ParamSource kUnitSource = 0;
constexpr uint8_t kPcSlot = METHOD_SLOT_COMP1;
constexpr uint32_t kBurningLevel = 124;
constexpr uint32_t kCandle = 146;
constexpr uint32_t kFlameControl = 154;
constexpr uint32_t kPower = 128;
constexpr uint32_t kOffset = 129;
constexpr uint32_t kInversion = 131;
constexpr uint32_t kSpiral = 130;
constexpr uint32_t kSensor = 132;
constexpr uint32_t kCurrent = 133;
constexpr uint32_t kSwitch = 134;
constexpr uint32_t kGasTypeSecond = 181;
constexpr uint32_t kVoltage = 182;
constexpr uint32_t kPolarity = 183;
constexpr uint32_t kGain = 184;
constexpr uint32_t kRange = 187;
constexpr uint32_t kSwitchingsCount = 165;
constexpr uint32_t kCurrentPosition = 167;
// The setter prints this when it re-applies the running methods; tests look for it as a substring
// of the console text.
constexpr const char* kReRun = "RERUNNING METHOD FROM CHROMATOGRAPH";

class DetectorSubtypeParamsTest : public panel_rig::PanelRig {
protected:
    // Creates a detector of the given kind, gives it to the chromatograph and returns it as T. The
    // dynamic_cast to a reference throws std::bad_cast if the kind does not make a T, so a wrong
    // template argument fails the test instead of returning a bad object.
    template <typename T = CDetector>
    T& AddDetector(uint16_t subtype) {
        std::unique_ptr<CDetector> made = CreateDetector(subtype);
        // The unique_ptr gives up the detector before chrom.AddDetector receives the raw pointer,
        // so nothing in this helper deletes it.
        CDetector* detector = made.release();
        // The count is read before adding, so the first detector gets 0x7100, the second 0x7101,
        // and so on; numbers stay distinct within one test.
        const uint16_t position = chrom.GetDetectorsCount();
        detector->SetUniqueNumber(0x7100u + position);
        chrom.AddDetector(detector);
        return dynamic_cast<T&>(*detector);
    }
    // Set and Get locate the detector in the table by this number.
    static uint32_t Uid(const CDetector& d) { return static_cast<const CElement&>(d).GetUniqueNumber(); }

    void Set(CDetector& d, uint32_t param, const ParamValue& value, ParamSource source = kUnitSource,
             uint32_t sub = 0, uint8_t slot = METHOD_SLOT_WORK) {
        // The slot goes in both as the method slot and as the last argument, so a write and a
        // later read with the same slot address the same programme.
        SetElementParametr(panel, chrom, slot, Uid(d), param, sub, value, source, slot);
    }
    std::string Get(CDetector& d, uint32_t param, ParamSource source = kUnitSource, uint32_t sub = 0,
                    uint8_t slot = METHOD_SLOT_WORK) {
        // The buffer is seeded with "0"; a getter that leaves it untouched therefore yields "0",
        // the text the tests expect for rows a kind does not have.
        std::string out(1, '0');
        return GetElementParametr(panel, chrom, slot, Uid(d), param, sub, out, source, slot);
    }
};

// 2.05 reads back as 2.0, so only whole tenths survive, and the non-number text "nan" leaves that
// 2.0 in place.
TEST_F(DetectorSubtypeParamsTest, BurningLevelKeepsWholeTenths) {
    CPID& fid = AddDetector<CPID>(DET_FID);
    Set(fid, kBurningLevel, ParamValue::Text("2.05"));
    EXPECT_EQ(Get(fid, kBurningLevel), "2.0");
    Set(fid, kBurningLevel, ParamValue::Text("nan"));
    EXPECT_EQ(Get(fid, kBurningLevel), "2.0");
    // A kind without a flame has no such row.
    CDetector& tcd = AddDetector(DET_TCD);
    // The TCD still reads "0" after being asked to store 5.
    Set(tcd, kBurningLevel, ParamValue::Text("5"));
    EXPECT_EQ(Get(tcd, kBurningLevel), "0");
}

TEST_F(DetectorSubtypeParamsTest, CandleOffEndsTheIgnition) {
    CPID& fid = AddDetector<CPID>(DET_FID);
    fid.SetCandle(1);
    fid.StartBurning();
    // Candle values up to 2 are kept, and the burning started above carries on.
    Set(fid, kCandle, ParamValue::Byte(2));
    EXPECT_EQ(fid.IsBurning(), 1);
    Set(fid, kCandle, ParamValue::Byte(3));  // beyond 2: no candle
    // Value 3 clears the candle to 0 and also stops the burning.
    EXPECT_EQ(fid.GetCandle(), 0);
    EXPECT_EQ(fid.IsBurning(), 0);
}

// The PID starts lit, with a lamp position and a source state set; flame control 0 must return all
// of them to idle or zero.
TEST_F(DetectorSubtypeParamsTest, FlameControlOffOnAPidPutsOutTheLamp) {
    CPID& pid = AddDetector<CPID>(DET_PID);
    pid.StartBurning();
    pid.SetIgnitionState(CDetector::IGN_LIT);
    pid.SetCurrentPosition(1);
    pid.SetSourceState(1);
    Set(pid, kFlameControl, ParamValue::Byte(0));
    EXPECT_EQ(pid.GetFlameControl(), 0);
    EXPECT_EQ(pid.IsBurning(), 0);
    EXPECT_EQ(pid.GetIgnitionState(), CDetector::IGN_IDLE);
    EXPECT_EQ(pid.GetCurrentPosition(), 0);
    EXPECT_EQ(pid.GetSourceState(), 0u);
    // Any nonzero byte, 7 here, reads back as "1".
    Set(pid, kFlameControl, ParamValue::Byte(7));
    EXPECT_EQ(Get(pid, kFlameControl), "1");
    // Not a kind with a flame or lamp.
    CDetector& ecd = AddDetector(DET_ECD);
    // The ECD ignores the write and keeps flame control 1.
    Set(ecd, kFlameControl, ParamValue::Byte(0));
    EXPECT_EQ(ecd.GetFlameControl(), 1);
}

TEST_F(DetectorSubtypeParamsTest, PowerSwitchesATcdFilamentOffAndHoldsItOff) {
    CDTP& tcd = AddDetector<CDTP>(DET_TCD);
    tcd.SetSpiral(1);
    tcd.SpiralOn(CDTP::SPIRAL_ANALYSIS);
    ASSERT_EQ(tcd.IsSpiralOn(), 1);
    // Cleared so the re-run check below sees only what the power write prints.
    console.Clear();
    // Byte 3 is stored as power 1, yet the filament goes off with spiral mode off and a hold-off
    // of 2.
    Set(tcd, kPower, ParamValue::Byte(3));
    EXPECT_EQ(tcd.GetPower(), 1);
    EXPECT_EQ(tcd.IsSpiralOn(), 0);
    EXPECT_EQ(tcd.GetSpiralMode(), CDTP::SPIRAL_OFF);
    EXPECT_EQ(tcd.GetSpiralHoldOff(), 2);
    EXPECT_EQ(tcd.GetSourceState(), 4u * 65536u);  // power on, filament off, offset 0
    EXPECT_TRUE(console.Contains(kReRun));
    // A CCD only takes the power.
    CDTP& ccd = AddDetector<CDTP>(DET_CCD);
    ccd.SetSpiral(1);
    ccd.SpiralOn(CDTP::SPIRAL_ANALYSIS);
    Set(ccd, kPower, ParamValue::Byte(1));
    EXPECT_EQ(ccd.IsSpiralOn(), 1);
    EXPECT_EQ(ccd.GetSpiralHoldOff(), 0);
    EXPECT_EQ(Get(ccd, kPower), "1");
}

// Rows of the bridge detectors on other kinds store nothing; some print why, and the filament rows still
// re-apply the running methods.
TEST_F(DetectorSubtypeParamsTest, BridgeRowsOnOtherKinds) {
    CDetector& fid = AddDetector(DET_FID);
    struct Case {
        uint32_t param;
        const char* line;  // null: silent
    };
    // Power, spiral and sensor stay silent on an FID, while offset and inversion print an error
    // that names the row.
    const Case sets[] = {
        {kPower, nullptr},
        {kOffset, "ERROR: CPanel:SetParametr - Offset"},
        {kInversion, "ERROR: CPanel:SetParametr - Inversion"},
        {kSpiral, nullptr},
        {kSensor, nullptr},
    };
    // Every write re-applies the running methods even though the FID stores nothing, and its
    // source state stays 0.
    for (const Case& c : sets) {
        console.Clear();
        Set(fid, c.param, ParamValue::Text("1"));
        EXPECT_TRUE(console.Contains(kReRun)) << c.param;
        EXPECT_EQ(console.Contains("ERROR: CPanel:SetParametr"), c.line != nullptr) << c.param;
        if (c.line != nullptr) {
            EXPECT_TRUE(console.Contains(c.line)) << c.param;
        }
        EXPECT_EQ(fid.GetSourceState(), 0u) << c.param;
    }
    // Reads differ from writes: power and offset print errors, inversion is silent, and all three
    // read "0".
    const Case gets[] = {
        {kPower, "ERROR: CPanel:Get - Power"},
        {kOffset, "ERROR: CPanel:Get - Offset"},
        {kInversion, nullptr},
    };
    for (const Case& c : gets) {
        console.Clear();
        EXPECT_EQ(Get(fid, c.param), "0") << c.param;
        EXPECT_EQ(console.Contains("ERROR: CPanel:Get"), c.line != nullptr) << c.param;
        if (c.line != nullptr) {
            EXPECT_TRUE(console.Contains(c.line)) << c.param;
        }
    }
}

TEST_F(DetectorSubtypeParamsTest, SpiralAndSensorBelongToTheirOwnKind) {
    CDTP& tcd = AddDetector<CDTP>(DET_TCD);
    CDTP& ccd = AddDetector<CDTP>(DET_CCD);
    // The TCD takes the spiral row and the CCD the sensor row; each one ignores the other's row.
    Set(tcd, kSensor, ParamValue::Byte(1));
    Set(ccd, kSpiral, ParamValue::Byte(1));
    EXPECT_EQ(tcd.GetSpiral(), 0);
    EXPECT_EQ(ccd.GetSpiral(), 0);
    // Spiral 5 reads back as "1".
    Set(tcd, kSpiral, ParamValue::Byte(5));
    Set(ccd, kSensor, ParamValue::Byte(1));
    EXPECT_EQ(Get(tcd, kSpiral), "1");
    EXPECT_EQ(Get(ccd, kSensor), "1");
    EXPECT_EQ(Get(tcd, kSensor), "0");
    Set(tcd, kOffset, ParamValue::Text("70000"));  // the low 16 bits
    // 70000 is 0x11170; dropping the 65536 above 16 bits leaves 4464.
    EXPECT_EQ(Get(tcd, kOffset), "4464");
}

// The second gas type lives on channel 1 of the TCD's regulator, so the regulator is given two
// channels.
TEST_F(DetectorSubtypeParamsTest, GasTypeSecondOfATcd) {
    CDTP& tcd = AddDetector<CDTP>(DET_TCD);
    auto* regulator = model_rig::Make<CRegulator>(TYPE_REG, 0);
    regulator->SetChannelCount(2);
    chrom.AddRegulator(regulator);
    tcd.SetRegulator(0, regulator);
    // Byte 9 leaves gas type 4 on channel 1 and flags the new method for refresh.
    Set(tcd, kGasTypeSecond, ParamValue::Byte(9));
    EXPECT_EQ(regulator->GetGasChannel(1).GetGasType(), 4);
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
    Set(tcd, kGasTypeSecond, ParamValue::Byte(2));
    EXPECT_EQ(Get(tcd, kGasTypeSecond), "2");
}

TEST_F(DetectorSubtypeParamsTest, SourcesAndRangesSendTheirSourceState) {
    CDetector& hid = AddDetector(DET_HID);
    // 700 is held at 650.0, and the source state carries it in tenths as 6500.
    Set(hid, kVoltage, ParamValue::Text("700"));
    EXPECT_EQ(Get(hid, kVoltage), "650.0");
    EXPECT_EQ(hid.GetSourceState(), 6500u);

    CDetector& adc = AddDetector(DET_ADC);
    // Gain 12 is not taken, so the gain stays 0.
    Set(adc, kGain, ParamValue::Byte(12));
    EXPECT_EQ(adc.GetGain(), 0);
    Set(adc, kGain, ParamValue::Byte(3));
    Set(adc, kPolarity, ParamValue::Byte(1));
    // 259 = 1 × 256 + 3, with polarity 1 above gain 3.
    EXPECT_EQ(adc.GetSourceState(), 259u);
    // Polarity 2 is not kept as given, and the row then reads "0".
    Set(adc, kPolarity, ParamValue::Byte(2));
    EXPECT_EQ(Get(adc, kPolarity), "0");

    CDetector& aad = AddDetector(DET_AAD);
    Set(aad, kRange, ParamValue::Byte(1));
    // Range 1 appears as 256 in the source state.
    EXPECT_EQ(aad.GetSourceState(), 256u);

    CEZD& ecd = AddDetector<CEZD>(DET_ECD);
    // 65537 keeps only its low 16 bits, 65537 − 65536 = 1, in both the row and the source state.
    Set(ecd, kCurrent, ParamValue::Text("65537"));
    EXPECT_EQ(Get(ecd, kCurrent), "1");
    EXPECT_EQ(ecd.GetSourceState(), 1u);

    // Each on another kind stores nothing.
    CDetector& fid = AddDetector(DET_FID);
    // Writes byte 1 to each of these rows on the FID and reads each one back as "0".
    for (uint32_t param : {kVoltage, kGain, kPolarity, kRange, kCurrent}) {
        Set(fid, param, ParamValue::Byte(1));
        EXPECT_EQ(Get(fid, param), "0") << param;
    }
    EXPECT_EQ(fid.GetSourceState(), 0u);
}

TEST_F(DetectorSubtypeParamsTest, PcWritingALampStepLeavesExactlyThatManySteps) {
    CPID& pid = AddDetector<CPID>(DET_PID);
    const uint16_t workSteps = pid.GetSwitchingsCount(METHOD_SLOT_WORK);
    struct Case {
        const char* text;
        uint32_t hundredths;
    };
    // The time each text stores: 2.5 gives 15000 (2.5 × 6000), 0.004 gives 0, and 200000 stops at
    // 600000000 instead of reaching 200000 × 6000.
    const Case cases[] = {{"2.5", 15000}, {"0.004", 0}, {"200000", 600000000}};
    for (const Case& c : cases) {
        // Sub 5 = 2 × 2 + 1, with two fields to a step, so it is step 2's second field.
        Set(pid, kSwitch, ParamValue::Text(c.text), kPcSource, 5, kPcSlot);  // step 2, its time
        // However many steps the slot held before, writing step 2 from a PC leaves exactly three.
        EXPECT_EQ(pid.GetSwitchingsCount(kPcSlot), 3) << c.text;
        EXPECT_EQ(pid.GetSwitching(kPcSlot, 2).GetTime().Get(), c.hundredths) << c.text;
    }
    Set(pid, kSwitch, ParamValue::Text("2.5"), kPcSource, 5, kPcSlot);
    EXPECT_EQ(Get(pid, kSwitch, kPcSource, 5, kPcSlot), "2.5");

    pid.SetSwitchingsCount(kPcSlot, 4);
    pid.FindSwitching(kPcSlot, 0)->SetEnabled(0);
    // Step 0 was disabled; writing its first field from a PC sets it back to "1" and shrinks the
    // four steps to one.
    Set(pid, kSwitch, ParamValue::Text("1"), kPcSource, 0, kPcSlot);
    EXPECT_EQ(pid.GetSwitchingsCount(kPcSlot), 1);
    EXPECT_EQ(Get(pid, kSwitch, kPcSource, 0, kPcSlot), "1");
    // The steps-count row agrees with the shrunken programme.
    EXPECT_EQ(Get(pid, kSwitchingsCount, kPcSource, 0, kPcSlot), "1");
    EXPECT_EQ(pid.GetSwitchingsCount(METHOD_SLOT_WORK), workSteps);  // the working programme is not touched
}

TEST_F(DetectorSubtypeParamsTest, LampStepsBeyondTheProgrammeOrARangeWriteNothing) {
    CPID& pid = AddDetector<CPID>(DET_PID);
    pid.SetSwitchingsCount(METHOD_SLOT_WORK, 2);
    // The unit itself writes only steps that exist.
    Set(pid, kSwitch, ParamValue::Text("3"), kUnitSource, 7);
    // Sub 7 is step 3's time, beyond the two steps, so the unit's write changes neither the count
    // nor step 0.
    EXPECT_EQ(pid.GetSwitchingsCount(METHOD_SLOT_WORK), 2);
    EXPECT_EQ(pid.GetSwitching(0, 0).GetTime().Get(), 0u);
    Set(pid, kSwitch, ParamValue::Text("3"), kUnitSource, 3);
    // Sub 3 is step 1's time, which exists, and "3" becomes 18000 = 3 × 6000.
    EXPECT_EQ(pid.GetSwitching(0, 1).GetTime().Get(), 18000u);
    // A step index beyond what a programme can hold resizes nothing.
    const uint16_t pcSteps = pid.GetSwitchingsCount(kPcSlot);
    // Step 65535 would need 65536 steps, more than the uint16_t count holds, and 0xFFFFFFFF lies
    // further beyond it.
    Set(pid, kSwitch, ParamValue::Text("1"), kPcSource, 2u * 65535u + 1u, kPcSlot);
    Set(pid, kSwitch, ParamValue::Text("1"), kPcSource, 0xFFFFFFFFu, kPcSlot);
    EXPECT_EQ(pid.GetSwitchingsCount(kPcSlot), pcSteps);
    // Reading that unreachable step also yields "0".
    EXPECT_EQ(Get(pid, kSwitch, kPcSource, 0xFFFFFFFFu, kPcSlot), "0");
}

TEST_F(DetectorSubtypeParamsTest, LampPositionForAPcAndForThePanel) {
    CPID& pid = AddDetector<CPID>(DET_PID);
    pid.SetCurrentPosition(1);
    // A PC reads the lamp position as the bare number.
    EXPECT_EQ(Get(pid, kCurrentPosition, kPcSource), "1");
    std::string on;
    Utf8ToDisplayString(on, GetLangString(kLangLampOn, 0).c_str());
    // The last character of the converted text is dropped, because the panel getter's text does
    // not end with it.
    on.pop_back();
    EXPECT_EQ(Get(pid, kCurrentPosition, kUnitSource), on);
    CPID& fid = AddDetector<CPID>(DET_FID);
    // A CPID made as an FID reads position "0" for a PC.
    EXPECT_EQ(Get(fid, kCurrentPosition, kPcSource), "0");
}

}  // namespace
}  // namespace detector_subtype_params_test
