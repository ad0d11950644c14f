/*
 * Checks the manual device: its empty tap, valve and thermostat links, its per-slot purge, blowing
 * and sampling times, the defaults ResetMethod writes, how out-of-range slots are answered, and
 * how a method copy also carries regulator gas channel 0's prelaunch. Readiness and gas type come
 * from gas channel 0 only when a regulator sits in slot 0. The cycle state and its start times are
 * kept apart, so clearing the times leaves the state.
 */
#include "accessories/ManualExtDev.h"

#include <gtest/gtest.h>

#include "model/Clapan.h"
#include "model/Tap.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

TEST(ManualExtDev, NewDeviceHasNoLinksAndZeroRecords) {
    CManualExtDev dev;
    EXPECT_EQ(dev.GetTap(), nullptr);
    EXPECT_EQ(dev.GetValve(), nullptr);
    EXPECT_EQ(dev.GetTapThermostat(), nullptr);
    EXPECT_EQ(dev.GetCycleState(), MANUAL_CYCLE_IDLE);
    EXPECT_EQ(dev.GetPurgeStart(), 0u);
    EXPECT_EQ(dev.GetSamplingStart(), 0u);
    EXPECT_EQ(dev.GetBlowingStart(), 0u);
    // Every slot starts with zero times until ResetMethod is called on it.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        ManualMethodRecord* record = dev.GetMethod(slot);
        EXPECT_EQ(record->GetPurgeTime().Get(), 0u);
        EXPECT_EQ(record->GetBlowingTime().Get(), 0u);
        EXPECT_EQ(record->GetSamplingTime().Get(), 0u);
    }
    EXPECT_TRUE(dev.IsRegulatorReady());
    EXPECT_EQ(dev.GetGasTypeForReg(0), 0);
}

TEST(ManualExtDev, ResetGivesTheDefaultsAndSlotsOutOfRangeChangeNothing) {
    platform::sim::CaptureConsole console;
    CManualExtDev dev;
    CExtDev* base = &dev;
    // Only the reset slot gets 6000, 12000 and 1500; the work slot stays 0.
    base->ResetMethod(METHOD_SLOT_NEW);
    ManualMethodRecord* record = dev.GetMethod(METHOD_SLOT_NEW);
    EXPECT_EQ(record->GetPurgeTime().Get(), 6000u);
    EXPECT_EQ(record->GetBlowingTime().Get(), 12000u);
    EXPECT_EQ(record->GetSamplingTime().Get(), 1500u);
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_WORK)->GetPurgeTime().Get(), 0u);

    // Slot 6 is past the slot range, so reset and set leave every slot as it was.
    base->ResetMethod(6);
    base->SetMethod(6, record);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(dev.GetMethod(slot)->GetPurgeTime().Get(), slot == METHOD_SLOT_NEW ? 6000u : 0u);
    }
    // An out-of-range slot is answered with the work slot and an error line on the console.
    EXPECT_EQ(base->GetMethod(6), dev.GetMethod(METHOD_SLOT_WORK));
    EXPECT_TRUE(console.Contains("ERROR: CManualExtDev::GetMethod 6\n"));
}

TEST(ManualExtDev, CopyThroughTheRootCopiesTheRecordAndTheGasChannel) {
    CRegulator regulator;
    // Marks channel 0's COMP1 prelaunch, so the copy below shows up on the regulator.
    regulator.GetGasChannel(0).SetPrelaunch(METHOD_SLOT_COMP1, 1);
    CManualExtDev dev;
    dev.SetRegulator(0, &regulator);
    CThermostat thermostat;
    dev.SetThermostat(&thermostat);
    thermostat.SetIsoThermsCount(METHOD_SLOT_COMP1, 3);
    const uint16_t workSteps = thermostat.GetIsoThermsCount(METHOD_SLOT_WORK);
    ASSERT_NE(workSteps, 3);
    dev.GetMethod(METHOD_SLOT_COMP1)->GetPurgeTime().Set(4200);

    CElement* element = &dev;
    // Copies the COMP1 record into the work slot, and gas channel 0's prelaunch with it.
    element->CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP1);
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_WORK)->GetPurgeTime().Get(), 4200u);
    EXPECT_EQ(regulator.GetGasChannel(0).GetPrelaunch(METHOD_SLOT_WORK), 1);
    // The device's own thermostat is not part of its method copy.
    EXPECT_EQ(thermostat.GetIsoThermsCount(METHOD_SLOT_WORK), workSteps);

    // A destination out of range takes nothing, but the gas channels still follow their own rule.
    element->CopyMethod(7, METHOD_SLOT_WORK);
    // COMP2 also keeps its zero times.
    EXPECT_EQ(dev.GetMethod(METHOD_SLOT_COMP2)->GetPurgeTime().Get(), 0u);
}

