// The start-up configuration, the starting temperatures and the factory network settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bus/GasModule.h"
#include "params/ParamAccess.h"
#include "model/MessageQueue.h"
#include "services/NetworkSetup.h"
#include "control/StartConfig.h"
#include "instrument/Panel.h"
#include "control/PanelBoardRig.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "model/Channel.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimNetwork.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"
#include "model/LangStrings.h"
#include "model/LangStringNumbers.h"

namespace {

using model_rig::Make;

class PanelStartConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test's panel sees this chromatograph, board list, network and queue; InitalConfig
        // and the network settings act on them.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().network = &network;
        panel.Wiring().panelQueue = &queue;
    }

    // Gives a detector a board serial text and a starting number before InitalConfig, and returns
    // it so the test can read what the start-up set.
    CDetector* AddDetector(uint16_t subType, const std::string& boardSerial, uint8_t number = 0) {
        CDetector* detector = CreateDetector(subType).release();
        detector->SetBoardName(boardSerial);
        detector->SetDetectorNumber(number);
        chrom.AddDetector(detector);
        return detector;
    }
    // The equal number is set after the thermostat has joined the chromatograph; the taps test
    // uses it to match valve ovens to tap numbers.
    CThermostat* AddThermostat(uint16_t subType, uint32_t equalNumber) {
        CThermostat* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        chrom.AddThermostat(thermostat);
        thermostat->SetEqualNumber(equalNumber);
        return thermostat;
    }

    platform::sim::CaptureConsole console;
    platform::sim::SimNetwork network;
    CChromatograph chrom;
    DeviceList boards;
    PanelQueue queue;
    CPanel panel;
};

}  // namespace

TEST_F(PanelStartConfigTest, DetectorsAreNumberedByTheirBoardsSerialTexts) {
    // Both orders of adding: each pass starts from a fresh chromatograph, so detectors of an
    // earlier pass are not counted. Board "A" takes number 0 and "B" takes 1 either way, and the B
    // detector's name and panel name carry number + 1, giving "-2".
    for (bool bFirst : {true, false}) {
        CChromatograph fresh;
        panel.Wiring().chrom = &fresh;
        auto add = [&](const std::string& serial) {
            CDetector* detector = CreateDetector(1).release();
            detector->SetBoardName(serial);
            fresh.AddDetector(detector);
            return detector;
        };
        CDetector* onB = bFirst ? add("B") : nullptr;
        CDetector* onA = add("A");
        if (!bFirst) {
            onB = add("B");
        }
        InitalConfig(panel);
        EXPECT_EQ(onA->GetDetectorNumber(), 0) << bFirst;
        EXPECT_EQ(onB->GetDetectorNumber(), 1) << bFirst;
        EXPECT_EQ(onB->GetName(), GetLangString(kLangDetectorNpd, 0) + "-2") << bFirst;
        EXPECT_EQ(onB->GetPanelName(), GetLangString(kLangDetectorNpd, 0) + "-2") << bFirst;
    }
}

// Both detectors on board B keep one number, 1, behind board A's 0, whatever number they started
// with; the subtype-2 detector is counted apart from them, alone in its kind.
TEST_F(PanelStartConfigTest, DetectorsOfOneBoardShareANumberAndKindsCountApart) {
    CDetector* first = AddDetector(1, "B", 5);
    CDetector* second = AddDetector(1, "B", 5);
    CDetector* otherKind = AddDetector(2, "C", 0);
    otherKind->SetName("kept");
    AddDetector(1, "A", 0);
    InitalConfig(panel);
    EXPECT_EQ(first->GetDetectorNumber(), 1);
    EXPECT_EQ(second->GetDetectorNumber(), 1);
    // Already right: neither renumbered nor renamed.
    EXPECT_EQ(otherKind->GetDetectorNumber(), 0);
    EXPECT_EQ(otherKind->GetName(), "kept");
}

