// New firmware for the accessory on port 0 on the whole simulated unit: a PC uploads a package and gives
// command 768, port 0 runs at 19200 while the simulated accessory's loader takes the ident and every block,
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
#include "pcclient/PcClient.h"

namespace accessory_loader_scenario_test {

TEST(AccessoryLoaderScenario, PcUploadsAPackageAndTheAccessoryOnPort0TakesItsImage) {
    simunit::SimUnitRig unit({.args = {"--accessory", "0=GAS"}});
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("DETECT AGS ttyNum = 0\n", 30));
    platform::sim::SimAccessory* accessory = unit.Platform().AccessoryOnPort(0);
    ASSERT_NE(accessory, nullptr);
    CPanel& panel = unit.Unit().panel;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        panel.SetProgBaudRate(1);
    }
    pcclient::StreamClient pc = unit.ConnectTcpPc(30);
    ASSERT_TRUE(pc.Connected());

    // The package as a PC sends it: parts of up to 1000 bytes, each after its 16-bit number.
    const std::vector<accessory_package::Record> records = accessory_package::DataRecords(1100, 7);
    const std::vector<uint8_t> package = accessory_package::Package("4A 01 FF ", records);
    ASSERT_TRUE(pc.SendEntries({{"N", 1, "PRGST", 'i', {"0"}}}));
    unit.StepMillis(300);
    uint16_t number = 0;
    for (size_t at = 0; at < package.size(); at += 1000, ++number) {
        std::string part{static_cast<char>(number >> 8), static_cast<char>(number)};
        part.append(package.begin() + static_cast<std::ptrdiff_t>(at),
                    package.begin() + static_cast<std::ptrdiff_t>(std::min(package.size(), at + 1000)));
        ASSERT_TRUE(pc.SendEntries({{"N", 1, "X", 'b', {part}}}));
        unit.StepMillis(300);
    }
    ASSERT_TRUE(pc.SendEntries({{"N", 1, "PRGFN", 'i', {"0"}}}));
    ASSERT_TRUE(unit.DriveUntil("CPanel::ReceiveFile CurrFileSize = " + std::to_string(package.size()) + "\n", 5));

    platform::sim::SimOperator operatorLine(unit.Platform());
    ASSERT_TRUE(operatorLine.Execute("accessory 0 loader"));
    std::vector<float> epw;
    std::vector<float> spp;
    std::vector<uint32_t> bauds;
    unit.SetStepHook([&] {
        const auto model = unit.TakeModel();
        if (model.owns_lock()) {
            epw.push_back(panel.GetExtProgProgress());
            spp.push_back(panel.GetProgProgress());
        }
        bauds.push_back(unit.Platform().SimulatedSerialPorts().Applied("/dev/ttyS3")->baud);
    });
    ASSERT_TRUE(pc.SendEntries({{"N", 1, "EDProg", 'i', {"0"}}}));
    ASSERT_TRUE(unit.DriveUntil("ConfigPort Adv 14\n", 5));
    ASSERT_TRUE(unit.RunUntil([&] { return panel.GetExtDevProgramming(0) == 0; }, 40));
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