TEST(ManualExtDev, GasChannelOfIndexZeroDecidesReadinessAndGasType) {
    CRegulator regulator;
    CGasChannel& channel = regulator.GetGasChannel(0);
    channel.SetDesired(10.0f);
    channel.SetGasType(3);
    CManualExtDev dev;
    dev.SetRegulator(1, &regulator);  // slot 1 never serves gas index 0
    EXPECT_TRUE(dev.IsRegulatorReady());
    EXPECT_EQ(dev.GetGasTypeForReg(0), 0);

    dev.SetRegulator(0, &regulator);
    // A first reading of 0 against the desired 10 leaves the regulator not ready; a reading of 10
    // makes it ready.
    channel.SetFirstReading(0.0f);
    EXPECT_FALSE(dev.IsRegulatorReady());
    channel.SetFirstReading(10.0f);
    EXPECT_TRUE(dev.IsRegulatorReady());
    CElement* element = &dev;
    // Gas index 2 still answers with channel 0's gas type 3.
    EXPECT_EQ(element->GetGasTypeForReg(2), 3);
}

TEST(ManualExtDev, TapAndValveLinks) {
    CThermostat tapThermostat;
    CThermostat ownThermostat;
    CTap tap;
    tap.SetThermostat(&tapThermostat);
    CClapan valve;
    CManualExtDev dev;
    dev.SetThermostat(&ownThermostat);
    dev.SetTap(&tap);
    dev.SetValve(&valve);
    EXPECT_EQ(dev.GetTap(), &tap);
    EXPECT_EQ(dev.GetValve(), &valve);
    // The tap thermostat comes through the tap and differs from the device's own.
    EXPECT_EQ(dev.GetTapThermostat(), &tapThermostat);
    EXPECT_EQ(dev.GetThermostat(), &ownThermostat);
    // Clearing the tap also drops the tap thermostat but leaves the valve.
    dev.ClearTap();
    EXPECT_EQ(dev.GetTapThermostat(), nullptr);
    EXPECT_EQ(dev.GetValve(), &valve);
    dev.ClearValve();
    EXPECT_EQ(dev.GetValve(), nullptr);
}

TEST(ManualExtDev, CycleStateAndTimes) {
    CManualExtDev dev;
    dev.SetSubType(EXT_DEV_ED);
    EXPECT_TRUE(dev.IsManualExtDev());
    dev.SetPurgeStart(1000);
    dev.SetSamplingStart(1061);
    dev.SetBlowingStart(1077);
    dev.SetCycleState(MANUAL_CYCLE_BLOWING);
    // Clears the three start times but not the cycle state.
    dev.ClearCycleTimes();
    EXPECT_EQ(dev.GetPurgeStart(), 0u);
    EXPECT_EQ(dev.GetSamplingStart(), 0u);
    EXPECT_EQ(dev.GetBlowingStart(), 0u);
    EXPECT_EQ(dev.GetCycleState(), MANUAL_CYCLE_BLOWING);
    dev.SetCycleState(MANUAL_CYCLE_IDLE);
    EXPECT_EQ(dev.GetCycleState(), MANUAL_CYCLE_IDLE);
    CElement* owned = new CManualExtDev;
    delete owned;
}

}  // namespace
