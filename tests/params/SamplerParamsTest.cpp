// The samplers' parameter tables: the liquid autosampler (AS and ASD), the headspace sampler and the gas
// autosampler.
#include <gtest/gtest.h>

#include <string>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "params/ExtDevParamsRig.h"
#include "regulation/Thermostat.h"

namespace {

// Parameter numbers shared by several tests below.
constexpr uint32_t kRinseTime = 1007;
constexpr uint32_t kProbeTemp = 1043;
constexpr uint32_t kTapTemp = 1044;
constexpr uint32_t kPressureA = 1049;

class SamplerParamsTest : public ExtDevParamsRig {};

// Rinse time travels as seconds with two decimals and is stored in hundredths: "12.34" becomes
// 1234, and the read gives "12.34" back.
TEST_F(SamplerParamsTest, RinseTimeTravelsInSeconds) {
    auto* sampler = AddDevice<CALS>(EXT_DEV_AS);
    Set(*sampler, kRinseTime, "12.34");
    EXPECT_EQ(sampler->GetMethod(0)->GetRinseTime().Get(), 1234u);
    EXPECT_TRUE(sampler->IsMethodChanged());
    EXPECT_EQ(Get(*sampler, kRinseTime), "12.34");

    // The value is capped at 100000 s before scaling: 250000 is stored as 100000 * 100 = 10000000
    // and reads "100000".
    Set(*sampler, kRinseTime, "250000");
    EXPECT_EQ(sampler->GetMethod(0)->GetRinseTime().Get(), 10000000u);
    EXPECT_EQ(Get(*sampler, kRinseTime), "100000");

    Set(*sampler, 1008, "-3");  // "InjectionTime~": no time before zero
    EXPECT_EQ(Get(*sampler, 1008), "0");
}

// Each row writes 300 and expects its low byte: 300 - 256 = 44.
TEST_F(SamplerParamsTest, LiquidSamplerByteRowsKeepTheLowByte) {
    struct Row {
        uint32_t param;
        // Getter on the method record that holds the row's byte.
        uint8_t (AlsMethodRecord::*field)() const;
        // Whether the write is expected to set the method-changed mark; rows 1009 and 1010 do not
        // set it.
        bool marks;
    };
    const Row rows[] = {
        {1002, &AlsMethodRecord::GetFirstVial, true},
        {1003, &AlsMethodRecord::GetLastVial, true},
        {1004, &AlsMethodRecord::GetInputProbeVolume, true},
        {1005, &AlsMethodRecord::GetFillSpeed, true},
        {1006, &AlsMethodRecord::GetInputSpeed, true},
        {1009, &AlsMethodRecord::GetPumpingCount, false},
        {1010, &AlsMethodRecord::GetInjectionsCount, false},
        {1011, &AlsMethodRecord::GetTopAirVolume, true},
        {1012, &AlsMethodRecord::GetSolventVolume, true},
        {1013, &AlsMethodRecord::GetMiddleAirVolume, true},
        {1014, &AlsMethodRecord::GetBottomAirVolume, true},
        {1015, &AlsMethodRecord::GetPumpingCountInRinse, true},
        {1016, &AlsMethodRecord::GetRinseLinerVolume, true},
    };
    for (const Row& row : rows) {
        // A fresh sampler for each row, so IsMethodChanged reflects only this row's write.
        auto* sampler = AddDevice<CALS>(EXT_DEV_AS);
        Set(*sampler, row.param, "300");
        EXPECT_EQ((sampler->GetMethod(0)->*row.field)(), 44) << row.param;
        EXPECT_EQ(Get(*sampler, row.param), "44") << row.param;
        EXPECT_EQ(sampler->IsMethodChanged(), row.marks) << row.param;
    }
}

// An ASD device (CALS3D) must read and mark exactly as a plain AS device for every row from 1002
// to 1018.
TEST_F(SamplerParamsTest, ThreeDimensionalSamplerAnswersEveryRowAsTheLiquidSampler) {
    auto* sampler = AddDevice<CALS>(EXT_DEV_AS, 1);
    auto* wide = AddDevice<CALS3D>(EXT_DEV_ASD, 2);
    // Cast to the base so both devices fit one initializer list.
    for (CALS* device : {static_cast<CALS*>(sampler), static_cast<CALS*>(wide)}) {
        // V and P are read back through rows 1017 and 1018 at the end.
        device->SetV(9);
        device->SetP(250);
    }
    for (uint32_t param = 1002; param <= 1018; ++param) {
        // Marks are cleared for each row, so the compared marks belong to this row alone.
        sampler->ClearMethodChanged();
        wide->ClearMethodChanged();
        // The two time rows take fractional seconds; every other row gets "17", which fits in a
        // byte.
        const char* text = param == kRinseTime || param == 1008 ? "61.5" : "17";
        Set(*sampler, param, text);
        Set(*wide, param, text);
        EXPECT_EQ(Get(*wide, param), Get(*sampler, param)) << param;
        EXPECT_EQ(wide->IsMethodChanged(), sampler->IsMethodChanged()) << param;
    }
    EXPECT_EQ(Get(*wide, 1017), "9");
    EXPECT_EQ(Get(*wide, 1018), "250");
}

TEST_F(SamplerParamsTest, LiquidSamplerThermostatRows) {
    auto* sampler = AddDevice<CALS>(EXT_DEV_AS);
    EXPECT_EQ(Get(*sampler, 142), "0");  // no thermostat: the caller's "0"

    // A thermostat with heater number 6; row 142 reads this number back below.
    auto* thermostat = model_rig::Make<CThermostat>(TYPE_THERM, 10);
    thermostat->SetHeaterNumber(6);
    chrom.AddThermostat(thermostat);
    // Writing row 123 with the thermostat's equal number as a byte links the sampler to it.
    Set(*sampler, 123, ParamValue::Byte(static_cast<uint8_t>(thermostat->GetEqualNumber())));
    EXPECT_EQ(sampler->GetThermostat(), thermostat);
    // Linking a thermostat does not mark the method as changed.
    EXPECT_FALSE(sampler->IsMethodChanged());
    EXPECT_EQ(Get(*sampler, 123), std::to_string(thermostat->GetEqualNumber()));
    EXPECT_EQ(Get(*sampler, 142), "6");
    EXPECT_EQ(Get(*sampler, 155, 0, 1), "0");       // index = count
    EXPECT_EQ(Get(*sampler, 155, 0, 2), "0");       // beyond: the caller's text

    Set(*sampler, 123, ParamValue::Byte(5));  // no such thermostat: the link is cleared
    EXPECT_EQ(sampler->GetThermostat(), nullptr);
    // 262 = 256 + 6, so only the low byte is used.
    Set(*sampler, 142, "262");  // heater 6 in the low byte, looked up by its physical number
    EXPECT_EQ(sampler->GetThermostat(), thermostat);
}

// Temperatures are stored in tenths, and the extra digits are cut off, not rounded: "85.55"
// becomes 855 and reads "85.5".
TEST_F(SamplerParamsTest, HeadspaceTenthsInSinglePrecisionAndSixteenBitPressures) {
    auto* headspace = AddDevice<CAVS>(EXT_DEV_HSS);
    Set(*headspace, kProbeTemp, "85.55");
    EXPECT_EQ(headspace->GetMethod(0)->GetProbeTempRaw(), 855u);
    EXPECT_EQ(Get(*headspace, kProbeTemp), "85.5");
    EXPECT_TRUE(headspace->IsMethodChanged());

    // Pressures keep only 16 bits of their tenths: 6600 gives 66000, and 66000 - 65536 = 464,
    // which reads "46.4".
    Set(*headspace, kPressureA, "6600");
    EXPECT_EQ(headspace->GetMethod(0)->GetPressure1Raw(), 464);
    EXPECT_EQ(Get(*headspace, kPressureA), "46.4");
    Set(*headspace, 1050, "12.5");  // "PressureB~"
    EXPECT_EQ(Get(*headspace, 1050), "12.5");

    // Written to the COMP1 slot; "120" is stored as 1200 tenths there.
    Set(*headspace, kTapTemp, "120", METHOD_SLOT_COMP1);
    EXPECT_EQ(headspace->GetMethod(METHOD_SLOT_COMP1)->GetTapTempRaw(), 1200u);
    // Blowing time is stored in hundredths of a second: 30.5 becomes 3050.
    Set(*headspace, 89, "30.5");  // "BlowingTime~"
    EXPECT_EQ(headspace->GetMethod(0)->GetBlowingTime().Get(), 3050u);
    // 70000 - 65536 = 4464.
    Set(*headspace, 1010, "70000");  // "InjectionsCount~", 16 bits
    EXPECT_EQ(Get(*headspace, 1010), "4464");
}

// Measured values are reported in tenths: 712 reads "71.2", and pressure 1001 reads "100.1"; P is
// reported as given.
TEST_F(SamplerParamsTest, HeadspaceReportedValues) {
    auto* headspace = AddDevice<CAVS>(EXT_DEV_HSS);
    headspace->SetP(513);
    headspace->AddMeasuredProbeTemp(712);
    headspace->AddMeasuredTapTemp(905);
    headspace->AddMeasuredPressure(0, 33);
    headspace->AddMeasuredPressure(1, 1001);
    const std::pair<uint32_t, const char*> reads[] = {
        {1018, "513"}, {1047, "71.2"}, {1048, "90.5"}, {1051, "3.3"}, {1052, "100.1"},
        {1017, "0"},  // "V" belongs to the liquid samplers
    };
    for (const auto& [param, text] : reads) {
        EXPECT_EQ(Get(*headspace, param), text) << param;
    }
}

// The gas sampler uses the same units: seconds are stored as hundredths, and the tap temperature
// as truncated tenths.
TEST_F(SamplerParamsTest, GasSamplerRows) {
    auto* gas = AddDevice<CAGS>(EXT_DEV_GAS);
    Set(*gas, 203, "90");  // "AnalysisTime~", seconds
    EXPECT_EQ(gas->GetMethod(0)->GetAnalysisTime().Get(), 9000u);
    EXPECT_TRUE(gas->IsMethodChanged());
    // Sampling time goes to the NEW slot: 2.5 s is stored as 250.
    Set(*gas, 1046, "2.5", METHOD_SLOT_NEW);
    EXPECT_EQ(gas->GetMethod(METHOD_SLOT_NEW)->GetSamplingTime().Get(), 250u);
    // 80.27 keeps 802 tenths and reads "80.2".
    Set(*gas, kTapTemp, "80.27");
    EXPECT_EQ(gas->GetMethod(0)->GetTapTempRaw(), 802u);
    EXPECT_EQ(Get(*gas, kTapTemp), "80.2");
    Set(*gas, 1010, "3");
    EXPECT_EQ(Get(*gas, 1010), "3");
    gas->SetP(7);
    // A measured 799 tenths reads "79.9" at row 1048.
    gas->AddMeasuredTapTemp(799);
    EXPECT_EQ(Get(*gas, 1018), "7");
    EXPECT_EQ(Get(*gas, 1048), "79.9");
    EXPECT_EQ(Get(*gas, kProbeTemp), "0");  // the headspace sampler's row
}

}  // namespace
