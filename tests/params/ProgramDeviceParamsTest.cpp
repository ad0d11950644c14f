// The parameter rows of the programme accessories (PYR, BON, PRL, DES): step counts and steps by sub-index,
// the further device and method rows, and the marks that make the link send the device its method or
// configuration again.
#include <gtest/gtest.h>

#include <string>

#include "accessories/BON.h"
#include "accessories/DesorberPB.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"

namespace {

using model_rig::Make;

// Each test starts with a fresh chromatograph and panel. Devices are reached through the panel's
// parameter access by their unique numbers, the way the unit addresses them.
class ProgramDeviceParamsTest : public ::testing::Test {
protected:
    // Without this wiring the parameter access has no chromatograph in which to look devices up by
    // number.
    void SetUp() override { panel.Wiring().chrom = &chrom; }

    template <typename Device>
    Device* AddDevice(uint16_t kind) {
        // The device is registered with the chromatograph so that SetElementParametr and
        // GetElementParametr can find it by its unique number.
        auto* device = Make<Device>(TYPE_ED, kind);
        chrom.AddExtDev(device);
        return device;
    }
    // A write as the unit makes it (class 0, working values) unless a class and slot are given.
    void Set(CExtDev* device, uint32_t param, uint32_t sub, const std::string& text, uint32_t addrClass = 0,
             uint8_t slot = METHOD_SLOT_WORK) {
        // The address class also serves as the parameter source, so a class 1 write arrives from
        // source 1 and a class 0 write from the unit.
        SetElementParametr(panel, chrom, addrClass, device->GetUniqueNumber(), param, sub, ParamValue::Text(text),
                                 static_cast<ParamSource>(addrClass), slot);
    }
    std::string Get(CExtDev* device, uint32_t param, uint32_t sub = 0, uint8_t slot = METHOD_SLOT_WORK) {
        std::string out;
        // Reads always go out with class 0 and source 0; only the slot varies.
        return GetElementParametr(panel, chrom, 0, device->GetUniqueNumber(), param, sub, out, 0, slot);
    }

