// A PC adds a virtual tap and a manual device to the whole simulated unit, saves the configuration, and
// finds both again after a restart; removing the tap then clears every link to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "accessories/ManualExtDev.h"
#include "control/SimUnitRig.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "params/ParamAccess.h"

namespace virtual_devices_scenario_test {

constexpr uint32_t kInstrumentClass = 10;
constexpr uint32_t kSaveConfigCommand = 8;  // "SC"
constexpr uint32_t kAD = 16;
constexpr uint32_t kRD = 17;
constexpr uint32_t kRDName = 35;
constexpr ParamSource kFirstPc = 1;

void StartUp(simunit::SimUnitRig& unit) {
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
}

CTap* VirtualTap(CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        if (chrom.GetTap(i)->GetVirtualType() == TAP_VIRTUAL) {
            return chrom.GetTap(i);
        }
    }
    return nullptr;
}

CManualExtDev* ManualDevice(CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        if (auto* device = dynamic_cast<CManualExtDev*>(chrom.GetExtDev(i))) {
            return device;
        }
    }
    return nullptr;
}

std::string ListName(CPanel& panel, uint32_t position) {
    std::string out;
    return GetParametr(panel, kInstrumentClass, 0, kRDName, position, out, kFirstPc);
}

TEST(VirtualDevicesScenario, AddedDevicesComeBackAfterARestartAndARemovedTapLeavesNoLink) {
    simunit::SimUnitRig first;
    StartUp(first);
    std::string tapName;
    std::string deviceName;
    {
        const auto model = first.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CPanel& panel = first.Unit().panel;
        SetParametr(panel, kInstrumentClass, 0, kAD, 0, ParamValue::Text("0"), kFirstPc);
        SetParametr(panel, kInstrumentClass, 0, kAD, 0, ParamValue::Text("1"), kFirstPc);
        CTap* tap = VirtualTap(first.Unit().chrom);
        CManualExtDev* device = ManualDevice(first.Unit().chrom);
        ASSERT_NE(tap, nullptr);
        ASSERT_NE(device, nullptr);
        tapName = tap->GetName();
        deviceName = device->GetName();
        panel.Status().SetCommandResult(0);
        panel.RunCommand(kInstrumentClass, 0, kSaveConfigCommand, 0, kFirstPc);
    }
    // The card's worker writes the file once the model is let go; the command's result follows.
    EXPECT_TRUE(first.RunUntil([&] { return first.Unit().panel.Status().GetCommandResult() == 1; }, 5));
    first.Stop();

    simunit::SimUnitRig second;
    std::filesystem::copy(first.Root(), second.Root(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    StartUp(second);
    uint32_t message = 0;
    {
        const auto model = second.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CPanel& panel = second.Unit().panel;
        CChromatograph& chrom = second.Unit().chrom;
        CTap* tap = VirtualTap(chrom);
        CManualExtDev* device = ManualDevice(chrom);
        ASSERT_NE(tap, nullptr);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(tap->GetName(), tapName);
        EXPECT_EQ(device->GetName(), deviceName);
        EXPECT_EQ(tap->GetVirtualNumber(), 0);
        EXPECT_EQ(device->GetVirtualNumber(), 0);

        // The device holds the tap; removing the tap (the first of the list) takes it out of the device too.
        device->SetTap(tap);
        const uint8_t count = panel.GetVirtualDevCount();
        ASSERT_EQ(ListName(panel, 0), "MV" + std::to_string(tap->GetCompNumber()));
        message = (uint32_t{tap->GetCompNumber()} << 16) + TAP_VIRTUAL;
        panel.Connections().Changes().Clear(kFirstPc);  // no PC reads this queue: room for what follows
        SetParametr(panel, kInstrumentClass, 0, kRD, 0, ParamValue::Text("0"), kFirstPc);
        EXPECT_EQ(VirtualTap(chrom), nullptr);
        EXPECT_EQ(device->GetTap(), nullptr);
        EXPECT_EQ(panel.GetVirtualDevCount(), count - 1);
        EXPECT_EQ(ListName(panel, 0).rfind("ED", 0), 0u);
        EXPECT_EQ(ListName(panel, count - 1u), "0");
    }
    // The main loop shows the panel's message and passes it on to the PCs.
    ASSERT_TRUE(second.RunUntil(
        [&] {
            return second.Unit().panel.Connections().Changes().HasQueued(kFirstPc, ParamAddress{18, message, 1401, 0});
        },
        10));
}

}  // namespace virtual_devices_scenario_test