TEST_F(PanelStartConfigTest, TapsTakeTheValveOvenOfTheirNumber) {
    // Two subtype-3 thermostats with equal numbers 0 and 1, and a subtype-2 one whose equal number
    // 1 must not be taken.
    CThermostat* oven0 = AddThermostat(3, 0);
    AddThermostat(2, 1);
    CThermostat* oven1 = AddThermostat(3, 1);
    auto addTap = [&](uint8_t physical) {
        CTap* tap = Make<CTap>(TYPE_TAP);
        tap->SetPhysicalNumber(physical);
        tap->SetThermostat(oven0);
        chrom.AddTap(tap);
        return tap;
    };
    CTap* tap0 = addTap(0);
    CTap* tap1 = addTap(1);
    CTap* tap2 = addTap(2);
    // Each tap takes the subtype-3 thermostat whose equal number is its physical number; tap 2
    // finds none, so the oven0 it was given beforehand is cleared to null.
    InitalConfig(panel);
    EXPECT_EQ(tap0->GetThermostat(), oven0);
    EXPECT_EQ(tap1->GetThermostat(), oven1);
    EXPECT_EQ(tap2->GetThermostat(), nullptr);
}

TEST_F(PanelStartConfigTest, GasModulesAreNumberedByTheirSerialTexts) {
    // Added with serial "200" first and "100" second, and starting with board numbers 0 and 1; the
    // start-up numbers them by serial text, which swaps the two.
    auto& second = panel_rig::AddBoard<CGasModule>(boards, kBoardGasModule, 1, 0);
    second.SetSerialNumber("200");
    second.SetAddress(1);
    second.SetBoardNumber(0);
    auto& first = panel_rig::AddBoard<CGasModule>(boards, kBoardGasModule, 2, 1);
    first.SetSerialNumber("100");
    first.SetAddress(2);
    first.SetBoardNumber(1);
    InitalConfig(panel);
    EXPECT_EQ(first.GetBoardNumber(), 0);
    EXPECT_EQ(second.GetBoardNumber(), 1);
}

TEST_F(PanelStartConfigTest, StartingTemperaturesRiseByTwoDegreesPerThermostat) {
    // Three subtypes; the starting temperature depends on the place in the list alone: 40 + 2 per
    // earlier thermostat, so the third gets 40 + 2 × 2 = 44 in every method slot.
    CThermostat* thermostats[] = {AddThermostat(0, 0), AddThermostat(3, 0), AddThermostat(6, 0)};
    InitalMethod(chrom);
    const float expected[] = {40.0f, 42.0f, 44.0f};
    for (size_t i = 0; i < std::size(thermostats); ++i) {
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            EXPECT_EQ(thermostats[i]->GetIsoTherm(slot, 0).GetValue(), expected[i]) << i << " " << int(slot);
        }
    }
}

TEST_F(PanelStartConfigTest, FactoryNetworkSettingsAndTheGatewayAgain) {
    // Address slots 0 to 3 are the indexes given to these setters: eth0's address and mask, then
    // usb0's.
    panel.SetDefaultGateway("192.168.55.254", 0);
    panel.SetInterfaceAddress("eth0", "10.0.0.2", 0);
    panel.SetInterfaceNetmask("eth0", "255.0.0.0", 1);
    panel.SetInterfaceAddress("usb0", "192.168.20.5", 2);
    panel.SetInterfaceNetmask("usb0", "255.255.0.0", 3);
    // Preset to 1; with no file system wired nothing is written, and the result ends at 0.
    panel.Status().SetCommandResult(1);
    panel.ResetParametres();
    EXPECT_EQ(panel.Addresses().IsEtherReConnect(), 1);
    EXPECT_EQ(GetInterfaceAddress(network, "eth0"), "192.168.55.99");
    EXPECT_EQ(GetInterfaceNetmask(network, "eth0"), "255.255.255.0");
    EXPECT_EQ(GetInterfaceAddress(network, "usb0"), "192.168.10.5");
    EXPECT_EQ(GetInterfaceNetmask(network, "usb0"), "255.255.255.0");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(0), "192.168.55.99");
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(3), "255.255.255.0");
    // The settings writer still reports nothing written.
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
    // The gateway set before the reset stays, and a single route carries it as one 32-bit value
    // with 192 in its top byte.
    EXPECT_EQ(panel.Addresses().GetGateway(), "192.168.55.254");
    ASSERT_EQ(network.GetRoutes().size(), 1u);
    EXPECT_EQ(network.GetRoutes()[0].gateway, 0xC0A837FEu);
    // The reset queues one message for the panel.
    ASSERT_EQ(GetMessageCount(queue), 1u);
    MessageRecord record;
    EXPECT_EQ(PopMessageRecord(queue, record).code, 1433u);
}

