// Simulated accessories that announce themselves on the whole simulated unit: detected, sent their methods,
// their readings reaching the model, the hydrogen alarm switching the unit off.
#include <gtest/gtest.h>

#include "SimUnitRig.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/HydroSensor.h"
#include "control/TestMethod.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"

namespace accessory_detection_scenario_test {

TEST(AccessoryDetectionScenario, AccessoriesAnnounceThemselvesAndTakePartInTheUnit) {
    simunit::SimUnitRig unit({.args = {"--accessory", "1=GAS", "--accessory", "3=HS", "--accessory", "0=10"}});
    ASSERT_TRUE(unit.Start());
    // The link opens its ports once the start-up has found the boards.
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    ASSERT_TRUE(unit.DriveUntil("DETECT AGS ttyNum = 1\n", 5));
    ASSERT_TRUE(unit.DriveUntil("DETECT EXT_DEV_CODE_HYDRO_SENSOR 3\n", 5));
    ASSERT_TRUE(unit.DriveUntil("DETECT ALS ttyNum = 0 type 10\n", 5));
    CChromatograph& chrom = unit.Unit().chrom;
    CExtPanel& link = unit.Unit().link;
    platform::sim::SimAccessory* gas = unit.Platform().AccessoryOnPort(1);
    ASSERT_NE(gas, nullptr);

    // The gas sampler got its method and acknowledged it; its tap follows the method's temperature.
    CAGS* ags = nullptr;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ags = dynamic_cast<CAGS*>(chrom.GetExtDevByPortNumber(1));
        ASSERT_NE(ags, nullptr);
        EXPECT_EQ(ags->IsConnected(), 1);
    }
    EXPECT_FALSE(gas->FramesOfType(3).empty());
    ASSERT_TRUE(unit.RunUntil([&] { return link.GetAckWait(1, CExtPanel::kAckMethod) == 0; }, 5));
    ASSERT_TRUE(unit.RunUntil([&] { return ags->GetComputerDataCount(0) > 0; }, 5));
    ASSERT_TRUE(unit.RunUntil([&] { return ags->IsTapTempReady(); }, 60));

    // The liquid sampler is there, connected, and told its channel's state each second.
    platform::sim::SimAccessory* sampler = unit.Platform().AccessoryOnPort(0);
    ASSERT_NE(sampler, nullptr);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CALS* als = dynamic_cast<CALS*>(chrom.GetExtDevByPortNumber(0));
        ASSERT_NE(als, nullptr);
        EXPECT_FALSE(als->IsMethodControlled());
    }
    const size_t states = sampler->FramesOfType(1).size();
    unit.Step(2000000);
    EXPECT_GT(sampler->FramesOfType(1).size(), states);

    // Hydrogen in the room: the unit switches every channel off.
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kRunMethod));
    ASSERT_TRUE(unit.RunUntil([&] { return chrom.GetChannel(0).GetStage() != STAGE_OFF; }, 5));
    unit.Platform().AccessoryOnPort(3)->SetAlarm(true);
    ASSERT_TRUE(unit.RunUntil([&] { return chrom.GetChannel(0).GetStage() == STAGE_OFF; }, 3));
    unit.Stop();
}

}  // namespace accessory_detection_scenario_test
