// New firmware for the accessory on port 0 on the whole simulated unit: a package is uploaded and command
// 768 given as the PC protocol handler does, port 0 runs at 19200 while the simulated accessory's loader takes the ident and every block,
// and afterwards the port is back at 9600 and the accessory announces itself again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "link/AccessoryPackageRig.h"
#include "model/Chromatograph.h"
#include "model/Element.h"

namespace accessory_loader_scenario_test {

TEST(AccessoryLoaderScenario, AnUploadedPackageReachesTheAccessoryOnPort0) {
    simunit::SimUnitRig unit({.args = {"--accessory", "0=GAS"}});
    ASSERT_TRUE(unit.Start());
    // The link opens its ports once the start-up has found the boards.
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    ASSERT_TRUE(unit.DriveUntil("DETECT AGS ttyNum = 0\n", 10));
    platform::sim::SimAccessory* accessory = unit.Platform().AccessoryOnPort(0);
    ASSERT_NE(accessory, nullptr);
    CPanel& panel = unit.Unit().panel;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        panel.Ports().SetProgBaudRate(1);
    }
    // The package as the PC protocol handler hands it to the panel: parts of up to 1000 bytes, each after its
    // 16-bit number, between "PRGST" and "PRGFN".
    const std::vector<accessory_package::Record> records = accessory_package::DataRecords(1100, 7);
    const std::vector<uint8_t> package = accessory_package::Package("4A 01 FF ", records);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        panel.RunCommand(TYPE_NULL, 0, 759, 0, 1);
        uint16_t number = 0;
        for (size_t at = 0; at < package.size(); at += 1000, ++number) {
            std::vector<uint8_t> part{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
            part.insert(part.end(), package.begin() + static_cast<std::ptrdiff_t>(at),
                        package.begin() + static_cast<std::ptrdiff_t>(std::min(package.size(), at + 1000)));
            panel.Transfer().ReceiveFile(part.data(), static_cast<uint32_t>(part.size()));
        }
        panel.RunCommand(TYPE_NULL, 0, 760, 0, 1);
        ASSERT_TRUE(panel.Transfer().IsUploadComplete());
    }

    platform::sim::SimOperator operatorLine(unit.Platform());
    ASSERT_TRUE(operatorLine.Execute("accessory 0 loader"));
    std::vector<float> epw;
    std::vector<float> spp;
    std::vector<uint32_t> bauds;
    unit.SetStepHook([&] {
        const auto model = unit.TakeModel();
        if (model.owns_lock()) {
            epw.push_back(panel.Ports().GetExtProgProgress());
            spp.push_back(panel.Status().GetProgProgress());
        }
        bauds.push_back(unit.Platform().SimulatedSerialPorts().Applied("/dev/ttyS3")->baud);
    });
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        panel.RunCommand(TYPE_NULL, 0, 768, 0, 1);
    }
    ASSERT_TRUE(unit.DriveUntil("ConfigPort Adv 14\n", 5));
    ASSERT_TRUE(unit.RunUntil([&] { return panel.Ports().GetExtDevProgramming(0) == 0; }, 40));
    unit.SetStepHook({});
    unit.StepMillis(500);

    const std::vector<uint8_t> image = accessory_package::Image(records);
    ASSERT_EQ(image.size(), 1280u);  // nine blocks raised to ten
    EXPECT_EQ(accessory->Loader().StoredImage(), image);
    std::ifstream stored(unit.DataPath("/accessory-ttyS3-firmware.bin"), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()), image);
    EXPECT_TRUE(std::find(bauds.begin(), bauds.end(), 19200u) != bauds.end());
    EXPECT_EQ(unit.Platform().SimulatedSerialPorts().Applied("/dev/ttyS3")->baud, 9600u);
    EXPECT_FALSE(unit.Console().Contains("EDProgBreak"));
    // EPW falls while the handshake runs; SPP rises with the blocks to 100.
    ASSERT_FALSE(epw.empty());
    EXPECT_LT(*std::min_element(epw.begin(), epw.end()), 100.0f);
    std::vector<float> rising;
    for (float value : spp) {
        if (value > 0 && (rising.empty() || value != rising.back())) {
            rising.push_back(value);
        }
    }
    ASSERT_GE(rising.size(), 3u);
    EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
    EXPECT_EQ(rising.back(), 100.0f);

    // The accessory runs its own profile again: it announces itself and the unit hears it at 9600.
    const size_t sentBefore = accessory->SentFrames().size();
    unit.Step(3000000);
    EXPECT_GT(accessory->SentFrames().size(), sentBefore);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CExtDev* device = unit.Unit().chrom.GetExtDevByPortNumber(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->IsConnected(), 1);
    }
    unit.Stop();
}

}  // namespace accessory_loader_scenario_test
