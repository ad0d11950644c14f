// The liquid samplers' and the thermal desorber's method records and slots.
#include <gtest/gtest.h>

#include "accessories/ALS.h"
#include "accessories/TDesorber.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Thermostat.h"

namespace {

// A slot reset zeroes the byte fields, such as the first vial and the rinse liner volume, while
// the rinse and injection times keep their values.
TEST(LiquidSamplerRecords, ResetKeepsTheTimesAndClearsTheBytes) {
    CALS sampler;
    AlsMethodRecord& record = *sampler.GetMethod(METHOD_SLOT_NEW);
    record.GetRinseTime().Set(12000);
    record.GetInjectionTime().Set(300);
    record.SetFirstVial(4);
    record.SetRinseLinerVolume(9);
    sampler.ResetMethod(METHOD_SLOT_NEW);
    EXPECT_EQ(record.GetRinseTime().Get(), 12000u);
    EXPECT_EQ(record.GetInjectionTime().Get(), 300u);
    EXPECT_EQ(record.GetFirstVial(), 0);
    EXPECT_EQ(record.GetRinseLinerVolume(), 0);
}

// The thermostat must be attached with SetThermostat for CopyMethod to carry its isotherm count
// from NEW to WORK along with the sampler record.
TEST(LiquidSamplerRecords, CopyTakesTheThermostatsSlotAlong) {
    CThermostat thermostat;
    CALS3D sampler;
    CExtDev& root = sampler;
    root.SetThermostat(&thermostat);
    thermostat.SetIsoThermsCount(METHOD_SLOT_NEW, 4);
    sampler.GetMethod(METHOD_SLOT_NEW)->SetLastVial(30);
    root.CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_NEW);
    EXPECT_EQ(sampler.GetMethod(METHOD_SLOT_WORK)->GetLastVial(), 30);
    EXPECT_EQ(thermostat.GetIsoThermsCount(METHOD_SLOT_WORK), 4);
}

// Slot 6 answers WORK and prints that exact console line. Setting or resetting slot 6 leaves
// WORK's first vial at 5.
TEST(LiquidSamplerRecords, SlotsBeyondTheCopiesTouchNoRecord) {
    platform::sim::CaptureConsole console;
    CALS sampler;
    sampler.GetMethod(METHOD_SLOT_WORK)->SetFirstVial(5);
    EXPECT_EQ(sampler.GetMethod(6), sampler.GetMethod(METHOD_SLOT_WORK));
    EXPECT_EQ(console.Text(), std::string("ERROR: CALS::GetMethod \x06\n"));
    AlsMethodRecord other;
    other.SetFirstVial(9);
    sampler.SetMethod(6, &other);
    sampler.ResetMethod(6);
    EXPECT_EQ(sampler.GetMethod(METHOD_SLOT_WORK)->GetFirstVial(), 5);
    EXPECT_FALSE(sampler.IsMethodControlled());
    sampler.SetMethodControlled();
    EXPECT_TRUE(sampler.IsMethodControlled());
}

// Set truncates to tenths held in 16 bits. 150.27 gives 1502, read back as 150.2, with 150 whole
// degrees. -30.05 gives -300, with -30 whole degrees.
TEST(DesorberRecords, TenthsKeepSixteenBitsAndWholeDegrees) {
    TDesorberMethodRecord record;
    record.TapTemp().Set(150.27f);
    EXPECT_EQ(record.TapTemp().Raw(), 1502);
    EXPECT_FLOAT_EQ(record.TapTemp().Get(), 150.2f);
    EXPECT_EQ(record.TapTemp().GetWhole(), 150);
    record.TrapTempLow().Set(-30.05f);
    EXPECT_EQ(record.TrapTempLow().Raw(), -300);
    EXPECT_EQ(record.TrapTempLow().GetWhole(), -30);
    record.TrapTempHigh().Set(6553.6f);  // 65536 tenths: the low 16 bits are 0
    EXPECT_EQ(record.TrapTempHigh().Raw(), 0);
}

TEST(DesorberRecords, SlotsAndReset) {
    platform::sim::CaptureConsole console;
    CTDesorber desorber;
    desorber.GetMethod(METHOD_SLOT_COMP1)->SetGasType(2);
    desorber.CopyMethod(METHOD_SLOT_CURR, METHOD_SLOT_COMP1);
    EXPECT_EQ(desorber.GetMethod(METHOD_SLOT_CURR)->GetGasType(), 2);

    EXPECT_EQ(desorber.GetMethod(6), desorber.GetMethod(METHOD_SLOT_WORK));
    EXPECT_TRUE(console.Contains("ERROR: CTDesorber::GetMethod\n"));
    desorber.SetMethod(6, desorber.GetMethod(METHOD_SLOT_COMP1));
    EXPECT_EQ(desorber.GetMethod(METHOD_SLOT_WORK)->GetGasType(), 0);

    // Resetting slot 9 zeroes the stage and state flags but leaves CURR's gas type. Only resetting
    // CURR itself clears that gas type.
    desorber.SetStage(5);
    desorber.SetStateFlags(0x21);
    desorber.ResetMethod(9);
    EXPECT_EQ(desorber.GetMethod(METHOD_SLOT_CURR)->GetGasType(), 2);
    EXPECT_EQ(desorber.GetStage(), 0);
    EXPECT_EQ(desorber.GetStateFlags(), 0);
    desorber.ResetMethod(METHOD_SLOT_CURR);
    EXPECT_EQ(desorber.GetMethod(METHOD_SLOT_CURR)->GetGasType(), 0);
}

}  // namespace