    CChromatograph chrom;
    CPanel panel;
};

// Row 505 uses three sub-indices per step: sub = 3 × step + field, where field 0 is the value, 1
// the time and 2 the rate. So sub 4 is step 1's time and sub 6 is step 2's value.
TEST_F(ProgramDeviceParamsTest, StepFieldsBySubIndex) {
    auto* pyr = AddDevice<CPyrolysis>(EXT_DEV_PYR);
    PyrolysisMethodRecord& record = *pyr->GetMethod(METHOD_SLOT_WORK);

    Set(pyr, 505, 4, "2.5");  // step 1, time in minutes
    // Times are kept in hundredths of a second: 2.5 min × 60 × 100 = 15000.
    EXPECT_EQ(record.GetStep(1).GetTime().Get(), 15000u);
    EXPECT_EQ(Get(pyr, 505, 4), "2.5");

    Set(pyr, 505, 6, "36.6");  // step 2, value: kept in single precision, 3659 hundredths
    // The tenths field holds 365, dropping the last hundredth, while the text read back still
    // shows 36.6.
    EXPECT_EQ(record.GetStep(2).GetValueTenths(), 365);
    EXPECT_EQ(Get(pyr, 505, 6), "36.6");
    // A negative rate is stored and read back as written.
    Set(pyr, 505, 2, "-2.5");  // step 0, rate
    EXPECT_EQ(Get(pyr, 505, 2), "-2.5");
    // Sub 1 is step 0's time, which was never written, so it reads 0.
    EXPECT_EQ(Get(pyr, 505, 1), "0");
}

TEST_F(ProgramDeviceParamsTest, OnlyTheFirstThreeStepsAreWrittenAndOnlyExistingStepsAreRead) {
    auto* pyr = AddDevice<CPyrolysis>(EXT_DEV_PYR);
    PyrolysisMethodRecord& record = *pyr->GetMethod(METHOD_SLOT_WORK);
    // Five steps are set directly on the record so that steps 3 and 4 exist to be read.
    record.SetStepCount(5);
    record.GetStep(3).SetValue(120.0f);

    // Sub 9 is step 3's value, past the three writable steps, so the 77 is dropped.
    Set(pyr, 505, 9, "77");
    EXPECT_FLOAT_EQ(record.GetStep(3).GetValue(), 120.0f);
    // Reads are bounded by the step count instead, so the stored 120 is shown.
    EXPECT_EQ(Get(pyr, 505, 9), "120.0");
    // Sub 15 would be step 5's value, but five steps are numbered 0 to 4.
    EXPECT_EQ(Get(pyr, 505, 15), "0");  // step 5 of 5

    // A BON programme of 2 steps has no step 2 to write or read.
    auto* bon = AddDevice<CBON>(EXT_DEV_BON);
    Set(bon, 505, 6, "50");
    // The BON record still has two steps; the write to sub 6 did not add a third.
    EXPECT_EQ(bon->GetMethod(METHOD_SLOT_WORK)->GetStepCount(), 2);
    EXPECT_EQ(Get(bon, 505, 6), "0");
    Set(bon, 505, 3, "50");
    // Sub 3 is step 1's value, which lies inside the programme.
    EXPECT_EQ(Get(bon, 505, 3), "50.0");
}

// A count written below a record's minimum is raised to it: 3 for PYR and PRL, 2 for BON. A count
// at or above the minimum is kept.
TEST_F(ProgramDeviceParamsTest, CountRowsKeepEachRecordsMinimum) {
    auto* pyr = AddDevice<CPyrolysis>(EXT_DEV_PYR);
    auto* bon = AddDevice<CBON>(EXT_DEV_BON);
    auto* prl = AddDevice<CPyrolysisPB>(EXT_DEV_PRL);
    auto* des = AddDevice<CDesorberPB>(EXT_DEV_DES);
    struct Case {
        CExtDev* device;
        uint32_t param;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {pyr, 504, "1", "3"},     {bon, 504, "1", "2"},    {pyr, 504, "6", "6"},
        {prl, 1109, "5", "5"},    {prl, 504, "0", "3"},    {des, 504, "4", "4"},
        {bon, 504, "65540", "4"},  // the low 16 bits
    };
    for (const Case& c : cases) {
        Set(c.device, c.param, 0, c.text);
        // The streamed row and text name the case that failed.
        EXPECT_EQ(Get(c.device, c.param), c.expected) << c.param << " " << c.text;
    }
    // Rows 504, 1109 and 1111 are the counts of PRL programmes 0, 1 and 2.
    PyrolysisPBMethodRecord& prlRecord = *prl->GetMethod(METHOD_SLOT_WORK);
    EXPECT_EQ(prlRecord.GetStepCount(0), 3);
    EXPECT_EQ(prlRecord.GetStepCount(1), 5);
    // A count set on the record directly shows through row 1111, while row 504 keeps programme 0's
    // 3.
    prlRecord.SetStepCount(2, 7);
    EXPECT_EQ(Get(prl, 1111), "7");
    EXPECT_EQ(Get(prl, 504), "3");
}

// PRL rows 505, 1108 and 1110 hold the steps of programmes 0, 1 and 2, with the same three
// sub-indices per step.
TEST_F(ProgramDeviceParamsTest, ProgrammeRowsOfThePyrolyserPbNameTheirProgramme) {
    auto* prl = AddDevice<CPyrolysisPB>(EXT_DEV_PRL);
    Set(prl, 1108, 0, "100");  // B, step 0 value
    Set(prl, 1110, 5, "7.5");  // C, step 1 rate
    Set(prl, 505, 1, "1.5");   // A, step 0 time
    PyrolysisPBMethodRecord& record = *prl->GetMethod(METHOD_SLOT_WORK);
    EXPECT_FLOAT_EQ(record.GetStep(1, 0).GetValue(), 100.0f);
    // The write to 1108 went to programme 1, so programme 0's value is still 0.
    EXPECT_FLOAT_EQ(record.GetStep(0, 0).GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(record.GetStep(2, 1).GetRate(), 7.5f);
    // 1.5 min is 9000 hundredths.
    EXPECT_EQ(record.GetStep(0, 0).GetTime().Get(), 9000u);
    EXPECT_EQ(Get(prl, 1108, 0), "100.0");
    EXPECT_EQ(Get(prl, 1110, 5), "7.5");
    // Written through a PC connection's class and slot, the working values stay.
    Set(prl, 1108, 0, "5", 2, METHOD_SLOT_COMP2);
    EXPECT_EQ(Get(prl, 1108, 0, METHOD_SLOT_COMP2), "5.0");
    EXPECT_EQ(Get(prl, 1108, 0), "100.0");
}

// Only a class 0 write to the working slot sets the method mark. A class 1 write to COMP1 and a
// class 0 write to the new slot leave it clear.
TEST_F(ProgramDeviceParamsTest, MethodMarkOnlyForTheWorkingValuesOfTheUnit) {
    auto* pyr = AddDevice<CPyrolysis>(EXT_DEV_PYR);
    Set(pyr, 505, 0, "10", 1, METHOD_SLOT_COMP1);
    Set(pyr, 504, 0, "4", 0, METHOD_SLOT_NEW);
    EXPECT_FALSE(pyr->IsMethodChanged());
    Set(pyr, 504, 0, "4");
    EXPECT_TRUE(pyr->IsMethodChanged());
    // A step count is method data, so the configuration mark stays clear.
    EXPECT_FALSE(pyr->IsConfigChanged());
}

// Row 1221 is a device limit, not method data. Even a class 3 write to COMP3 lands on the device
// and marks the configuration.
TEST_F(ProgramDeviceParamsTest, BonLimitsMarkTheConfigurationForEveryClass) {
    auto* bon = AddDevice<CBON>(EXT_DEV_BON);
    Set(bon, 1221, 0, "45.7", 3, METHOD_SLOT_COMP3);
    // 45.7 is stored as the whole number 45.
    EXPECT_EQ(bon->GetLimit(1), 45);
    EXPECT_EQ(Get(bon, 1221), "45");
    EXPECT_TRUE(bon->IsConfigChanged());
    EXPECT_FALSE(bon->IsMethodChanged());

    // Measured values are tenths: 253 reads 25.3 and 1234 reads 123.4.
    bon->AddMeasuredValue(0, 253);
    bon->AddMeasuredValue(4, 1234);
    EXPECT_EQ(Get(bon, 1226), "25.3");  // "TPL"
    EXPECT_EQ(Get(bon, 1101), "123.4");  // "PT"
}

// The baking values are device fields. A write through class 1 and COMP1 still changes them, and
// the method mark stays clear.
TEST_F(ProgramDeviceParamsTest, PyrolyserPbBakingValuesBelongToTheDevice) {
    auto* prl = AddDevice<CPyrolysisPB>(EXT_DEV_PRL);
    Set(prl, 1113, 0, "123.45", 1, METHOD_SLOT_COMP1);
    Set(prl, 1112, 0, "12.34", 1, METHOD_SLOT_COMP1);
    // Row 1112 keeps hundredths: 12.34 becomes 1234 and reads back with two decimals.
    EXPECT_EQ(prl->GetBakingTemp(), 1234);
    // Row 1113 keeps tenths, so 123.45 reads 123.4, even from the current slot, which no write
    // addressed.
    EXPECT_EQ(Get(prl, 1113, 0, METHOD_SLOT_CURR), "123.4");
    EXPECT_EQ(Get(prl, 1112), "12.34");
    EXPECT_FALSE(prl->IsMethodChanged());

    // With the program status flag set, row 1119 reads 0 and row 1120 reads 1.
    prl->SetStatusFlags(CPyrolysisPB::kStatusProgram);
    prl->SetCPWR(40000);
    prl->GetCIT().Set(4500);
    EXPECT_EQ(Get(prl, 1119), "0");
    EXPECT_EQ(Get(prl, 1120), "1");
    EXPECT_EQ(Get(prl, 1118), "40000");
    // Row 1117 shows CIT divided by 100: 4500 reads 45.
    EXPECT_EQ(Get(prl, 1117), "45");
}

TEST_F(ProgramDeviceParamsTest, DesorberMethodValuesAndReportedValues) {
    auto* des = AddDevice<CDesorberPB>(EXT_DEV_DES);
    // The cooling temperature is signed tenths: -12.5 becomes -125.
    Set(des, 1132, 0, "-12.5");
    Set(des, 1133, 0, "2.5");
    Set(des, 1090, 0, "1.5");
    Set(des, 1130, 0, "20");
    Set(des, 1136, 0, std::string(1, '\x05'));  // a mode of 3 or more is 0
    DesorberPBMethodRecord& record = *des->GetMethod(METHOD_SLOT_WORK);
    EXPECT_EQ(record.GetCoolingTemp(), -125);
    EXPECT_EQ(Get(des, 1132), "-12.5");
    EXPECT_EQ(Get(des, 1133), "2.5");
    // 1.5 min is 9000 hundredths.
    EXPECT_EQ(record.GetHeatingTime().Get(), 9000u);
    EXPECT_EQ(Get(des, 1130), "20");
    EXPECT_EQ(Get(des, 1136), "0");
    Set(des, 1136, 0, std::string(1, '\x02'));
    // The mode of 5 was stored as 0, while 2 is kept.
    EXPECT_EQ(Get(des, 1136), "2");
    // Class 0 writes to the working slot mark the method.
    EXPECT_TRUE(des->IsMethodChanged());

    // The step count clears the temperatures and the mode, not the times.
    Set(des, 504, 0, "3");
    // A cleared temperature reads with one decimal, and the mode as a whole number. The heating
    // time keeps its 1.5 min.
    EXPECT_EQ(Get(des, 1132), "0.0");
    EXPECT_EQ(Get(des, 1136), "0");
    EXPECT_EQ(Get(des, 1090), "1.5");

    des->SetMeasuredValue(5, 253);
    des->SetMeasuredValue(0, 3);
    // Rows 1119, 1145 and 1147 each report a part of status word 0x0012. Measured value 5 reads as
    // tenths through row 1148, and value 0 reads as it is through row 1137.
    des->SetMeasuredValue(CDesorberPB::kStatusWord, 0x0012);
    EXPECT_EQ(Get(des, 1148), "25.3");  // "UZ*"
    EXPECT_EQ(Get(des, 1137), "3");     // "Md"
    EXPECT_EQ(Get(des, 1119), "1");     // "BKS"
    EXPECT_EQ(Get(des, 1145), "0");     // "HIS"
    EXPECT_EQ(Get(des, 1147), "1");     // "CUS"
    // For sub 7, row 1800 answers 7.
    EXPECT_EQ(Get(des, 1800, 7), "7");
}

// Through GetParametr, row 365 reads 0 for these three kinds even after a version string is set,
// while row 1401 reads 1.
TEST_F(ProgramDeviceParamsTest, KindsWithoutAVersionRowReadZeroThroughTheParameterAccess) {
    for (uint16_t kind : {EXT_DEV_PYR, EXT_DEV_BON, EXT_DEV_PRL}) {
        // The chained conditional picks the concrete class for each kind. Each arm casts to the
        // common base so that all three arms share one type.
        CExtDev* device = kind == EXT_DEV_PYR   ? static_cast<CExtDev*>(AddDevice<CPyrolysis>(kind))
                          : kind == EXT_DEV_BON ? static_cast<CExtDev*>(AddDevice<CBON>(kind))
                                                : static_cast<CExtDev*>(AddDevice<CPyrolysisPB>(kind));
        device->SetVersion("1.2");
        std::string out;
        EXPECT_EQ(GetParametr(panel, 0, device->GetUniqueNumber(), 365, 0, out, 0), "0") << kind;
        EXPECT_EQ(GetParametr(panel, 0, device->GetUniqueNumber(), 1401, 0, out, 0), "1") << kind;
    }
}

}  // namespace