// The operator's "save settings" and the reset of the network settings write the DHCP configuration and the
// settings; either file the card does not take makes the save fail, and the console says why.
TEST_F(PanelStartConfigTest, TheSettingsCountAsSavedOnlyWhenBothFilesAre) {
    char tmpl[] = "/tmp/startconfig-XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    // A real folder, wired in only here, holds the /mnt/mmc/SETTINGS tree the two saves write
    // into.
    platform::DirectoryFileSystem files(root);
    panel.Wiring().fileSystem = &files;
    const struct {
        const char* save;
        std::function<void()> run;
    } saves[] = {
        {"save command", [&] { panel.RunCommand(TYPE_NULL, 0, 10, 0, 1); }},
        {"network reset", [&] { panel.ResetParametres(); }},
    };
    const struct {
        const char* folder;  // a folder in place of this file
        uint8_t result;
    } cases[] = {{nullptr, 1}, {"dhcp.cf", 0}, {"1.ini", 0}};
    for (const auto& save : saves) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(save.save) + " " + (c.folder != nullptr ? c.folder : "both written"));
            // The tree is built again for each case, so a blocking folder from the case before
            // does not carry over.
            std::filesystem::remove_all(root + "/mnt");
            std::filesystem::create_directories(root + "/mnt/mmc/SETTINGS");
            if (c.folder != nullptr) {
                std::filesystem::create_directories(root + "/mnt/mmc/SETTINGS/" + c.folder);
            }
            console.Clear();
            // The result is preset to the opposite of the expected value, so a save that left it
            // alone would fail the check.
            panel.Status().SetCommandResult(c.result == 0 ? 1 : 0);
            save.run();
            EXPECT_EQ(panel.Status().GetCommandResult(), c.result);
            if (c.folder != nullptr) {
                EXPECT_TRUE(console.Contains("Cannot write /mnt/mmc/SETTINGS/" + std::string(c.folder) +
                                             ": Is a directory\n"));
            }
        }
    }
    std::filesystem::remove_all(root);
}

TEST_F(PanelStartConfigTest, VaporizersJoinTheFirstChannelOnly) {
    model_rig::RunningClock clock{1000};
    // SetChannelMembership and the start-up run here with a running clock wired, which the fixture
    // leaves unset.
    panel.Wiring().globalTime = &clock.clock;
    panel.SetChannelCount(2);
    CVaporizer* vaporizers[2] = {Make<CVaporizer>(TYPE_VAP), Make<CVaporizer>(TYPE_VAP)};
    for (CVaporizer* vaporizer : vaporizers) {
        chrom.AddVaporizer(vaporizer);
    }
    // Puts the second vaporizer in the second channel before the start-up.
    SetChannelMembership(panel, chrom, *vaporizers[1], 2);  // the second channel's, before the start-up
    InitalConfig(panel);
    for (CVaporizer* vaporizer : vaporizers) {
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            const CChannel& channel = chrom.GetChannel(i);
            // Afterwards each vaporizer is in the channel whose start number is 0 and in no other.
            EXPECT_EQ(channel.HasElement(vaporizer), channel.GetStartNumber() == 0) << "channel " << i;
        }
    }
}
